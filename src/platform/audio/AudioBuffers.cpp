// Owned engine-format buffers.
#include "platform/audio/AudioBuffers.h"

#include <algorithm>

namespace tarvo {

// Holds two equally long float channels that start zeroed here, because make_unique
// value-initializes arrays, or unset through the tagged constructor, and that clear() silences
// later.
AudioBuffers::AudioBuffers(uint32_t frames)
    : frames_(frames), data_{std::make_unique<float[]>(frames), std::make_unique<float[]>(frames)} {}

AudioBuffers::AudioBuffers(uint32_t frames, Unwritten)
    : frames_(frames),
      data_{std::make_unique_for_overwrite<float[]>(frames), std::make_unique_for_overwrite<float[]>(frames)} {}

std::unique_ptr<AudioBuffers> AudioBuffers::forOverwrite(uint32_t frames) {
  // Plain new, since make_unique cannot reach the private constructor.
  return std::unique_ptr<AudioBuffers>(new AudioBuffers(frames, Unwritten{}));
}

void AudioBuffers::clear() {
  std::fill_n(data_[0].get(), frames_, 0.0f);
  std::fill_n(data_[1].get(), frames_, 0.0f);
}

}  // namespace tarvo
