// MIDI record autosave: see MidiAutoSave.h.
#include "audioengine/midi/MidiAutoSave.h"

#include "audioengine/EngineNotifications.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/sequencer/Sequencer.h"
#include "platform/foundation/NotificationCenter.h"

// The lambdas ask the singletons at each tick, so the current state counts, not the one at
// construction.
MidiAutoSave::Gates MidiAutoSave::Gates::engine() {
  return {[] { return AudioEngine::instance().appIsInBackground(); },
          [] { return Sequencer::instance().isStepsRecording(); }};
}

MidiAutoSave::MidiAutoSave(std::function<void()> save, Gates gates)
    : save_(std::move(save)), gates_(std::move(gates)) {
  tarvo::NotificationCenter& center = tarvo::NotificationCenter::defaultCenter();
  background_ = center.addObserver(EngineNotifications::kAppDidEnterBackground,
                                   [this](const tarvo::Notification&) { didEnterBackground(); });
  foreground_ = center.addObserver(EngineNotifications::kAppWillEnterForeground,
                                   [this](const tarvo::Notification&) { willEnterForeground(); });
  terminate_ = center.addObserver(EngineNotifications::kAppWillTerminate,
                                  [this](const tarvo::Notification&) { willTerminate(); });
  start();
}

MidiAutoSave::~MidiAutoSave() {
  // The timer's callback holds a bare this, so it must be cancelled before the object goes.
  stop();
}

void MidiAutoSave::start() {
  // Cancelling first keeps a single timer when start() is called twice, as when a foreground
  // notification comes while the timer still runs.
  stop();
  // A write shows nothing: an idle page stays idle.
  timer_ = tarvo::RunLoop::main().scheduleBackgroundTimer(kInterval, true, [this] { tick(); });
}

void MidiAutoSave::stop() {
  if (timer_ != 0) tarvo::RunLoop::main().cancelTimer(timer_);
  timer_ = 0;
}

void MidiAutoSave::tick() {
  // The gates come before the pending check and leave pending_ alone, so a held-back change is
  // written by a later tick.
  if (gates_.appIsInBackground && gates_.appIsInBackground()) return;
  if (gates_.isStepsRecording && gates_.isStepsRecording()) return;
  if (!pending_) return;
  save_();
  pending_ = false;
}

void MidiAutoSave::didEnterBackground() {
  // Calls save_() directly because tick() would be held back by the gates. pending_ is not
  // cleared, so a change marked earlier is written once more after the timer restarts.
  save_();
  stop();
}

void MidiAutoSave::willEnterForeground() {
  start();
}
