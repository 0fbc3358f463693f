// CDalek: ring modulator (mono). The input is multiplied by a sine and a cosine
// oscillator of independent frequencies and by a depth gain.
#pragma once

#include "audioengine/effects/CFX.h"

class CDalek final : public CFX {
 public:
  CDalek();
  void setParam1(float hFreq) override;
  void setParam2(float vFreq) override;
  float tick(float sample) override;
  void processMono(float* buffer, int32_t frames) override;

  float hFreq() const { return hFreq_; }
  float vFreq() const { return vFreq_; }
  float depth() const { return depth_; }

 private:
  RelaxedAtomic<float> hFreq_{23.0f};
  RelaxedAtomic<float> vFreq_{23.0f};
  float hPhase_ = 0.0f;  // cycles, 0..1
  float vPhase_ = 0.0f;
  RelaxedAtomic<float> depth_{3.0f};
};
