// MIDI clock receiver: see MidiClockReceiver.h.
#include "audioengine/midi/MidiClockReceiver.h"

#include <cmath>

#include "audioengine/EngineNotifications.h"
#include "platform/foundation/NotificationCenter.h"

void MidiClockReceiver::post(const char* name) {
  tarvo::NotificationCenter::defaultCenter().post(name, tarvo::Value::unowned(this));
}

void MidiClockReceiver::receive(const uint8_t* bytes, size_t size, uint64_t hostTime) {
  for (size_t i = 0; i < size; ++i) {
    switch (bytes[i]) {
      case 0xF8: clock(hostTime); break;
      // Start rewinds to position 0 and then shares the path of continue, which keeps clocks_
      // where it was.
      case 0xFA: clocks_ = 0; [[fallthrough]];
      case 0xFB:
        // The start lies on the next clock; until it comes, its time is now.
        running_ = true;
        startPending_ = true;
        startTime_ = hostTime;
        lastClockTime_ = hostTime;
        post(EngineNotifications::kMidiClockStarted);
        break;
      case 0xFC:
        // A stop while already stopped posts nothing.
        if (running_) {
          running_ = false;
          post(EngineNotifications::kMidiClockStopped);
        }
        break;
      case 0xF2:
        // Two data bytes: the position in sixteenths, low seven bits first.
        if (i + 2 < size && bytes[i + 1] < 0x80 && bytes[i + 2] < 0x80) {
          // Data bytes 0x10 0x01 give 16 + 128 = 144 sixteenths; at 6 clocks each that is 864
          // clocks, or beat 36.
          const int sixteenths = bytes[i + 1] | (bytes[i + 2] << 7);
          clocks_ = int64_t{sixteenths} * (kClocksPerBeat / 4);
          lastClockTime_ = hostTime;
          i += 2;
          post(EngineNotifications::kMidiClockSeeked);
        }
        break;
      default: break;
    }
  }
}

void MidiClockReceiver::clock(uint64_t hostTime) {
  if (running_) {
    // The first clock after a start marks the position itself and is not counted: after FA, the
    // 25th clock brings clocks_ to 24, one beat.
    if (startPending_)
      startPending_ = false;
    else
      ++clocks_;
  }
  lastClockTime_ = hostTime;
  times_[timesNext_] = hostTime;
  timesNext_ = (timesNext_ + 1) % times_.size();
  if (timesCount_ < times_.size()) ++timesCount_;
  if (timesCount_ < 2) return;
  const uint64_t newest = hostTime;
  // timesNext_ already points past the newest entry, so stepping back timesCount_ slots finds the
  // oldest: with three times kept, (3 + 25 - 3) % 25 = 0. Once the ring is full this is timesNext_
  // itself.
  const uint64_t oldest = times_[(timesNext_ + times_.size() - timesCount_) % times_.size()];
  // Equal times would divide by zero below, and a backward step would wrap the unsigned
  // difference.
  if (newest <= oldest) return;
  const double interval = static_cast<double>(newest - oldest) / static_cast<double>(timesCount_ - 1);
  // Times are in nanoseconds: a mean interval of 20833333 gives about 120 beats per minute.
  const double tempo = 60e9 / (interval * kClocksPerBeat);
  // Compared with the tempo of the previous clock, which is replaced even when the change is too
  // small to post.
  const bool changed = std::fabs(tempo - tempo_) > kTempoEpsilon;
  tempo_ = tempo;
  if (!receivesTempo_) {
    receivesTempo_ = true;
    post(EngineNotifications::kMidiClockTempoSyncStarted);
  } else if (changed) {
    post(EngineNotifications::kMidiClockTempoChanged);
  }
}

void MidiClockReceiver::reset() {
  const bool wasSyncing = receivesTempo_;
  times_ = {};
  timesCount_ = timesNext_ = 0;
  tempo_ = 0;
  receivesTempo_ = running_ = startPending_ = false;
  startTime_ = lastClockTime_ = 0;
  clocks_ = 0;
  // Posted last, so an observer that reads the receiver finds it already idle.
  if (wasSyncing) post(EngineNotifications::kMidiClockTempoSyncStopped);
}

double MidiClockReceiver::timelinePositionForTime(uint64_t hostTime) const {
  double beats = static_cast<double>(clocks_) / kClocksPerBeat;
  // At 120 with clocks_ = 48, a time 10 ms after the last clock gives 2 + 0.02 beats. An earlier
  // time adds nothing, which also keeps the unsigned subtraction from wrapping.
  if (running_ && tempo_ > 0 && hostTime > lastClockTime_)
    beats += static_cast<double>(hostTime - lastClockTime_) * 1e-9 * tempo_ / 60.0;
  return beats;
}
