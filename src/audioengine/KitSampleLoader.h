// KitSampleLoader: what the kit manager needs of the engine's sample slots.
//
// The audio engine loads one sample into one of its 24 slots; tests put a
// recording fake in its place. `userkit` is the kit's user-kit record: a
// record with a "ref" names a user kit whose files live in the documents
// folder, an empty one a built-in kit whose files are bundle resources.
#pragma once

#include <string>

#include "platform/foundation/Value.h"

class KitSampleLoader {
 public:
  virtual ~KitSampleLoader() = default;
  virtual void loadAudioData(int slot, const std::string& filename, const tarvo::Value& userkit) = 0;
};
