// stk::Chorus (the "Texturizer"): one interpolated delay line whose length
// swings around 0.707 x the base delay under a sine oscillator. The output is
// the delayed signal alone.
#pragma once

#include "audioengine/effects/stk/DelayL.h"
#include "audioengine/effects/stk/SineWave.h"

namespace stk {

class Chorus final : public Filter {
 public:
  explicit Chorus(double baseDelay = 6000.0);
  void setParam1(float speed) override;     // sweep 0.1..40.1 Hz
  void setParam2(float feedback) override;  // sweep depth 0.01..0.11
  float tick(float sample) override;
  void processMono(float* buffer, int32_t frames) override;
  void clear() override;

  double sweepDepth() const { return sweepDepth_; }
  double sweepStep() const { return sweepOsc_.tableStep(); }
  uint64_t lineMemory() const { return line0_.memorySize(); }

 private:
  DelayL line0_{0.0, 4095};
  SineWave sweepOsc_;
  double baseDelay_;
  RelaxedAtomic<double> sweepDepth_{0.1};
};

}  // namespace stk
