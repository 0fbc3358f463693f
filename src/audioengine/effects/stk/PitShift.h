// stk::PitShift (the "Robotizer"): two delay lines whose delays sweep at
// 1 - ratio samples per sample, so each plays the input at the pitch ratio;
// a crossfade between them hides the jump when a line's delay wraps.
#pragma once

#include <atomic>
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
  // One sample with the step and line-0 delay held by the caller.
  float tickWith(double step, double& lineDelay0, float sample);
  void takeDelayReset(double& lineDelay0);

  DelayL line0_{0.0, 4095};
  DelayL line1_{0.0, 4095};
  double lineDelay0_ = 2512.0;                    // render thread
  std::atomic<bool> delayResetRequested_{false};  // ratio back to 1: line 0 to its rest delay
  double lineDelay1_ = 2512.0;
  double fade0_ = 0.0, fade1_ = 0.0;
  RelaxedAtomic<double> delayStep_{0.0};
  static constexpr uint64_t sweepSpan_ = 5000;  // fixed at construction
  static constexpr uint64_t lineOffset_ = 2500;
  float rateScale_ = 1.0f;
  float toneCurve_ = 1.0f;
};

}  // namespace stk
