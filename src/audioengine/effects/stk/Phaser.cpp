// stk::Phaser: mono swept all-pass phaser.
#include "audioengine/effects/stk/Phaser.h"

#include <cmath>

namespace stk {

// Sweeps six all-pass stages in series with a sine and adds their output to the input. The stages
// share one coefficient per sample, and the last stage's output is fed back into the chain on the
// next sample.
Phaser::Phaser() {
  effectName = "Phaser";
  param1Name = "Speed";
  param2Name = "Depth";
  watchRate(this);
}

Phaser::~Phaser() {
  unwatchRate(this);
}

void Phaser::setParam1(float x) {
  lfoStep_ = static_cast<float>(x * 1.5f / 44100.0f * 6.28318530717958);
}

void Phaser::setParam2(float y) {
  // For y in 0..1 this stays below 1, so the loop through the unity-gain stages dies away.
  feedback_ = (y + 1.0f) * 0.5f * 0.9f;
}

float Phaser::tick(float s) {
  constexpr float kTwoPi = 6.28318530717958f;
  const float m = minCoef_ + (maxCoef_ - minCoef_) * (std::sin(lfoPhase_) + 1.0f) * 0.5f;
  lfoPhase_ += lfoStep_;
  // One subtraction is enough, as the step is about 0.0002 radians at full speed.
  if (lfoPhase_ >= kTwoPi) lfoPhase_ -= kTwoPi;
  // The sweep moves a between about 0.961 and 0.865.
  const float a = (1.0f - m) / (1.0f + m);
  float u = gain * s + feedback_ * lastOut_;
  for (Stage& st : stages_) {
    st.coef = a;
    const float v = st.memory - a * u;
    st.memory = u + a * v;
    u = v;
  }
  lastOut_ = u;
  return gain * s + wet_ * u;
}

void Phaser::processMono(float* buffer, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) buffer[i] = Phaser::tick(buffer[i]);
}

void Phaser::sampleRateChanged(double, double) {
  if (!ignoreRateChange) {
    errorText << "Phaser::sampleRateChanged: you may need to recompute filter coefficients!";
    reportError(kWarning);
  }
}

}  // namespace stk
