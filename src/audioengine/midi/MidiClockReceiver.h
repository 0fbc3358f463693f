// Follows an external MIDI clock: 24 clock bytes (F8) per beat, start (FA),
// continue (FB), stop (FC) and song position (F2, in sixteenths). The tempo is
// the mean interval of the last clocks; the timeline position (beats) counts
// the clocks since the start or the last song position and moves on between
// clocks at the tempo. Fed with the bytes of the clock-marked source and their
// host times on the main thread; it posts, with itself as object: tempo sync
// started (two clocks give a tempo) and stopped (stop, reset), started (with
// the start's host time in startTime()), stopped, tempo changed, seeked.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/foundation/Value.h"

class MidiClockReceiver : public tarvo::Object {
 public:
  static constexpr int kClocksPerBeat = 24;
  static constexpr int kTempoWindow = 24;  // intervals averaged
  // A tempo change smaller than this is not reported.
  static constexpr double kTempoEpsilon = 0.01;

  void receive(const uint8_t* bytes, size_t size, uint64_t hostTime);
  // Back to idle; tempo sync ends (posted when it was on).
  void reset();

  double tempo() const { return tempo_; }
  bool receivesTempo() const { return receivesTempo_; }
  bool clockRunning() const { return running_; }
  uint64_t startTime() const { return startTime_; }
  // Beats at a host time: the last clock's position plus the time since it at the tempo.
  double timelinePositionForTime(uint64_t hostTime) const;

 private:
  void post(const char* name);
  void clock(uint64_t hostTime);

  std::array<uint64_t, kTempoWindow + 1> times_{};
  size_t timesCount_ = 0;  // clocks kept in times_ (oldest first once full)
  size_t timesNext_ = 0;
  double tempo_ = 0;
  bool receivesTempo_ = false;
  bool running_ = false;
  bool startPending_ = false;  // a start waits for its first clock
  uint64_t startTime_ = 0;
  int64_t clocks_ = 0;  // clocks since position 0
  uint64_t lastClockTime_ = 0;
};
