// SDL2 sound-device back end.
#include "platform/audio/SdlAudioBackend.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstring>

#include "platform/audio/AudioController.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/HostClock.h"
#include "platform/audio/LibraryChatter.h"
#include "platform/foundation/Log.h"

namespace tarvo {

SdlAudioBackend::~SdlAudioBackend() { close(); }

// Opening an open device changes nothing. The real device's message is kept in `why`, so that when
// the silent fallback fails too, the caller gets both reasons.
bool SdlAudioBackend::open(AudioController& controller, std::string* error) {
  if (device_) return true;
  controller_ = &controller;
  std::string why;
  if (openDevice(&why)) return true;
  TNOTICE("No sound output (%s): playing silently", why.c_str());
  if (openSilent(error)) return true;
  if (error) *error = why + "; " + *error;
  return false;
}

// SDL_AudioInit() picks a driver by name outside SDL's subsystem count, so it is undone with
// SDL_AudioQuit() and not with SDL_QuitSubSystem(). silent_ has to be set before openDevice(),
// which would otherwise initialise the subsystem with SDL's own choice of driver.
bool SdlAudioBackend::openSilent(std::string* error) {
  if (SDL_AudioInit("dummy") != 0) {
    if (error) *error = SDL_GetError();
    return false;
  }
  silent_ = true;
  if (openDevice(error)) return true;
  SDL_AudioQuit();
  silent_ = false;
  return false;
}

bool SdlAudioBackend::openDevice(std::string* error) {
  LibraryChatter::install();
  if (!silent_ && !subsystemInitialised_) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      if (error) *error = SDL_GetError();
      return false;
    }
    subsystemInitialised_ = true;
  }
  SDL_AudioSpec want{};
  want.freq = static_cast<int>(kEngineSampleRate);
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  // The dummy driver can also be SDL's own choice, for instance through its environment variable,
  // so the name is checked as well as silent_.
  const char* driver = SDL_GetCurrentAudioDriver();
  const bool dummy = silent_ || (driver && std::strcmp(driver, "dummy") == 0);
  want.samples = static_cast<Uint16>(dummy ? kSilentDeviceBufferFrames : kDeviceBufferFrames);
  want.callback = &SdlAudioBackend::callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (device_ == 0) {
    if (error) *error = SDL_GetError();
    // Giving the subsystem back lets openSilent() start the dummy driver from a clean state. On
    // the silent path the flag is false, and openSilent() does the undoing.
    if (subsystemInitialised_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemInitialised_ = false;
    return false;
  }
  // Sized while the device is still paused, so the callback never has to allocate.
  const size_t frames = std::max<size_t>(have.samples, kDeviceBufferFrames);
  left_.assign(frames, 0.0f);
  right_.assign(frames, 0.0f);
  return true;
}

// The device goes first, because its callback uses the controller and the channel buffers; only
// then is the driver shut down, by the call that matches how it was started.
void SdlAudioBackend::close() {
  if (device_) {
    SDL_CloseAudioDevice(device_);  // waits for the callback to return
    device_ = 0;
  }
  running_ = false;
  if (subsystemInitialised_) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    subsystemInitialised_ = false;
  }
  if (silent_) {
    SDL_AudioQuit();
    silent_ = false;
  }
}

bool SdlAudioBackend::start(std::string* error) {
  if (!device_) {
    if (error) *error = "device not open";
    return false;
  }
  SDL_PauseAudioDevice(device_, 0);
  running_ = true;
  return true;
}

void SdlAudioBackend::stop() {
  if (device_) {
    SDL_PauseAudioDevice(device_, 1);
    // Make sure no callback is still running once stop() returns.
    SDL_LockAudioDevice(device_);
    SDL_UnlockAudioDevice(device_);
  }
  running_ = false;
}

void SdlAudioBackend::callback(void* userdata, uint8_t* stream, int len) {
  auto* self = static_cast<SdlAudioBackend*>(userdata);
  float* out = reinterpret_cast<float*>(stream);
  // Two 4-byte floats make a frame: 2,048 bytes are 256 frames.
  uint32_t total = static_cast<uint32_t>(len) / (2 * sizeof(float));
  const uint32_t capacity = static_cast<uint32_t>(self->left_.size());
  // The clock is read once and then advanced by the frames rendered, so each piece of a buffer
  // larger than the channel buffers carries the time of its own first frame.
  uint64_t host = HostClock::now();
  while (total > 0) {
    const uint32_t n = std::min(total, capacity);
    self->controller_->render(host, self->left_.data(), self->right_.data(), n);
    for (uint32_t i = 0; i < n; ++i) {
      out[2 * i] = self->left_[i];
      out[2 * i + 1] = self->right_[i];
    }
    out += 2 * n;
    total -= n;
    host += HostClock::framesToNanos(n);
  }
}

}  // namespace tarvo
