// stk::SineWave: table-lookup sine oscillator.
#include "audioengine/effects/stk/SineWave.h"

#include <cmath>

namespace stk {

// Fills one sine period that tick steps through with interpolation, at a step setFrequency derives
// from the sample rate.
SineWave::SineWave() {
  // The extra last entry lets tick read index + 1 at index 2,047.
  for (uint32_t i = 0; i <= kTableSize; ++i)
    table_[i] = static_cast<float>(std::sin(i * 6.28318530717958 / kTableSize));
  watchRate(this);
}

SineWave::~SineWave() {
  unwatchRate(this);
}

void SineWave::reset() {
  tablePos_ = 0.0;
  lastOutput[0] = 0.0;
}

void SineWave::setFrequency(double frequency) {
  // 8 Hz at a rate of 44,100 gives about 0.37 table entries per sample.
  tableStep_ = kTableSize * frequency / sampleRate();
}

SampleFrames& SineWave::tickFrames(SampleFrames& frames, uint32_t channel) {
  const uint32_t channels = frames.channels();
  if (channel >= channels) return frames;
  for (uint64_t f = 0; f < frames.frames(); ++f) frames[f * channels + channel] = tick();
  return frames;
}

void SineWave::sampleRateChanged(double newRate, double oldRate) {
  // Keeps the pitch: going from 44,100 to 48,000 scales the step by about 0.919.
  if (!ignoreRateChange) tableStep_ = oldRate * tableStep_ / newRate;
}

}  // namespace stk
