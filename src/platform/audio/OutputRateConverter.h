// Plays the engine's 44,100 Hz output on a device that runs at another rate:
// libsamplerate's callback interface pulls engine frames in fixed chunks as the
// output needs them. Everything is allocated when it is made; process() runs
// on the render thread and neither allocates nor locks.
#pragma once

#include <cstdint>
#include <vector>

typedef struct SRC_STATE_tag SRC_STATE;

namespace tarvo {

class OutputRateConverter {
 public:
  // Renders `frames` engine frames into two channels.
  using Render = void (*)(void* context, float* left, float* right, uint32_t frames);

  OutputRateConverter(double outputRate, Render render, void* context);
  ~OutputRateConverter();
  OutputRateConverter(const OutputRateConverter&) = delete;
  OutputRateConverter& operator=(const OutputRateConverter&) = delete;

  // False when the converter could not be made.
  bool valid() const { return state_ != nullptr; }
  double ratio() const { return ratio_; }
  // Render thread: fills `frames` frames at the output rate.
  void process(float* left, float* right, uint32_t frames);

 private:
  static long pull(void* self, float** data);

  static constexpr uint32_t kChunkFrames = 256;
  static constexpr uint32_t kOutFrames = 1024;
  SRC_STATE* state_ = nullptr;
  double ratio_;
  Render render_;
  void* context_;
  std::vector<float> left_, right_, interleavedIn_, interleavedOut_;
};

}  // namespace tarvo
