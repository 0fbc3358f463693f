// The save scheme shared by the stored MIDI settings and the learn map: a
// record marked as changed is written by the next tick of a repeating 2-second
// timer on the main run loop, unless the app is in the background or the
// sequencer records steps (then it stays pending). Entering the background
// writes at once, changed or not, and stops the timer; entering the foreground
// restarts it; termination runs one tick. Main thread only.
#pragma once

#include <functional>

#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/RunLoop.h"

class MidiAutoSave {
 public:
  static constexpr double kInterval = 2.0;

  // What makes a tick wait. Empty functions read as "no".
  struct Gates {
    std::function<bool()> appIsInBackground;
    std::function<bool()> isStepsRecording;
    // The sound engine's background flag and the sequencer's step recording.
    static Gates engine();
  };

  // `save` writes the record. The timer starts and the application
  // notifications are observed at once.
  explicit MidiAutoSave(std::function<void()> save, Gates gates = Gates::engine());
  ~MidiAutoSave();
  MidiAutoSave(const MidiAutoSave&) = delete;
  MidiAutoSave& operator=(const MidiAutoSave&) = delete;

  void setGates(Gates gates) { gates_ = std::move(gates); }
  void markChanged() { pending_ = true; }
  void setPending(bool pending) { pending_ = pending; }
  bool pending() const { return pending_; }
  bool timerRunning() const { return timer_ != 0; }

  void start();
  void stop();
  void tick();
  void didEnterBackground();
  void willEnterForeground();
  void willTerminate() { tick(); }

 private:
  std::function<void()> save_;
  Gates gates_;
  bool pending_ = false;
  tarvo::RunLoop::TimerId timer_ = 0;
  tarvo::ObserverToken background_, foreground_, terminate_;
};
