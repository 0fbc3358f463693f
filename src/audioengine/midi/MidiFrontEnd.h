#pragma once
#include <cstdint>
#include <memory>

#include "platform/midi/MidiBackend.h"
class MidiController;
class MidiFrontEnd {
 public:
  MidiFrontEnd(MidiController& controller, std::unique_ptr<tarvo::MidiBackend> backend)
      : controller_(controller), backend_(std::move(backend)) {}
  void setUp() {}
  void followSequencerTempo() {}
  uint64_t startClockSender() { return 0; }
  void stopSyncTimer() {}
  void stopClockSender() {}
  void flushOutput() {}

 private:
  MidiController& controller_;
  std::unique_ptr<tarvo::MidiBackend> backend_;
};
