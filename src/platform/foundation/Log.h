// The app's two kinds of terminal lines, never written on the render thread:
// - TNOTICE: what the user can act on (a file that cannot be written, no sound
//   output), in plain words after "Tarvo: ", always printed;
// - TLOG: traces for developers, the function's full name and the source line
//   first, then the message, printed only when verbose (TARVO_VERBOSE=1 in the
//   environment), as are the libraries' own messages (LibraryChatter).
#pragma once

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace tarvo::Log {
inline std::atomic<int>& verboseSetting() {
  static std::atomic<int> v{-1};  // -1: not yet read from the environment
  return v;
}
inline bool verbose() {
  int v = verboseSetting().load(std::memory_order_relaxed);
  if (v < 0) {
    const char* e = std::getenv("TARVO_VERBOSE");
    v = e && *e && std::string_view(e) != "0" ? 1 : 0;
    verboseSetting().store(v, std::memory_order_relaxed);
  }
  return v == 1;
}
inline void setVerbose(bool on) {
  verboseSetting().store(on ? 1 : 0, std::memory_order_relaxed);
}
}  // namespace tarvo::Log

#define TLOG(fmt, ...)                                                    \
  do {                                                                    \
    if (::tarvo::Log::verbose())                                          \
      std::fprintf(stderr, "%s [Line %d] " fmt "\n", __PRETTY_FUNCTION__, \
                   __LINE__ __VA_OPT__(, ) __VA_ARGS__);                  \
  } while (0)

#define TNOTICE(fmt, ...) std::fprintf(stderr, "Tarvo: " fmt "\n" __VA_OPT__(, ) __VA_ARGS__)
