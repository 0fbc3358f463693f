// The step notes on their way out: the sequencer clock, on the render thread,
// queues one record per sounding track of a step into a fixed lock-free ring;
// the front end's MIDI output thread drains it and schedules the note-on at
// the record's host time and the note-off 13.5 / bpm seconds later (0.9 of a
// sixteenth note). No allocation, lock or system call on the render side.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/foundation/SpscRing.h"

struct MidiStepNote {
  int32_t track = 0;
  uint64_t hostTime = 0;  // CLOCK_MONOTONIC nanoseconds
  float bpm = 120;
};

class MidiStepNotes {
 public:
  static constexpr size_t kCapacity = 512;

  // Render thread. A full ring drops the note (counted).
  void pushRT(int track, uint64_t hostTime, float bpm) {
    if (!ring_.push({track, hostTime, bpm})) dropped_.fetch_add(1, std::memory_order_relaxed);
  }
  // The output thread.
  template <class Fn>
  size_t drain(Fn&& fn) {
    return ring_.drain(fn);
  }
  uint64_t dropped() const { return dropped_.load(std::memory_order_relaxed); }

  // Nanoseconds between a step note's on and off at `bpm`.
  static uint64_t noteOffDelay(float bpm) {
    return bpm > 0 ? static_cast<uint64_t>(13.5 / static_cast<double>(bpm) * 1e9) : 0;
  }

 private:
  tarvo::SpscRing<MidiStepNote, kCapacity> ring_;
  std::atomic<uint64_t> dropped_{0};
};
