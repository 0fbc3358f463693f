// Keeps the audio libraries' own output off the terminal: ALSA's error
// handler (loaded by SDL, which searches for sound cards) and SDL's log go to
// our log only when it is verbose (TARVO_VERBOSE=1), and are dropped
// otherwise. install() is called before the audio library is first used; it
// is idempotent. Main thread.
#pragma once

namespace tarvo {

class LibraryChatter {
 public:
  static void install();
};

}  // namespace tarvo
