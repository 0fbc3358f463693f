// Opens web and mail links in the desktop's handler: "http", "https" and
// "mailto" URLs (scheme in any case, no spaces or control characters) are
// handed to `xdg-open` as one argument, started with posix_spawnp from an argv
// array so no shell ever parses the text. Anything else is refused and logged.
// What the desktop's helpers print goes to the verbose trace, never to the
// terminal. Tests replace the launcher to see what would have been started.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarvo {

class URLOpener {
 public:
  // Starts a program from an argv array; true when it was started.
  using Launcher = std::function<bool(const std::vector<std::string>& argv)>;

  static URLOpener& shared();

  // True when the link was accepted and its handler started.
  bool open(const std::string& url);
  // Whether `url` is a link this helper will open.
  static bool isAllowed(const std::string& url);
  // Replaces how the handler is started; an empty function restores spawning.
  void setLauncher(Launcher launcher);

  // Starts argv[0] (looked up on PATH) without a shell and reaps it in the
  // background; false when it could not be started. Its standard output and
  // error go to the trace (TARVO_VERBOSE), a line at a time. `ended`, when
  // given, runs on the main thread once the program has ended: `succeeded`
  // is false when it ended with an error (a status other than 0, or a
  // signal).
  static bool spawn(const std::vector<std::string>& argv, std::function<void(bool succeeded)> ended = {});

 private:
  Launcher launcher_;
};

}  // namespace tarvo
