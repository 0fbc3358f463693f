// An owned pair of non-interleaved float channels (the engine format), sized once.
#pragma once

#include <cstdint>
#include <memory>

namespace tarvo {

class AudioBuffers {
 public:
  // Silent.
  explicit AudioBuffers(uint32_t frames = 0);
  // Left as the allocator gives them, for a caller that writes every frame
  // of both channels before anything reads them (a decoded file).
  static std::unique_ptr<AudioBuffers> forOverwrite(uint32_t frames);

  uint32_t frames() const { return frames_; }
  float* channel(int c) { return data_[c].get(); }
  const float* channel(int c) const { return data_[c].get(); }
  float* left() { return channel(0); }
  float* right() { return channel(1); }
  const float* left() const { return channel(0); }
  const float* right() const { return channel(1); }

  void clear();

 private:
  struct Unwritten {};
  AudioBuffers(uint32_t frames, Unwritten);

  uint32_t frames_;
  std::unique_ptr<float[]> data_[2];
};

}  // namespace tarvo
