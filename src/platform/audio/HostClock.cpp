// Monotonic host clock (vDSO call, safe on the render thread).
#include "platform/audio/HostClock.h"

#include <time.h>

namespace tarvo {

uint64_t HostClock::now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

}  // namespace tarvo
