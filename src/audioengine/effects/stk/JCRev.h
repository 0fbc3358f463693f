// stk::JCRev (the "Reverb"): three series all-pass diffusers, four parallel
// comb filters with one-pole low-passes in their feedback, and an output delay
// (double precision). Comb gains follow a decay time (time to -60 dB). The
// output holds no dry signal.
//
// A reset is requested from the main thread and done in place by the render
// thread before its next buffer, so the delay memories are only ever touched
// on one thread.
#pragma once

#include <atomic>

#include "audioengine/effects/stk/Delay.h"
#include "audioengine/effects/stk/OnePole.h"

namespace stk {

class JCRev final : public Filter {
 public:
  static constexpr int kCombs = 4;
  static constexpr int kAllpasses = 3;

  explicit JCRev(double decayTime = 1.0);
  void reset() override { resetRequested_.store(true, std::memory_order_release); }
  void setParam1(float duration) override;  // decay time 0..10 s
  void setParam2(float) override {}
  float tick(float sample) override;
  void processMono(float* buffer, int32_t frames) override;
  // Clears every memory and returns the decay time to 1 s. Render thread (via
  // reset) or construction only.
  void clear() override;

  void setDecayTime(double seconds);
  double combGain(int i) const { return combGains_[i]; }

 private:
  void setup(double decayTime);

  Delay allpass_[kAllpasses];
  Delay comb_[kCombs];
  OnePole combFilter_[kCombs];
  Delay outDelay_;
  double allpassGain_ = 0.7;
  RelaxedAtomic<double> combGains_[kCombs];
  std::atomic<bool> resetRequested_{false};
};

}  // namespace stk
