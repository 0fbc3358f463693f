// Asks the app to quit when the system or the user tells the process to end:
// SIGTERM (a session that ends, `kill`), SIGINT (Ctrl-C in a terminal) and
// SIGHUP (a closed terminal). The handler only writes the signal's number to a
// pipe; a thread of this object reads it and calls `quit` there, so `quit`
// must be safe on any thread (RunLoop::stop() is). The app then ends the way
// a closed window does: its settings saved, its run folder removed.
//
// Installed before anything else claims the signals (SDL leaves handlers it
// finds in place alone); one object per process; its end puts the default
// handlers back.
#pragma once

#include <functional>
#include <thread>

namespace tarvo {

class QuitSignals {
 public:
  explicit QuitSignals(std::function<void()> quit);
  ~QuitSignals();
  QuitSignals(const QuitSignals&) = delete;
  QuitSignals& operator=(const QuitSignals&) = delete;

  // False when the pipe or a handler could not be set up (the signals then keep their default).
  bool installed() const { return installed_; }

 private:
  void listen();

  std::function<void()> quit_;
  int pipe_[2] = {-1, -1};
  bool installed_ = false;
  std::thread listener_;
};

}  // namespace tarvo
