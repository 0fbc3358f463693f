// Sound-device back end on SDL2: float32 stereo at 44,100 Hz, 256-frame buffers.
// SDL converts when the hardware differs. Its callback thread is the render thread:
// it renders the graph into two preallocated channel buffers and interleaves them.
// Opening fails cleanly (with SDL's message) when there is no usable device; set
// SDL_AUDIODRIVER=dummy to run without a sound card.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/audio/AudioBackend.h"

namespace tarvo {

class SdlAudioBackend : public AudioBackend {
 public:
  SdlAudioBackend() = default;
  ~SdlAudioBackend() override;

  const char* name() const override { return "sdl"; }
  bool open(AudioController& controller, std::string* error) override;
  void close() override;
  bool isOpen() const override { return device_ != 0; }
  bool start(std::string* error) override;
  void stop() override;
  bool isRunning() const override { return running_; }
  // SDL's id of the open device, 0 when closed.
  uint32_t deviceId() const { return device_; }

 private:
  static void callback(void* userdata, uint8_t* stream, int len);

  AudioController* controller_ = nullptr;
  uint32_t device_ = 0;
  bool running_ = false;
  bool subsystemInitialised_ = false;
  std::vector<float> left_, right_;
};

}  // namespace tarvo
