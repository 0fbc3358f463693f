// Step timing arithmetic: see SequencerTiming.h.
#include "audioengine/sequencer/SequencerTiming.h"

#include <cmath>
#include <limits>

namespace {

// Truncation toward zero that saturates instead of overflowing.
template <typename Int>
Int saturatingTrunc(double x) {
  if (std::isnan(x)) return 0;
  // The 64-bit maximum rounds up as a double (to 2^63 or 2^64), so the test uses >= to keep that
  // bound itself away from the cast, which would be undefined there.
  if (x >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  if (x <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  return static_cast<Int>(x);
}

}  // namespace

SequencerTiming SequencerTiming::fromBpm(float bpm) {
  SequencerTiming t;
  if (!(bpm > 0.0f)) {
    // No usable tempo: an unbounded step.
    t.timePerStepInSec = std::numeric_limits<float>::infinity();
    t.timePerSubInSec = std::numeric_limits<float>::infinity();
    t.timePerStep = std::numeric_limits<uint64_t>::max();
    t.timePerSub = t.timePerStep / 3;
    t.framesPerStep = std::numeric_limits<int64_t>::max();
    t.framesPerSub = t.framesPerStep / 3;
    return t;
  }
  t.timePerStepInSec = 15.0f / bpm;
  t.timePerStep = saturatingTrunc<uint64_t>(static_cast<double>(t.timePerStepInSec) * 1e9);
  t.timePerSubInSec = t.timePerStepInSec / 3.0f;
  t.timePerSub = t.timePerStep / 3;
  // At 120 BPM this is 0.125 s * 44100 = 5512.5, truncated to 5512; the sub-step is 5512 / 3 =
  // 1837, so three sub-steps fall one frame short of the step.
  const float frames = t.timePerStepInSec * static_cast<float>(kSampleRate);
  t.framesPerStep = saturatingTrunc<int64_t>(frames);
  t.framesPerSub = t.framesPerStep / 3;
  return t;
}

float SequencerTiming::bpmFromUnitVal(float u) {
  // For example 0.25 gives 10 + 55 = 65 BPM, and 0.75 on the other branch gives 120 + 90 = 210.
  if (std::isnan(u) || u <= 0.5f) return std::floor(10.0f + 220.0f * u);
  return std::floor(120.0f + 360.0f * (u - 0.5f));
}

float SequencerTiming::unitValFromBpm(float bpm) {
  // Inverse of the upper branch: 210 BPM gives 0.75. Nothing is clamped, so 320 BPM would give
  // more than 1.
  if (bpm > 120.0f) return (bpm - 120.0f) / 180.0f * 0.5f + 0.5f;
  return (bpm - 10.0f) / 110.0f * 0.5f;
}

bool SequencerTiming::isValidBpm(float bpm) {
  return bpm >= kMinBpm && bpm <= kMaxBpm;
}
