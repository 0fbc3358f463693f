// CCompressor: feed-forward compressor (mono) with a dB-domain envelope and
// make-up gain. Levels are in dB against a full-scale sample of 1.0; with the
// threshold between 80 and 130 dB, samples within +-1 are never reduced and
// the effect applies its make-up gain 10^makeup.
#pragma once

#include "audioengine/effects/CFX.h"

class CCompressor final : public CFX {
 public:
  CCompressor();
  void activate() override;
  void onSwitchedOn() override;
  void setParam1(float ratio) override;
  void setParam2(float threshold) override;
  void processMono(float* buffer, int32_t frames) override;

  float makeup() const { return makeup_; }
  float threshold() const { return threshold_; }
  float slope() const { return slope_; }

 private:
  void computeMakeup();

  RelaxedAtomic<float> threshold_{105.0f};
  RelaxedAtomic<float> makeup_{0.0f};
  RelaxedAtomic<float> slope_{0.45f};
  RelaxedAtomic<float> attackCoef_{1.0f / 441.0f};
  RelaxedAtomic<float> releaseCoef_{1.0f / 4410.0f};
  RelaxedAtomic<float> envelope_{0.0f};
  float thresholdFloor_ = 0.0f;
  float ratio_ = 0.5f;
  float thresholdValue_ = 0.5f;
};
