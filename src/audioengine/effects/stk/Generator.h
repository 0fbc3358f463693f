// stk::Generator: base of the toolkit's signal sources.
#pragma once

#include <cstdint>

#include "audioengine/effects/stk/SampleFrames.h"
#include "audioengine/effects/stk/Stk.h"

namespace stk {

class Generator : public Stk {
 public:
  Generator() : lastOutput(1, 1) {}
  // Fills channel `channel` of every frame; the base leaves them as they are.
  virtual SampleFrames& tickFrames(SampleFrames& frames, uint32_t) { return frames; }
  double lastOut() const { return lastOutput[0]; }

 protected:
  SampleFrames lastOutput;
};

}  // namespace stk
