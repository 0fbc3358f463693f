// Notices a sound output appearing while the app plays on its silent device,
// without touching the audio library (which runs the silent driver then): it
// looks at the machine's sound devices (/dev/snd playback nodes) and sound
// servers (the PulseAudio and PipeWire sockets of the user's runtime folder).
// appeared() is true when one is there that was not at the previous look; the
// engine then reports a new route and tries the real device again.
#pragma once

#include <set>
#include <string>

namespace tarvo {

class SoundDeviceWatch {
 public:
  SoundDeviceWatch() : seen_(present()) {}
  bool appeared();
  // The playback device nodes and sound-server sockets there now.
  static std::set<std::string> present();

 private:
  std::set<std::string> seen_;
};

}  // namespace tarvo
