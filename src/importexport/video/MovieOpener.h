// MovieOpener: hands a movie file to the desktop's player: `xdg-open` with the
// file's absolute path as one argument, started from an argv array (no shell).
// Tests replace the launcher to see what would have been started.
#pragma once

#include <string>

#include "platform/ui/URLOpener.h"

class MovieOpener {
 public:
  // True when the file exists and its handler was started.
  static bool open(const std::string& path);
  // An empty function restores spawning.
  static void setLauncher(tarvo::URLOpener::Launcher launcher);
};
