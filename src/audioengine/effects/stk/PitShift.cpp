// stk::PitShift: crossfaded sweeping delay-line pitch shifter.
#include "audioengine/effects/stk/PitShift.h"

#include <cmath>

#include "audioengine/effects/EaseCurve.h"

namespace stk {

PitShift::PitShift() {
  effectName = "Robotizer";
  param1Name = "Tone";
  param2Name = "Speed";
  line0_.setMaximumDelay(5024);
  line0_.setDelay(12);
  line1_.setMaximumDelay(5024);
  line1_.setDelay(2512);
  lineDelay0_ = static_cast<double>(lineOffset_ + 12);
}

void PitShift::setRate(double a) {
  if (!std::isfinite(a)) a = 1.0;
  if (a != 1.0) {
    // Ratio 1.5 gives -0.5: the delay shrinks by half a sample per tick, so reading runs 1.5 times
    // as fast.
    delayStep_ = 1.0 - a;
  } else {
    delayStep_ = 0.0;
    // lineDelay0_ is left for tick or processMono to change when they next run.
    delayResetRequested_.store(true, std::memory_order_release);
  }
}

void PitShift::setParam1(float x) {
  setRate(easeCurve(x) * rateScale_);
  toneCurve_ = static_cast<float>(easeCurve(x / 3.0f));
}

void PitShift::setParam2(float y) {
  rateScale_ = static_cast<float>(easeCurve(y) * 100.0 + 1.0);
  setRate(static_cast<double>(toneCurve_ * rateScale_));
}

void PitShift::takeDelayReset(double& d0) {
  if (delayResetRequested_.exchange(false, std::memory_order_acquire))
    d0 = static_cast<double>(lineOffset_ + 12);
}

float PitShift::tickWith(double step, double& d0, float s) {
  const double span = static_cast<double>(sweepSpan_);
  const double top = static_cast<double>(sweepSpan_ + 12);
  d0 += step;
  while (d0 > top) d0 -= span;
  while (d0 < 12.0) d0 += span;
  double d1 = d0 + static_cast<double>(lineOffset_);
  while (d1 > top) d1 -= span;
  while (d1 < 12.0) d1 += span;
  lineDelay1_ = d1;
  line0_.setDelay(d0);
  line1_.setDelay(d1);
  fade1_ = std::fabs((d0 - static_cast<double>(lineOffset_) + 12.0) *
                     (1.0 / static_cast<double>(lineOffset_ + 12)));
  fade0_ = 1.0 - fade1_;
  const double out = fade0_ * line0_.tick(s) + fade1_ * line1_.tick(s);
  lastOutput[0] = out;
  return static_cast<float>(out);
}

float PitShift::tick(float s) {
  takeDelayReset(lineDelay0_);
  return tickWith(delayStep_, lineDelay0_, s);
}

void PitShift::processMono(float* buffer, int32_t frames) {
  double d0 = lineDelay0_;
  takeDelayReset(d0);
  // Read once, so a new step takes effect at the next buffer.
  const double step = delayStep_;
  for (int32_t i = 0; i < frames; ++i) buffer[i] = tickWith(step, d0, buffer[i]);
  lineDelay0_ = d0;
}

void PitShift::clear() {
  line0_.clear();
  line1_.clear();
  lastOutput[0] = 0.0;
}

}  // namespace stk
