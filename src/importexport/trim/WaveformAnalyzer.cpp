/*
 * Reduces interleaved 16-bit frames to mean levels in decibels. columnRate and samplesPerValue
 * give the group size to construct with; feed then takes blocks of any size, because the sums and
 * the count carry over from call to call.
 */
#include "importexport/trim/WaveformAnalyzer.h"

#include <cmath>

namespace tarvo {

int WaveformAnalyzer::columnRate(float duration) {
  long h = 100;
  // Short samples get more columns: 0.5 s gives 2200 a second, 2 s gives 350, and 4 s or more
  // gives 100.
  if (static_cast<double>(duration) < 0.9)
    h = std::lround(1100.0f / duration);
  else if (duration < 4)
    h = std::lround(700.0f / duration);
  return h < 100 ? 100 : static_cast<int>(h);
}

int WaveformAnalyzer::samplesPerValue(int sampleRate, float duration, int scale) {
  const int perSecond = columnRate(duration) * (scale > 0 ? scale : 1);
  // 44100 Hz, 10 s and scale 2 give 44100 / 200 = 220, hence groups of 221 frames.
  return sampleRate / perSecond;
}

float WaveformAnalyzer::level(int16_t sample) {
  const float db = static_cast<float>(20.0 * std::log10(std::abs(static_cast<double>(sample)) / 32767.0));
  // The logarithm of a zero sample is minus infinity, which fails this comparison and becomes the
  // floor.
  if (!(db > kFloorDb)) return kFloorDb;
  return db >= 0 ? 0.0f : db;
}

WaveformAnalyzer::WaveformAnalyzer(int channels, int samplesPerValue)
    : channels_(channels > 0 ? channels : 1), spp_(samplesPerValue > 0 ? samplesPerValue : 0) {}

void WaveformAnalyzer::feed(const int16_t* interleaved, size_t frames) {
  for (size_t f = 0; f < frames; ++f) {
    const int16_t* frame = interleaved + f * static_cast<size_t>(channels_);
    left_ += level(frame[0]);
    if (channels_ == 2) right_ += level(frame[1]);
    if (++count_ > spp_) {
      const float l = left_ / static_cast<float>(count_);
      values_.push_back(l);
      if (l > maximum_) maximum_ = l;
      if (channels_ == 2) {
        const float r = right_ / static_cast<float>(count_);
        values_.push_back(r);
        if (r > maximum_) maximum_ = r;
      }
      left_ = right_ = 0;
      count_ = 0;
    }
  }
}

}  // namespace tarvo
