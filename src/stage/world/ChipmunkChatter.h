// Keeps Chipmunk's banner off the terminal: Debian's library is built with
// debug checks and prints two lines on standard output when it makes its first
// space ("Initializing cpSpace - Chipmunk v7.0.3 (Debug Enabled)" and a
// compiler hint). install() makes that first space with standard output shut,
// unless the log is verbose (TARVO_VERBOSE=1). Called before a stage makes its
// space; main thread.
#pragma once

namespace tarvo {

class ChipmunkChatter {
 public:
  static void install();
};

}  // namespace tarvo
