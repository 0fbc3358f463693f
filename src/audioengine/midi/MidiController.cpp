// MIDI controller: see MidiController.h.
#include "platform/foundation/ServiceSlot.h"
#include "audioengine/midi/MidiController.h"

#include "audioengine/midi/MidiFrontEnd.h"


// Makes and finds the one MIDI controller, and moves the shared playback state as the transport
// starts and stops. make() runs init(), which fills session_ and map_; the setters work on
// session_, so they need that to have happened first, and each asks for an autosave after its
// change. play() and stop() write the counters in MidiSyncState and drive the clock sender, when
// there is a front end to drive.
MidiController& MidiController::instance() {
  return tarvo::ServiceSlot<MidiController>::get([] { return make(); });
}

std::unique_ptr<MidiController> MidiController::make() {
  auto c = std::make_unique<MidiController>();
  c->init();
  return c;
}

MidiController* MidiController::existing() {
  return tarvo::ServiceSlot<MidiController>::existing();
}

void MidiController::resetForTests() {
  tarvo::ServiceSlot<MidiController>::dropMade();
  MidiSyncState::shared().resetForTests();
}

MidiController::MidiController() : state_(MidiSyncState::shared()) {}

MidiController::~MidiController() = default;

void MidiController::init() {
  state_.status = 0;
  session_.reset();
  map_.reset();
  resetIndexes();
  initSavedSession();
  initSavedMap();
}

void MidiController::resetIndexes() {
  state_.syncTimeBase = 0;
  state_.syncFramesOffset = 0;
  state_.sentNotesLatency = 0;
  syncPositionAtStart_ = 0;
  // The clock sender's tempo is brought back to the sequencer's along with the counters.
  if (frontEnd_) frontEnd_->followSequencerTempo();
}

void MidiController::play() {
  updateLatency();
  // While a run is under way this returns before resetIndexes(), so the time base already set is
  // kept.
  if (state_.status != 0) return;
  resetIndexes();
  updateLatency();
  const bool sendsClocks = state_.sendsClocks;
  // With clocks or notes to send the status is 1; with neither it is 3, which still counts as
  // started for the check above.
  state_.status = (sendsClocks || state_.sendsNotes) ? 1 : 3;
  if (sendsClocks && frontEnd_) state_.syncTimeBase = frontEnd_->startClockSender();
}

void MidiController::stop() {
  resetIndexes();
  if (frontEnd_) {
    frontEnd_->stopSyncTimer();
    frontEnd_->stopClockSender();
    if (state_.sendsClocks || state_.sendsNotes) frontEnd_->flushOutput();
  }
  state_.status = 0;
}

void MidiController::initEngineWithDelegate(std::unique_ptr<tarvo::MidiBackend> backend,
                                            MidiFrontEnd::Options options) {
  if (frontEnd_) return;
  frontEnd_ = std::make_unique<MidiFrontEnd>(*this, std::move(backend), options);
  // setUp() calls back into resetIndexes(), which reaches the front end through frontEnd_, so the
  // pointer is stored first.
  frontEnd_->setUp();
}

void MidiController::setMidiOn() {
  session_->setIsRunning(true);
  session_->doAutoSave();
}
void MidiController::setMidiOff() {
  session_->setIsRunning(false);
  session_->doAutoSave();
}
void MidiController::setOmniOn(bool on) {
  session_->setHasOmniOn(on);
  session_->doAutoSave();
}
void MidiController::setThruOn(bool on) {
  session_->setHasThruOn(on);
  session_->doAutoSave();
}
void MidiController::setVelocityOn(bool on) {
  session_->setHasVelocityOn(on);
  session_->doAutoSave();
}
void MidiController::setChannel(int32_t channel) {
  if (channel < 0 || channel > 15) return;
  session_->setChannel(channel);
  session_->doAutoSave();
}
