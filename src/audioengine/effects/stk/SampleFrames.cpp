// stk::SampleFrames: grow-only float64 frame buffer.
#include "audioengine/effects/stk/SampleFrames.h"

#include <algorithm>

#include "audioengine/effects/stk/Stk.h"

namespace stk {

// Allocates zeroed storage for the samples; a size of 0 leaves the pointer null until a resize
// needs room.
SampleFrames::SampleFrames(uint64_t frames, uint32_t channels)
    : dataRate_(Stk::sampleRate()),
      frameCount_(frames),
      channelCount_(channels),
      size_(frames * channels),
      capacity_(size_) {
  if (size_ > 0) data_.reset(new double[size_]());
}

void SampleFrames::resize(uint64_t frames, uint32_t channels) {
  frameCount_ = frames;
  channelCount_ = channels;
  size_ = frames * channels;
  // Growing replaces the storage without copying, so old samples are lost; within the capacity
  // they stay.
  if (size_ > capacity_) {
    data_.reset(new double[size_]());
    capacity_ = size_;
  }
}

void SampleFrames::resize(uint64_t frames, uint32_t channels, double value) {
  resize(frames, channels);
  // Overwrites the size_ samples in use, not the spare capacity.
  std::fill(data_.get(), data_.get() + size_, value);
}

}  // namespace stk
