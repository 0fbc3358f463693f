// A message the desktop shows in a small window of its own, before the app
// has a window: for a start that cannot go on. Waits until it is closed.
#pragma once

#include <string>

namespace tarvo {

class StartupMessage {
 public:
  // False when no message window could be shown (no display).
  static bool show(const std::string& title, const std::string& text);
};

}  // namespace tarvo
