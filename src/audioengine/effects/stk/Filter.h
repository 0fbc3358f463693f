// stk::Filter: base of the toolkit's filters and of its effects. Holds the
// coefficient arrays (shared with the render thread, hence RelaxedAtomic), the
// input and output memories and the last output.
#pragma once

#include <vector>

#include "audioengine/effects/RelaxedAtomic.h"
#include "audioengine/effects/stk/SampleFrames.h"
#include "audioengine/effects/stk/Stk.h"

namespace stk {

class Filter : public Stk {
 public:
  Filter() : lastOutput(1, 1) {}
  virtual void clear() {}
  double lastOut() const { return lastOutput[0]; }

 protected:
  int32_t inputChannels = 1;
  SampleFrames lastOutput;
  std::vector<RelaxedAtomic<double>> bCoefs;
  std::vector<RelaxedAtomic<double>> aCoefs;
  SampleFrames outputs;
  SampleFrames inputs;
};

}  // namespace stk
