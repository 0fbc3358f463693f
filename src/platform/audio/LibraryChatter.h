// Keeps the libraries' own output off the terminal: ALSA's error handler
// (loaded by SDL, which searches for sound cards), SDL's log, JACK's error and
// info lines ("jack server is not running" when none runs, the normal case) and
// libav's log (the encoders' and muxers' notes) go to our log only when it is
// verbose (TARVO_VERBOSE=1), and are dropped otherwise. install() is called
// before each of these libraries is first used; it is idempotent and may be
// called from any thread.
#pragma once

namespace tarvo {

class LibraryChatter {
 public:
  static void install();
};

}  // namespace tarvo
