// MIDI clock sender: see MidiClockSender.h.
#include "audioengine/midi/MidiClockSender.h"

void MidiClockSender::setTempo(double bpm) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A value outside the range, or NaN, leaves the old tempo, so the division in pump() gets a
  // usable one.
  if (bpm >= 10 && bpm <= 300) tempo_ = bpm;
}

double MidiClockSender::tempo() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tempo_;
}

void MidiClockSender::setTempoSource(std::function<double()> source) {
  std::lock_guard<std::mutex> lock(mutex_);
  tempoSource_ = std::move(source);
}

void MidiClockSender::setDestinations(std::vector<uint32_t> destinations) {
  std::lock_guard<std::mutex> lock(mutex_);
  destinations_ = std::move(destinations);
}

std::vector<uint32_t> MidiClockSender::destinations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return destinations_;
}

uint64_t MidiClockSender::start(uint64_t now) {
  std::lock_guard<std::mutex> lock(mutex_);
  running_ = true;
  sendLocked(0xFA, now);
  // The first clock carries the same time as the start byte; the next pump() sends it.
  nextClock_ = now;
  return now;
}

void MidiClockSender::stop(uint64_t now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!running_) return;
  running_ = false;
  sendLocked(0xFC, now);
}

bool MidiClockSender::isRunning() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return running_;
}

void MidiClockSender::pump(uint64_t now) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (tempoSource_) {
    // Runs with mutex_ held, and std::mutex is not recursive: the source must not call back into
    // this sender.
    const double t = tempoSource_();
    if (t >= 10 && t <= 300) tempo_ = t;
  }
  if (!running_) return;
  const uint64_t interval = static_cast<uint64_t>(60e9 / (tempo_ * kClocksPerBeat));
  // At 120 the interval is 20833333 ns, so a pump at the start time sends one clock and the second
  // waits for a later pump. After a late pump the loop catches up, sending each overdue clock with
  // its own time.
  while (nextClock_ <= now + kLookAhead) {
    sendLocked(0xF8, nextClock_);
    nextClock_ += interval;
  }
}

// Callers hold mutex_, which guards destinations_ during the loop. Without a back end nothing is
// sent.
void MidiClockSender::sendLocked(uint8_t byte, uint64_t time) {
  if (!backend_) return;
  for (uint32_t d : destinations_) backend_->send(d, &byte, 1, time);
}
