// A display for the benchmarks and tests that open the app's real window:
// without one (no DISPLAY), an Xvfb server of their own on a free display
// number from one picked by the process id, stopped again (and DISPLAY unset)
// when this goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class XvfbDisplay {
 public:
  // `screen` as Xvfb takes it, e.g. "1280x1024x24".
  explicit XvfbDisplay(int firstDisplay, const std::string& screen = "1280x1024x24") {
    if (std::getenv("DISPLAY")) return;
    // A display another server holds (an X server writes its process id into
    // the display's lock file) is passed over: drawing on it would measure
    // and share someone else's server.
    for (int k = 0; k < 9 && server_ <= 0; ++k) start(firstDisplay + (getpid() + k) % 9, screen);
  }
  ~XvfbDisplay() {
    if (server_ <= 0) return;
    kill(server_, SIGTERM);
    waitpid(server_, nullptr, 0);
    // The display is gone: a later one in this process starts its own server again.
    unsetenv("DISPLAY");
  }
  // The server's process (0 when the display was there already).
  pid_t server() const { return server_; }
  XvfbDisplay(const XvfbDisplay&) = delete;
  XvfbDisplay& operator=(const XvfbDisplay&) = delete;

 private:
  // Starts a server on display `n`; server_ stays 0 when the display is not ours.
  void start(int n, const std::string& screen) {
    const std::string display = ":" + std::to_string(n), lock = "/tmp/.X" + std::to_string(n) + "-lock";
    if (std::filesystem::exists(lock)) return;
    const pid_t server = fork();
    if (server < 0) return;
    if (server == 0) {
      execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(server, nullptr, WNOHANG) == server) return;  // it could not take the display
      if (std::filesystem::exists(socket) && lockHolder(lock) == server) {
        server_ = server;
        setenv("DISPLAY", display.c_str(), 1);
        return;
      }
      usleep(50000);
    }
    kill(server, SIGTERM);
    waitpid(server, nullptr, 0);
  }
  static pid_t lockHolder(const std::string& lock) {
    std::ifstream in(lock);
    long pid = 0;
    return in >> pid ? pid_t(pid) : 0;
  }

  pid_t server_ = 0;
};
