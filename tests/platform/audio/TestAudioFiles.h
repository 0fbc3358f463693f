// Audio files for tests, written with libsndfile: any container and sample
// format it knows, samples from a function of (frame, channel).
#pragma once

#include <sndfile.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace testaudio {

using Signal = std::function<double(int64_t frame, int channel)>;

inline Signal sine(double hz, double rate, double amp = 0.5) {
  return [=](int64_t f, int) { return amp * std::sin(2 * M_PI * hz * double(f) / rate); };
}

// A click of full scale at one frame, silence elsewhere.
inline Signal click(int64_t at) {
  return [=](int64_t f, int) { return f == at ? 0.9 : 0.0; };
}

// Writes `frames` frames; `format` is a libsndfile major|subtype format;
// `bitrateMode` an SF_BITRATE_MODE_* for compressed formats, -1 for the default.
inline bool write(const std::string& path, int format, int rate, int channels, int64_t frames,
                  const Signal& signal, int bitrateMode = -1) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  // Its answer is not a success flag in every libsndfile release.
  if (bitrateMode >= 0) sf_command(f, SFC_SET_BITRATE_MODE, &bitrateMode, sizeof bitrateMode);
  std::vector<double> buf;
  const int64_t chunk = 4096;
  for (int64_t at = 0; at < frames; at += chunk) {
    const int64_t n = std::min(chunk, frames - at);
    buf.resize(size_t(n * channels));
    for (int64_t i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c) buf[size_t(i * channels + c)] = signal(at + i, c);
    if (sf_writef_double(f, buf.data(), n) != n) {
      sf_close(f);
      return false;
    }
  }
  return sf_close(f) == 0;
}

inline std::vector<uint8_t> bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<uint8_t> out(size_t(in.tellg()));
  in.seekg(0);
  in.read(reinterpret_cast<char*>(out.data()), std::streamsize(out.size()));
  return out;
}

inline void put(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline void put(const std::string& path, const std::string& text) {
  put(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// Frames, rate and channels of a file as libsndfile reads it; frames -1 when unreadable.
struct Info {
  int64_t frames = -1;
  int rate = 0, channels = 0, format = 0;
  std::vector<short> samples;
};

inline Info read(const std::string& path) {
  Info out;
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return out;
  out.frames = info.frames;
  out.rate = info.samplerate;
  out.channels = info.channels;
  out.format = info.format;
  out.samples.resize(size_t(info.frames * info.channels));
  sf_readf_short(f, out.samples.data(), info.frames);
  sf_close(f);
  return out;
}

}  // namespace testaudio
