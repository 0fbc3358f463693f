// Turns SDL's audio-device events into audio-session events. The app's event loop
// hands every SDL_AUDIODEVICEADDED / SDL_AUDIODEVICEREMOVED event to dispatch():
//   the open output device removed        -> session.deviceRemoved()
//   an output device added after a loss   -> session.deviceAdded()
// Capture devices and other devices are ignored.
#pragma once

#include <SDL2/SDL_events.h>

namespace tarvo {

class AudioSession;

class SdlAudioEvents {
 public:
  // True when the event changed the session.
  static bool dispatch(const SDL_Event& event, AudioSession& session);
};

}  // namespace tarvo
