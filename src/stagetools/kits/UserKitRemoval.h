// Deleting a user kit from a kits strip. Each family keeps the kit it had,
// found again by its ref once the kit table has lost the deleted kit (the
// kits after it move down one index); the family of the strip, a family that
// played the deleted kit and one whose index lay outside the table take the
// first kit set's kit for that family. The new kits are loaded before the
// kit's folder and its "userkits" entry are removed, so the sample slots
// never hold a kit whose files are gone; user sets that named the kit are
// repaired. Main thread only.
#pragma once

#include <string>

class UserKitRemoval {
 public:
  // Deletes the user kit `ref`, asked from the strip of `stripfamily`.
  // False (and nothing done) when `ref` is not a user kit of the kit table.
  static bool remove(const std::string& ref, int stripfamily);
};
