// CResonantFilter: Butterworth pre-filter into a resonant four-pole ladder.
#include "audioengine/effects/CResonantFilter.h"

#include <algorithm>
#include <cmath>

#include "audioengine/effects/EaseCurve.h"

// Filters one sample at a time through a pre-filter and a ladder with feedback. The setters only
// store cutoff and resonance; tick picks them up, refreshes the pre-filter coefficients when the
// cutoff has moved, and keeps all filter memory between calls.
CResonantFilter::CResonantFilter() {
  effectName = "Filter";
  param1Name = "Frequency";
  param2Name = "Resonance";
}

void CResonantFilter::setParam1(float x) {
  cutoff_ = static_cast<float>(easeCurve(easeCurve(x)) * 10000.0 + 40.0);
}

void CResonantFilter::setParam2(float y) {
  resonance_ = 0.87f * y;
}

// Bilinear-transform Butterworth low-pass with its feedback terms negated, so
// they are added in the difference equation.
void CResonantFilter::computePreFilter(float fc) {
  float w = fc / 44100.0f;
  // Also catches NaN. A zero here would make k zero and divide by zero in preC1_.
  if (!(w > 0.0f)) w = 0.000001f;
  w = std::min(w, 0.125f);
  const float k = std::tan(3.14159265f * w);
  const float d = k * k + 1.4142135f * k + 1.0f;
  preB0_ = k * k / d;
  preB1_ = 2.0f * preB0_;
  preB2_ = preB0_;
  preC1_ = preB1_ * (1.0f / (k * k) - 1.0f);
  // Makes the five coefficients sum to 1, so a constant input passes at unit gain.
  preC2_ = 1.0f - (preC1_ + preB0_ + preB1_ + preB2_);
}

float CResonantFilter::tick(float s) {
  const float cutoff = cutoff_;
  if (cutoff == -1.0f) return s;
  const float x = std::clamp(s * 4.656612873e-10f * 8.0f, -1.0f, 1.0f);  // s / 2^28
  // Saves the tangent on unchanged settings. coefCutoff_ starts at 0 and setParam1 gives at least
  // 40, so the first filtered sample computes the coefficients.
  if (std::fabs(cutoff - coefCutoff_) > 0.001f) {
    computePreFilter(cutoff);
    coefCutoff_ = cutoff;
  }
  const float u = preB0_ * x + preB1_ * preIn1_ + preB2_ * preIn2_ + preC1_ * preOut1_ + preC2_ * preOut2_;
  preIn2_ = preIn1_;
  preIn1_ = x;
  preOut2_ = preOut1_;
  preOut1_ = u;

  const float f = 2.0f * cutoff / 44100.0f;
  const float k = 3.6f * f - 1.6f * f * f - 1.0f;
  const float p = (k + 1.0f) * 0.5f;
  const float scale = std::pow(2.7182817f, (1.0f - p) * 1.386249f);

  // Uses stage4_ from the previous sample, since the new value depends on v. The scale runs from
  // about 4 at 40 Hz down to about 1.6 at 10,040 Hz.
  const float v = u - scale * resonance_ * stage4_;
  stage1_ = v * p + ladderIn_ * p - k * stage1_;
  stage2_ = stage1_ * p + stage1Prev_ * p - k * stage2_;
  stage3_ = stage2_ * p + stage2Prev_ * p - k * stage3_;
  stage4_ = stage3_ * p + stage3Prev_ * p - k * stage4_;
  // The cubic term bends large values back and so tames strong resonance.
  stage4_ = stage4_ - stage4_ * stage4_ * stage4_ / 6.0f;
  ladderIn_ = v;
  // Saved only now, because each stage above needs the previous sample's output of the stage
  // before it.
  stage1Prev_ = stage1_;
  stage2Prev_ = stage2_;
  stage3Prev_ = stage3_;
  return v * 2147483648.0f * 0.125f;  // v * 2^28
}

void CResonantFilter::processMono(float* buffer, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) buffer[i] = CResonantFilter::tick(buffer[i]);
}
