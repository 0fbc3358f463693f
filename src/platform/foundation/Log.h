// The one log line format of the app: the function's full name and the source
// line first, then the message. No levels. Never used on the render thread.
// Verbose (TARVO_VERBOSE=1 in the environment) adds the libraries' own
// chatter, which is dropped otherwise.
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

#define TLOG(fmt, ...) \
  std::fprintf(stderr, "%s [Line %d] " fmt "\n", __PRETTY_FUNCTION__, __LINE__ __VA_OPT__(, ) __VA_ARGS__)
