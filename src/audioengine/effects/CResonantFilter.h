// CResonantFilter: resonant low-pass (mono). A two-pole Butterworth pre-filter
// (corner at most 5,512.5 Hz) feeds a four-stage ladder with inverted feedback;
// the output is the ladder input after the feedback subtraction, i.e. the
// pre-filtered signal minus the resonant four-pole response. Passes audio
// through until the first Frequency setting. Single precision throughout.
#pragma once

#include "audioengine/effects/CFX.h"

class CResonantFilter final : public CFX {
 public:
  CResonantFilter();
  void setParam1(float frequency) override;
  void setParam2(float resonance) override;
  float tick(float sample) override;
  void processMono(float* buffer, int32_t frames) override;

  float cutoff() const { return cutoff_; }
  float resonance() const { return resonance_; }

 private:
  void computePreFilter(float fc);

  RelaxedAtomic<float> cutoff_{-1.0f};  // -1: not set, pass through
  RelaxedAtomic<float> resonance_{0.0f};
  float stage1_ = 0, stage2_ = 0, stage3_ = 0, stage4_ = 0;
  float ladderIn_ = 0, stage1Prev_ = 0, stage2Prev_ = 0, stage3Prev_ = 0;
  float coefCutoff_ = 0;
  float preIn1_ = 0, preIn2_ = 0, preOut1_ = 0, preOut2_ = 0;
  float preB0_ = 0, preB1_ = 0, preB2_ = 0, preC1_ = 0, preC2_ = 0;
};
