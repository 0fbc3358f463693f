// The seam between the audio graph and whatever drives it: a sound device (SDL2),
// a caller pulling frames (offline), later a JACK client. A back end calls
// AudioController::render() from its render thread once per buffer.
//   open  = claim the device (audio-session activation); may fail
//   start = begin calling render(); stop = pause it; close = release the device
#pragma once

#include <string>

namespace tarvo {

class AudioController;

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  virtual const char* name() const = 0;
  virtual bool open(AudioController& controller, std::string* error) = 0;
  virtual void close() = 0;
  virtual bool isOpen() const = 0;
  virtual bool start(std::string* error) = 0;
  virtual void stop() = 0;
  virtual bool isRunning() const = 0;
  // True while it runs on a device that plays nothing (no sound output was
  // usable): the clock and everything it drives keep going.
  virtual bool isSilent() const { return false; }
  // The system behind it went away for good (a sound server shut down): its
  // owner replaces it instead of opening it again.
  virtual bool isLost() const { return false; }
};

}  // namespace tarvo
