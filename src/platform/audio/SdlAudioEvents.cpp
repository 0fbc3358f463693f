// SDL audio-device events to audio-session events.
#include "platform/audio/SdlAudioEvents.h"

#include "platform/audio/AudioController.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/SdlAudioBackend.h"

namespace tarvo {

// For a removal, `which` is the id of an opened device and can be compared with deviceId(); for an
// addition it is only a list index, so it is not looked at. An addition counts only while the
// session has lost its device.
bool SdlAudioEvents::dispatch(const SDL_Event& event, AudioSession& session) {
  if (event.type != SDL_AUDIODEVICEADDED && event.type != SDL_AUDIODEVICEREMOVED) return false;
  if (event.adevice.iscapture) return false;
  if (event.type == SDL_AUDIODEVICEREMOVED) {
    AudioController* controller = session.controller();
    auto* sdl = controller ? dynamic_cast<SdlAudioBackend*>(&controller->backend()) : nullptr;
    if (!sdl || sdl->deviceId() == 0 || event.adevice.which != sdl->deviceId()) return false;
    session.deviceRemoved();
    return true;
  }
  if (!session.deviceLost()) return false;
  session.deviceAdded();
  return true;
}

}  // namespace tarvo
