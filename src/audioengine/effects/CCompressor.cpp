// CCompressor: compressor with make-up gain.
#include "audioengine/effects/CCompressor.h"

#include <algorithm>
#include <cmath>

// Reduces samples whose level passes a threshold and then applies make-up gain. The setters turn
// the two 0..1 parameters into slope, threshold and make-up, which processMono reads once per
// buffer, while the envelope carries over from one buffer to the next.
CCompressor::CCompressor() {
  effectName = "Compressor";
  param1Name = "Ratio";
  param2Name = "Threshold";
  computeMakeup();
}

void CCompressor::computeMakeup() {
  // The result is a power of ten, not dB: both values at 0.5 give about 0.765, a gain of about
  // 5.8. Both at 0 give -0.99, which the clamp turns into unity gain.
  const float m =
      (std::log2(ratio_ + 1.0f) - 0.33f) * 1.5f + (std::log2(thresholdValue_ + 1.0f) - 0.33f) * 1.5f;
  makeup_ = std::max(0.0f, m);
}

void CCompressor::activate() {
  envelope_ = 0.0f;
  thresholdFloor_ = 0.0f;
  attackCoef_ = 1.0f / 441.0f;
  releaseCoef_ = 1.0f / 4410.0f;
  // Ratio goes first, because setParam2 computes the make-up from both values.
  setParam1(ratio_);
  setParam2(thresholdValue_);
}

void CCompressor::onSwitchedOn() {
  envelope_ = 0.0f;
  computeMakeup();
}

void CCompressor::setParam1(float x) {
  ratio_ = x;
  slope_ = 0.9f * x;
}

void CCompressor::setParam2(float y) {
  thresholdValue_ = y;
  threshold_ = std::max(thresholdFloor_, 130.0f) - 50.0f * y;
  computeMakeup();
}

void CCompressor::processMono(float* buffer, int32_t frames) {
  const float threshold = threshold_;
  const float slope = slope_;
  const float attack = attackCoef_;
  const float release = releaseCoef_;
  const float makeup = makeup_;
  float envelope = envelope_;
  for (int32_t i = 0; i < frames; ++i) {
    const float v = buffer[i];
    const float level = 20.0f * std::log10(std::fabs(v));  // -inf for 0
    const float target = level > threshold ? (threshold - level) * slope : 0.0f;
    // The envelope is zero or negative dB, so lying above the target means more reduction is due
    // and the faster attack applies.
    envelope += (target - envelope) * (envelope > target ? attack : release);
    buffer[i] = v * std::pow(10.0f, envelope * 0.05f + makeup);
  }
  envelope_ = envelope;
}
