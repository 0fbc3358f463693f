// Level meter on the main output: for each block, the mean square of the left
// channel in dB (power ratio against 1.0) is smoothed into dbVal
// (dbVal += (level - dbVal) * 0.2, clamped to -60..0). The audio passes unchanged.
// The render thread only stores the value; the main thread reads it and posts.
#pragma once

#include <atomic>

#include "audioengine/engine/AERefs.h"
#include "platform/audio/AudioNodes.h"

class VUMeterFilter : public tarvo::BlockFilter, public AERefs {
 public:
  void filter(uint64_t hostTime, float* left, float* right, uint32_t frames) override;

  float dbVal() const { return dbVal_.load(std::memory_order_relaxed); }
  // True once after each block measured since the last call (main thread).
  bool takeUpdate() { return updated_.exchange(false, std::memory_order_relaxed); }

 private:
  std::atomic<float> dbVal_{0.0f};
  std::atomic<bool> updated_{false};
};
