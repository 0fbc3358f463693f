// KitSampleLoader: what the kit manager needs of the sample slots: load one
// sample into one of the 24 slots, or empty one. The default sends the request to the audio
// engine; tests put a recording fake in its place. `userkit` is the kit's
// user-kit record: one with a "ref" names a user kit whose files live in the
// documents folder, an empty one a built-in kit whose files are bundle resources.
#pragma once

#include <string>

#include "platform/foundation/Value.h"

class KitSampleLoader {
 public:
  virtual ~KitSampleLoader() = default;
  virtual void loadAudioData(int slot, const std::string& filename, const tarvo::Value& userkit);
  // Empties the slot (its sample is freed once no render cycle can read it).
  virtual void unloadAudioData(int slot);
};
