// First phase of the waveform: one loudness value per group of frames.
//
// A sample's level is 20·log10(|a|/32767) clamped to [−50, 0] dB, so silence
// is −50 and −32768 is 0. Each group of spp + 1 frames gives the mean level of
// channel 0, and of channel 1 after it for a two-channel file; other channels
// are stepped over. Frames left at the end that do not fill a group give nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvo {

class WaveformAnalyzer {
 public:
  static constexpr float kFloorDb = -50.0f;

  // Columns per second of audio for a sample of `duration` seconds.
  static int columnRate(float duration);
  // Frames one value must exceed: trunc(sr / (H·scale)).
  static int samplesPerValue(int sampleRate, float duration, int scale);
  static float level(int16_t sample);

  WaveformAnalyzer(int channels, int samplesPerValue);

  void feed(const int16_t* interleaved, size_t frames);

  const std::vector<float>& values() const { return values_; }
  float maximum() const { return maximum_; }

 private:
  int channels_;
  int spp_;
  int count_ = 0;
  float left_ = 0, right_ = 0;
  float maximum_ = kFloorDb;
  std::vector<float> values_;
};

}  // namespace tarvo
