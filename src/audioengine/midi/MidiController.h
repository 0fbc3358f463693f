// The process-wide MIDI controller: holds the stored settings (MidiSession)
// and the learn map (MidiMap), keeps the playback state and sync counters the
// render thread reads (MidiSyncState), and moves them when playback starts and
// stops. The front end (endpoints, clock, input, note output) hangs on
// initEngineWithDelegate(), which nothing in the app calls: until then every
// flag it sets stays off and the counters stay 0.
//
// Made on the main thread when the engine starts (instance()); everything here
// runs on the main thread except sendTrackNoteRT, which the sequencer clock
// calls on the render thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "audioengine/midi/MidiFrontEnd.h"
#include "audioengine/midi/MidiMap.h"
#include "audioengine/midi/MidiSession.h"
#include "audioengine/midi/MidiSyncState.h"
#include "platform/midi/MidiBackend.h"

class MidiController {
 public:
  static MidiController& instance();
  // A controller made and initialised (the assembly owns the app's).
  static std::unique_ptr<MidiController> make();
  // Null until instance() first ran.
  static MidiController* existing();
  // Drops the singleton (front end included) and clears the shared state.
  static void resetForTests();

  MidiController();
  ~MidiController();
  MidiController(const MidiController&) = delete;
  MidiController& operator=(const MidiController&) = delete;

  // status 0, resetIndexes, then the stored settings and map.
  void init();
  void initSavedSession() { session_ = MidiSession::loadSaved(); }
  void initSavedMap() { map_ = MidiMap::loadSaved(); }
  void resetIndexes();

  void play();
  void stop();
  void updateLatency() { state_.sentNotesLatency = 0; }
  void disableLatency() { state_.sentNotesLatency = 0; }
  void enableLatency() { updateLatency(); }

  // The front end over a MIDI back end: endpoints, clock sync, input and note output.
  void initEngineWithDelegate(std::unique_ptr<tarvo::MidiBackend> backend) {
    initEngineWithDelegate(std::move(backend), MidiFrontEnd::Options());
  }
  void initEngineWithDelegate(std::unique_ptr<tarvo::MidiBackend> backend, MidiFrontEnd::Options options);
  MidiFrontEnd* frontEnd() const { return frontEnd_.get(); }

  // Render thread: queues a step's note for the MIDI output thread.
  void sendTrackNoteRT(int track, uint64_t hostTime, float bpm) {
    state_.stepNotes.pushRT(track, hostTime, bpm);
  }

  // Settings and learn-map pass-throughs; each setter marks the settings as changed.
  bool getMidiOn() const { return session_->isRunning(); }
  void setMidiOn();
  void setMidiOff();
  bool getOmniOn() const { return session_->hasOmniOn(); }
  void setOmniOn(bool on);
  bool getThruOn() const { return session_->hasThruOn(); }
  void setThruOn(bool on);
  bool getVelocityOn() const { return session_->hasVelocityOn(); }
  void setVelocityOn(bool on);  // keeps the value given
  int32_t getChannel() const { return session_->channel(); }
  void setChannel(int32_t channel);  // outside 0..15: nothing
  bool getLearningOn() const { return map_->getLearningOn(); }
  void setLearningOn() { map_->setLearningOn(); }
  void setLearningOff() { map_->setLearningOff(); }
  void setMidiLearnTrackIndex(int64_t i) { map_->setLearnTrackIndex(i); }
  void setLearningMappingIndex(int64_t i) { map_->setLearningMappingIndex(i); }
  int64_t getTrackNote(int64_t track) const { return map_->getTrackNote(track); }
  int64_t getMappingValue(int64_t slot) const { return map_->getMappingValue(slot); }
  int64_t getMappingType(int64_t slot) const { return map_->getMappingType(slot); }
  void resetLearn() { map_->reset(); }

  MidiSyncState& state() { return state_; }
  int32_t status() const { return state_.status; }
  double syncPositionAtStart() const { return syncPositionAtStart_; }
  void setSyncPositionAtStart(double beats) { syncPositionAtStart_ = beats; }
  MidiSession& session() { return *session_; }
  MidiMap& map() { return *map_; }

 private:
  MidiSyncState& state_;
  double syncPositionAtStart_ = 0;
  std::shared_ptr<MidiSession> session_;
  std::shared_ptr<MidiMap> map_;
  std::unique_ptr<MidiFrontEnd> frontEnd_;
};
