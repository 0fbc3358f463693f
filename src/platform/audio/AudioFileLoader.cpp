// Whole-file decoding and resampling to the engine format.
#include "platform/audio/AudioFileLoader.h"

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>
#include <vector>

#include "platform/audio/AudioFormat.h"
#include "platform/foundation/BoundedFile.h"

namespace tarvo {

namespace {

void setLoadError(std::string* error, const std::string& message) {
  if (error) *error = message;
}

}  // namespace

std::unique_ptr<AudioBuffers> AudioFileLoader::load(const std::string& path, std::string* error) {
  // A kit sample or an import is a user's file: only a regular file of sane size is opened.
  std::string why;
  if (!BoundedFile::check(path, kMaxFileBytes, &why)) {
    setLoadError(error, why);
    return nullptr;
  }
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (!file) {
    setLoadError(error, std::string(sf_strerror(nullptr)) + ": " + path);
    return nullptr;
  }
  // Guard against absurd headers before allocating: at most ten minutes at 192 kHz.
  constexpr sf_count_t kMaxFrames = 192000LL * 600;
  if (info.channels < 1 || info.channels > 64 || info.samplerate < 1000 || info.samplerate > 768000 ||
      info.frames < 0 || info.frames > kMaxFrames) {
    sf_close(file);
    setLoadError(error, "unsupported audio format: " + path);
    return nullptr;
  }
  const int channels = info.channels;
  std::vector<float> interleaved(static_cast<size_t>(info.frames) * channels);
  const sf_count_t read = sf_readf_float(file, interleaved.data(), info.frames);
  sf_close(file);
  if (read < 0) {
    setLoadError(error, "read error: " + path);
    return nullptr;
  }

  // Keep two channels, interleaved, at the file's rate.
  std::vector<float> stereo(static_cast<size_t>(read) * 2);
  for (sf_count_t i = 0; i < read; ++i) {
    const float l = interleaved[static_cast<size_t>(i) * channels];
    const float r = channels > 1 ? interleaved[static_cast<size_t>(i) * channels + 1] : l;
    stereo[2 * i] = l;
    stereo[2 * i + 1] = r;
  }
  interleaved.clear();
  interleaved.shrink_to_fit();

  size_t frames = static_cast<size_t>(read);
  if (info.samplerate != static_cast<int>(kEngineSampleRate) && frames > 0) {
    const double ratio = kEngineSampleRate / info.samplerate;
    std::vector<float> converted(static_cast<size_t>(std::ceil(frames * ratio)) * 2 + 16);
    SRC_DATA src{};
    src.data_in = stereo.data();
    src.input_frames = static_cast<long>(frames);
    src.data_out = converted.data();
    src.output_frames = static_cast<long>(converted.size() / 2);
    src.src_ratio = ratio;
    const int rc = src_simple(&src, SRC_SINC_BEST_QUALITY, 2);
    if (rc != 0) {
      setLoadError(error, std::string("resampling failed: ") + src_strerror(rc));
      return nullptr;
    }
    frames = static_cast<size_t>(src.output_frames_gen);
    converted.resize(frames * 2);
    stereo.swap(converted);
  }

  auto buffers = std::make_unique<AudioBuffers>(static_cast<uint32_t>(frames));
  float* l = buffers->left();
  float* r = buffers->right();
  for (size_t i = 0; i < frames; ++i) {
    l[i] = stereo[2 * i];
    r[i] = stereo[2 * i + 1];
  }
  return buffers;
}

}  // namespace tarvo
