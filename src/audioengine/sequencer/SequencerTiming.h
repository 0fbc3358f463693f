// Step timing of the sequencer: a step is a sixteenth note (15 / bpm seconds)
// split into three sub-steps, counted in frames at the fixed 44,100 Hz rate.
// Also the 0..1 tempo control mapping used by the tempo bar and the LFO.
//
// The arithmetic keeps the precisions of the stored documents' era: the step
// length in seconds is single precision and the frame count is truncated, so
// 120 BPM gives 5,512 frames per step (not 5,512.5) and steps never drift
// because the clock compares against whole multiples of that count.
#pragma once

#include <cstdint>

struct SequencerTiming {
  static constexpr int kSampleRate = 44100;
  static constexpr float kMinBpm = 10.0f;
  static constexpr float kMaxBpm = 300.0f;

  float timePerStepInSec = 0;  // 15 / bpm
  uint64_t timePerStep = 0;    // nanoseconds
  float timePerSubInSec = 0;
  uint64_t timePerSub = 0;  // nanoseconds
  int64_t framesPerStep = 0;
  int64_t framesPerSub = 0;

  // Derived timing of a tempo. A tempo of 0 or less (or NaN) saturates the
  // lengths instead of dividing by zero, so such a clock never starts a step.
  static SequencerTiming fromBpm(float bpm);

  // Tempo control value 0..1 to BPM: 0 -> 10, 0.5 -> 120, 1 -> 300, piecewise
  // linear and floored. NaN takes the lower branch (and yields NaN).
  static float bpmFromUnitVal(float u);
  // BPM back to the control value.
  static float unitValFromBpm(float bpm);
  // A tempo the sequencer accepts: 10..300 and a number.
  static bool isValidBpm(float bpm);
};
