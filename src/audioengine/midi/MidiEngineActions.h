// What the MIDI front end asks of the sound engine: the transport started and
// stopped from a received clock, the background policy and its idle timer,
// the idle timer of the screen. The defaults call the engine's singletons;
// tests give a fake. Main thread.
#pragma once

class MidiEngineActions {
 public:
  virtual ~MidiEngineActions() = default;
  virtual void playFromMidi();
  virtual void stopFromMidi();
  virtual void checkStartStopEngine();
  virtual void stopBackgroundTimer();
  virtual bool appIsInBackground() const;
  virtual bool engineIsRunning() const;
  // The offline export render records (MIDI input is ignored then).
  virtual bool exportIsRecording() const;
  // The screen stays on while MIDI is set up.
  virtual void disableIdleTimer();
};
