// Whole-file decoding and resampling to the engine format.
#include "platform/audio/AudioFileLoader.h"

#include <samplerate.h>
#include <sndfile.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/audio/AudioFormat.h"
#include "platform/foundation/BoundedFile.h"

namespace tarvo {

namespace {

void setLoadError(std::string* error, const std::string& message) {
  if (error) *error = message;
}

// The engine's buffers of `frames` frames, frame i's channels from left(i) and right(i).
template <class Left, class Right>
std::unique_ptr<AudioBuffers> engineBuffers(size_t frames, Left left, Right right) {
  auto buffers = AudioBuffers::forOverwrite(static_cast<uint32_t>(frames));
  float* l = buffers->left();
  float* r = buffers->right();
  for (size_t i = 0; i < frames; ++i) l[i] = left(i), r[i] = right(i);
  return buffers;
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
  // Written by the read before anything is taken from it: not cleared first.
  auto interleaved = std::make_unique_for_overwrite<float[]>(static_cast<size_t>(info.frames) * channels);
  const sf_count_t read = sf_readf_float(file, interleaved.get(), info.frames);
  sf_close(file);
  if (read < 0) {
    setLoadError(error, "read error: " + path);
    return nullptr;
  }
  size_t frames = static_cast<size_t>(read);
  // The left channel, and the right (the left again for a mono file), of frame i.
  auto left = [&](size_t i) { return interleaved[i * channels]; };
  auto right = [&](size_t i) { return interleaved[i * channels + (channels > 1 ? 1 : 0)]; };

  // At the engine's rate the frames go straight into the engine's buffers.
  if (info.samplerate == static_cast<int>(kEngineSampleRate) || frames == 0)
    return engineBuffers(frames, left, right);

  // Otherwise two channels, interleaved, are converted to it.
  std::vector<float> stereo(frames * 2);
  for (size_t i = 0; i < frames; ++i) stereo[2 * i] = left(i), stereo[2 * i + 1] = right(i);
  interleaved.reset();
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
  return engineBuffers(
      static_cast<size_t>(src.output_frames_gen), [&](size_t i) { return converted[2 * i]; },
      [&](size_t i) { return converted[2 * i + 1]; });
}

}  // namespace tarvo
