// stk::Phaser: mono six-stage phaser with feedback (single precision). The
// all-pass coefficient follows a sine sweep between 880 and 3,200 Hz; the
// output is the input plus 1.5 x the chain output.
#pragma once

#include "audioengine/effects/stk/Filter.h"

namespace stk {

class Phaser final : public Filter {
 public:
  static constexpr int kStages = 6;

  Phaser();
  ~Phaser() override;
  void setParam1(float speed) override;  // sweep rate, 0..1.5 Hz
  void setParam2(float depth) override;  // feedback 0.45..0.9
  float tick(float sample) override;
  void processMono(float* buffer, int32_t frames) override;
  void sampleRateChanged(double newRate, double oldRate) override;

  float feedback() const { return feedback_; }
  float lfoStep() const { return lfoStep_; }

 private:
  struct Stage {
    float coef = 0.0f;
    float memory = 0.0f;
  };
  Stage stages_[kStages];
  float minCoef_ = 0.019954648f;  // 880 / 44,100
  float maxCoef_ = 0.072562359f;  // 3,200 / 44,100
  RelaxedAtomic<float> feedback_{0.7f};
  float lfoPhase_ = 0.0f;
  RelaxedAtomic<float> lfoStep_{0.000071237926f};
  float wet_ = 1.5f;
  float lastOut_ = 0.0f;
};

}  // namespace stk
