// Owned engine-format buffers.
#include "platform/audio/AudioBuffers.h"

#include <algorithm>

namespace tarvo {

AudioBuffers::AudioBuffers(uint32_t frames) : frames_(frames) {
  data_[0].assign(frames, 0.0f);
  data_[1].assign(frames, 0.0f);
}

void AudioBuffers::clear() {
  std::fill(data_[0].begin(), data_[0].end(), 0.0f);
  std::fill(data_[1].begin(), data_[1].end(), 0.0f);
}

}  // namespace tarvo
