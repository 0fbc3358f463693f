// A display for the benchmarks and tests that open the app's real window:
// without one (no DISPLAY), an Xvfb server of their own on a display number
// picked by the process id, stopped again (and DISPLAY unset) when this goes.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

class XvfbDisplay {
 public:
  // `screen` as Xvfb takes it, e.g. "1280x1024x24".
  explicit XvfbDisplay(int firstDisplay, const std::string& screen = "1280x1024x24") {
    if (std::getenv("DISPLAY")) return;
    const std::string display = ":" + std::to_string(firstDisplay + getpid() % 9);
    server_ = fork();
    if (server_ == 0) {
      execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) usleep(50000);
    setenv("DISPLAY", display.c_str(), 1);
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
  pid_t server_ = 0;
};
