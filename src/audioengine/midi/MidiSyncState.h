// The MIDI playback state and sync counters that the sequencer clock and the
// voice channels read on the render thread, without a lock. One per process,
// in static storage (constant-initialised, so the render thread never creates
// it); the MIDI controller is its only writer on the main thread, the clock
// writes status and the counters on the render thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "audioengine/midi/MidiStepNotes.h"

struct MidiSyncState {
  static MidiSyncState& shared();

  // 0 stopped, 1 start pending, 2 start beyond the buffer being prepared, 3 running.
  std::atomic<int32_t> status{0};
  std::atomic<bool> sendsNotes{false};
  std::atomic<bool> sendsClocks{false};
  std::atomic<bool> receivesClocks{false};
  std::atomic<bool> receivesNotes{false};
  std::atomic<uint64_t> syncTimeBase{0};  // host ticks, 0 = none
  std::atomic<bool> syncTimeBaseIsNegative{false};
  std::atomic<uint64_t> syncFramesOffset{0};  // frames at 44,100 Hz
  std::atomic<int64_t> sentNotesLatency{0};   // frames; always 0
  // Step notes from the sequencer clock to the front end's output thread.
  MidiStepNotes stepNotes;

  void resetForTests();
};
