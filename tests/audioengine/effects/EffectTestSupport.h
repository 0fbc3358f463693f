// Helpers shared by the effect tests: impulses, noise and running an effect
// object over buffers the way the effect slot does.
#pragma once

#include <cstdint>
#include <vector>

#include "audioengine/effects/CFX.h"

namespace effecttest {

inline std::vector<float> impulse(size_t length, float value = 1.0f) {
  std::vector<float> v(length, 0.0f);
  if (length) v[0] = value;
  return v;
}

// Deterministic uniform noise in -amplitude..amplitude.
class Noise {
 public:
  explicit Noise(uint32_t seed) : state_(seed ? seed : 1) {}
  float next(float amplitude) {
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    return (static_cast<float>(state_) / 4294967296.0f * 2.0f - 1.0f) * amplitude;
  }

 private:
  uint32_t state_;
};

// Runs a mono effect over a whole signal in 512-frame buffers.
inline std::vector<float> runMono(CFX& fx, std::vector<float> signal) {
  for (size_t i = 0; i < signal.size(); i += 512) {
    const size_t n = std::min<size_t>(512, signal.size() - i);
    fx.processMono(signal.data() + i, static_cast<int32_t>(n));
  }
  return signal;
}

}  // namespace effecttest
