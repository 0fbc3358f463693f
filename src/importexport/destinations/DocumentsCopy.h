// Copies an exported recording into the Documents folder without ever
// replacing a file there: the bytes go to a hidden temporary name, are synced,
// and are linked in under the wanted name, or "name (2).ext", "(3)", ... when
// that name is taken. The answer is the path written, or "" on failure
// (nothing is left behind then).
#pragma once

#include <string>

class DocumentsCopy {
 public:
  static std::string copy(const std::string& source, const std::string& folder, const std::string& name);
  // "a.wav", 2 -> "a (2).wav"
  static std::string numbered(const std::string& name, int n);
};
