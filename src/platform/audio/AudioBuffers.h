// An owned pair of non-interleaved float channels (the engine format), sized once.
#pragma once

#include <cstdint>
#include <vector>

namespace tarvo {

class AudioBuffers {
 public:
  explicit AudioBuffers(uint32_t frames = 0);

  uint32_t frames() const { return frames_; }
  float* channel(int c) { return data_[c].data(); }
  const float* channel(int c) const { return data_[c].data(); }
  float* left() { return channel(0); }
  float* right() { return channel(1); }
  const float* left() const { return channel(0); }
  const float* right() const { return channel(1); }

  void clear();

 private:
  uint32_t frames_;
  std::vector<float> data_[2];
};

}  // namespace tarvo
