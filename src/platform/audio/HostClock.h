// Host time of the audio layer: nanoseconds of the monotonic clock.
#pragma once

#include <cstdint>

#include "platform/audio/AudioFormat.h"

namespace tarvo {

class HostClock {
 public:
  static uint64_t now();
  static uint64_t framesToNanos(uint64_t frames) {
    return static_cast<uint64_t>(static_cast<double>(frames) * 1e9 / kEngineSampleRate);
  }
};

}  // namespace tarvo
