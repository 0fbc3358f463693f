// Sound files for the waveform tests, written with libsndfile.
#pragma once

#include <sndfile.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace tarvo::testing {

// A 16-bit WAVE of `frames` frames whose samples come from fn(frame, channel).
inline bool writeWave(const std::string& path, int rate, int channels, long frames,
                      const std::function<short(long, int)>& fn) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<short> buf(static_cast<size_t>(frames) * static_cast<size_t>(channels));
  for (long i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) buf[static_cast<size_t>(i * channels + c)] = fn(i, c);
  const bool ok = sf_writef_short(f, buf.data(), frames) == frames;
  sf_close(f);
  return ok;
}

inline short sine(long frame, int rate, double hz, double amplitude) {
  return static_cast<short>(std::lround(amplitude * 32767 * std::sin(2 * M_PI * hz * frame / rate)));
}

}  // namespace tarvo::testing
