// Sends MIDI clock to a list of destinations: start (FA) at its start time,
// then 24 clocks (F8) per beat at the tempo, each scheduled at its own host
// time a little ahead, and stop (FC). The tempo follows a source read on every
// pump, so a tempo change reaches the next clock. Start, stop and the lists run
// on the main thread; pump() on the front end's MIDI output thread.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/midi/MidiBackend.h"

class MidiClockSender {
 public:
  static constexpr int kClocksPerBeat = 24;
  // How far ahead of now clocks are handed to the back end.
  static constexpr uint64_t kLookAhead = 20'000'000;  // 20 ms

  explicit MidiClockSender(tarvo::MidiBackend* backend) : backend_(backend) {}

  void setTempo(double bpm);
  double tempo() const;
  // Read at every pump; the sender's tempo becomes its value when it is 10..300.
  void setTempoSource(std::function<double()> source);

  void setDestinations(std::vector<uint32_t> destinations);
  std::vector<uint32_t> destinations() const;

  // Sends start at `now` and clocks from then on; answers the start time.
  uint64_t start(uint64_t now);
  void stop(uint64_t now);
  bool isRunning() const;
  // Sends the clocks due up to now + kLookAhead at their own times.
  void pump(uint64_t now);

 private:
  void sendLocked(uint8_t byte, uint64_t time);

  tarvo::MidiBackend* backend_;
  mutable std::mutex mutex_;
  double tempo_ = 120;
  std::function<double()> tempoSource_;
  std::vector<uint32_t> destinations_;
  bool running_ = false;
  uint64_t nextClock_ = 0;
};
