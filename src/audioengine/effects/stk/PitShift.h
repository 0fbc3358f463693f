// stk::PitShift (the "Robotizer"): two delay lines whose delays sweep at
// 1 - ratio samples per sample, so each plays the input at the pitch ratio;
// a crossfade between them hides the jump when a line's delay wraps.
#pragma once

#include <cstdint>

#include "audioengine/effects/stk/DelayL.h"

namespace stk {

class PitShift final : public Filter {
 public:
  PitShift();
  void setParam1(float tone) override;
  void setParam2(float speed) override;
  float tick(float sample) override;
  void processMono(float* buffer, int32_t frames) override;
  void clear() override;

  double delayStep() const { return delayStep_; }
  float rateScale() const { return rateScale_; }
  float toneCurve() const { return toneCurve_; }

 private:
  void setRate(double ratio);

  DelayL line0_{0.0, 4095};
  DelayL line1_{0.0, 4095};
  RelaxedAtomic<double> lineDelay0_{2512.0};
  double lineDelay1_ = 2512.0;
  double fade0_ = 0.0, fade1_ = 0.0;
  RelaxedAtomic<double> delayStep_{0.0};
  uint64_t sweepSpan_ = 5000;
  uint64_t lineOffset_ = 2500;
  float rateScale_ = 1.0f;
  float toneCurve_ = 1.0f;
};

}  // namespace stk
