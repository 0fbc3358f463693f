// What the offline export render needs of the engine around it: the MIDI
// controller, the metronome, the effects, the transport's play, the current
// Session, and the offline pass (the device paused while the main loop pulls the
// graph through the offline back end as fast as it renders). The engine wiring
// implements it; tests use a fake.
#pragma once

#include <memory>

class Sequencer;
class Session;

class ExportRenderHost {
 public:
  virtual ~ExportRenderHost() = default;
  virtual Sequencer& sequencer() = 0;
  virtual void stopMidi() {}
  virtual void setMidiLatency(bool on) { (void)on; }
  virtual bool metronomeIsOn() const { return false; }
  virtual void setMetronome(bool on) { (void)on; }
  virtual void resetEffects() {}
  virtual void playCommon() {}
  virtual std::shared_ptr<Session> session() const { return nullptr; }
  // Pauses the device and starts pulling the graph on the main loop; false when
  // the pass cannot run (the render then never starts).
  virtual bool beginOfflinePass() { return true; }
  // Stops pulling and gives the graph back to the device.
  virtual void endOfflinePass() {}
};
