// Holds the sound output of SDL's dummy driver, which has one output only, as
// another program (or the engine) holds a desktop's output that cannot be
// opened twice: a second device then fails with "Audio device already open".
#pragma once

#include <SDL.h>

struct HeldSoundOutput {
  SDL_AudioDeviceID device = 0;
  HeldSoundOutput() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
    SDL_AudioSpec want{};
    want.freq = 44100;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    device = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  }
  ~HeldSoundOutput() {
    if (device) SDL_CloseAudioDevice(device);
  }
  HeldSoundOutput(const HeldSoundOutput&) = delete;
  HeldSoundOutput& operator=(const HeldSoundOutput&) = delete;
};
