// CDalek: two-oscillator ring modulator.
#include "audioengine/effects/CDalek.h"

#include <cmath>

#include "audioengine/effects/EaseCurve.h"

// Ring-modulates a signal with two oscillators whose phases persist between buffers, so the tone
// continues without a jump. The setters store frequencies in Hz, and tick turns them into phase
// steps at 44,100 samples a second.
CDalek::CDalek() {
  effectName = "Dalek";
  param1Name = "H-Freq";
  param2Name = "V-Freq";
}

void CDalek::setParam1(float x) {
  // Easing twice gives fine control at the low end: 0 gives 2.4 Hz, 0.5 about 252 Hz and 1 gives
  // 2400 Hz.
  hFreq_ = static_cast<float>((easeCurve(easeCurve(x)) * 0.999 + 0.001) * 2400.0);
}

void CDalek::setParam2(float y) {
  vFreq_ = static_cast<float>((easeCurve(easeCurve(y)) * 0.999 + 0.001) * 1200.0);
  depth_ = 5.0f * y + 1.0f;
}

float CDalek::tick(float s) {
  constexpr float kTwoPi = 6.28318530717958f;
  const float out = depth_ * (std::sin(kTwoPi * hPhase_) * std::cos(kTwoPi * vPhase_) * s);
  hPhase_ += 1.0f / (44100.0f / hFreq_);
  // One subtraction is enough, as a step at 2400 Hz is only about 0.054 cycles.
  if (hPhase_ > 1.0f) hPhase_ -= 1.0f;
  vPhase_ += 1.0f / (44100.0f / vFreq_);
  if (vPhase_ > 1.0f) vPhase_ -= 1.0f;
  return out;
}

void CDalek::processMono(float* buffer, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) buffer[i] = CDalek::tick(buffer[i]);
}
