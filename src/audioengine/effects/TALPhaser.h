// TALPhaser: stereo six-stage phaser with feedback. One all-pass chain, swept by
// a sine oscillator between 880 and 4,000 Hz, runs twice per frame (left then
// right, sharing its memories); each channel keeps its own feedback memory.
// Output = 1.5 x (input + wet x chain output).
#pragma once

#include "audioengine/effects/CFX.h"

class TALPhaser final : public CFX {
 public:
  static constexpr int kStages = 6;

  TALPhaser();
  void setParam1(float speed) override;  // sweep rate, 0..1 Hz
  void setParam2(float depth) override;  // feedback and wet amount
  void processStereo(float* left, float* right, uint32_t frames) override;

  float feedback() const { return feedback_; }
  float wet() const { return wet_; }
  float lfoStep() const { return lfoStep_; }

 private:
  struct Stage {
    float coef = 0.0f;
    float memory = 0.0f;
  };
  float runChain(float u, float a);

  Stage stages_[kStages];
  float minCoef_ = 0.019954648f;  // 880 / 44,100
  float maxCoef_ = 0.090702950f;  // 4,000 / 44,100
  RelaxedAtomic<float> feedback_{0.7f};
  float lfoPhase_ = 0.0f;
  RelaxedAtomic<float> lfoStep_{0.000071237926f};  // 0.5 Hz
  RelaxedAtomic<float> wet_{1.0f};
  float lastLeft_ = 0.0f;
  float lastRight_ = 0.0f;
};
