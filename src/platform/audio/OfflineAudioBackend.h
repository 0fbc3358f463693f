// Offline back end: nothing renders by itself; the caller pulls N frames and gets
// them rendered synchronously, on its own thread, through the same graph a device
// would play. Host time advances by the frames pulled. Used by tests and by the
// export render. For tests, opening can be made to fail like a missing device.
#pragma once

#include <cstdint>

#include "platform/audio/AudioBackend.h"

namespace tarvo {

class AudioBuffers;

class OfflineAudioBackend : public AudioBackend {
 public:
  const char* name() const override { return "offline"; }
  bool open(AudioController& controller, std::string* error) override;
  void close() override;
  bool isOpen() const override { return open_; }
  bool start(std::string* error) override;
  void stop() override { running_ = false; }
  bool isRunning() const override { return running_; }

  // Renders `frames` frames into the two channels; silence while not running.
  void pull(float* left, float* right, uint32_t frames);
  // Renders out.frames() frames into `out`.
  void pull(AudioBuffers& out);

  void setFailOpen(bool fail) { failOpen_ = fail; }
  void setFailStart(bool fail) { failStart_ = fail; }
  uint64_t hostTime() const { return hostTime_; }
  int openCount() const { return openCount_; }

 private:
  AudioController* controller_ = nullptr;
  bool open_ = false;
  bool running_ = false;
  bool failOpen_ = false;
  bool failStart_ = false;
  int openCount_ = 0;
  uint64_t framesRendered_ = 0;
  uint64_t hostTime_ = 0;
};

}  // namespace tarvo
