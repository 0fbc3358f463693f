// Sound-device back end on SDL2: float32 stereo at 44,100 Hz, 256-frame buffers
// (1,024 on SDL's dummy driver, so that its pauses keep the buffers' pace).
// SDL converts when the hardware differs. Its callback thread is the render thread:
// it renders the graph into two preallocated channel buffers and interleaves them.
// When no usable device opens, it falls back to SDL's dummy driver: a silent
// device whose callback thread keeps the pace of a real one, so the clock and
// the sequencer run on. Each open tries the real device first again.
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
  bool isSilent() const override { return device_ != 0 && silent_; }
  // SDL's id of the open device, 0 when closed.
  uint32_t deviceId() const { return device_; }

 private:
  static void callback(void* userdata, uint8_t* stream, int len);
  // Opens the device of the driver SDL chose; false (with SDL's message) when none.
  bool openDevice(std::string* error);
  // The silent fallback on SDL's dummy driver.
  bool openSilent(std::string* error);

  AudioController* controller_ = nullptr;
  uint32_t device_ = 0;
  bool running_ = false;
  bool subsystemInitialised_ = false;
  bool silent_ = false;  // the audio subsystem runs the dummy driver (SDL_AudioInit) for the fallback
  std::vector<float> left_, right_;
};

}  // namespace tarvo
