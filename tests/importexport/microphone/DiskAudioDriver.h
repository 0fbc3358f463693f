// SDL's disk audio driver for the length of a test: it reads the raw file
// `input` (44,100 Hz mono 16-bit, as the microphone is opened) as the
// capture device's input, in real time. Back to the dummy driver afterwards.
#pragma once

#include <SDL2/SDL.h>

#include <cstdlib>
#include <string>

namespace tarvo::testing {

struct DiskAudioDriver {
  explicit DiskAudioDriver(const std::string& input) {
    quit();
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILEIN", input.c_str(), 1);
  }
  ~DiskAudioDriver() {
    quit();
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("SDL_DISKAUDIOFILEIN");
  }
  static void quit() {
    while (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  }
};

}  // namespace tarvo::testing
