// stk::Chorus: swept interpolated delay.
#include "audioengine/effects/stk/Chorus.h"

#include <cmath>

namespace stk {

// Delays the signal by a length that a sine oscillator moves on each sample: tick sets the new
// delay, then pushes the sample through the line.
Chorus::Chorus(double baseDelay) : baseDelay_(baseDelay) {
  effectName = "Texturizer";
  param1Name = "Speed";
  param2Name = "Feedback";
  // Grows the line before the delay is set; 6,000 would be clamped in its initial 4,096 samples.
  line0_.setMaximumDelay(static_cast<uint64_t>(std::floor(baseDelay * 1.414)) + 2);
  line0_.setDelay(baseDelay);
  sweepOsc_.setFrequency(0.2);
  sweepDepth_ = 0.05;
  clear();
  sweepOsc_.setFrequency(8.0);
  sweepDepth_ = 0.1;
}

void Chorus::setParam1(float x) {
  sweepOsc_.setFrequency(x * 40.0f + 0.1f);
}

void Chorus::setParam2(float y) {
  sweepDepth_ = y * 0.1f + 0.01f;
}

float Chorus::tick(float s) {
  const double m = sweepOsc_.tick();
  // A base of 6,000 and depth 0.1 swing the delay between about 3,818 and 4,666 samples.
  line0_.setDelay(baseDelay_ * 0.707 * (sweepDepth_ * m + 1.0));
  const double out = line0_.tick(s);
  lastOutput[0] = out;
  return static_cast<float>(out);
}

void Chorus::processMono(float* buffer, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) buffer[i] = Chorus::tick(buffer[i]);
}

void Chorus::clear() {
  line0_.clear();
  lastOutput[0] = 0.0;
}

}  // namespace stk
