// stk::SampleFrames: a buffer of frames of float64 samples, stored frame after
// frame (sample ch of frame f at f * channels + ch). Storage only grows: a
// resize to a smaller size keeps the storage and its contents.
#pragma once

#include <cstdint>
#include <memory>

namespace stk {

class SampleFrames {
 public:
  SampleFrames(uint64_t frames = 0, uint32_t channels = 1);
  SampleFrames(const SampleFrames&) = delete;
  SampleFrames& operator=(const SampleFrames&) = delete;

  void resize(uint64_t frames, uint32_t channels = 1);
  void resize(uint64_t frames, uint32_t channels, double value);

  double& operator[](uint64_t i) { return data_[i]; }
  double operator[](uint64_t i) const { return data_[i]; }
  double* data() { return data_.get(); }
  uint64_t frames() const { return frameCount_; }
  uint32_t channels() const { return channelCount_; }
  uint64_t size() const { return size_; }
  uint64_t capacity() const { return capacity_; }
  double dataRate() const { return dataRate_; }

 private:
  std::unique_ptr<double[]> data_;
  double dataRate_;
  uint64_t frameCount_;
  uint32_t channelCount_;
  uint64_t size_;
  uint64_t capacity_;
};

}  // namespace stk
