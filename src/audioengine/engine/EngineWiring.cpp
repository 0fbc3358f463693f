// Engine wiring: see EngineWiring.h.
#include "audioengine/engine/EngineWiring.h"

#include "audioengine/effects/EffectController.h"
#include "audioengine/effects/EffectTempo.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/BackgroundModeSetting.h"
#include "audioengine/interapp/IAAController.h"
#include "audioengine/midi/MidiController.h"
#include "audioengine/recording/ExportRecController.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/recording/OfflineStageClock.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/SessionManager.h"
#include "platform/audio/AudioFormat.h"

// Builds the parts around the engine and connects them by handing out itself, or members it owns,
// as their hooks; most other methods forward one call to the part that does the work. attach()
// installs the hooks and a main-loop poll source that drains the news of the clock and the output
// receiver, and detach() takes them back. The recorder hooks set in the constructor are outside
// that pair and stay in place after detach(). An offline pass runs the same two drains from its
// own step callback.
EngineWiring::EngineWiring(AudioEngine& engine, Sequencer& sequencer, TransportHost* transportHost)
    : engine_(engine),
      sequencer_(sequencer),
      sessions_(SessionManager::instance()),
      exportRecorder_(ExportRecController::instance()),
      liveRecorder_(LiveRecController::instance()),
      transport_(sequencer, exportRecorder_, transportHost ? *transportHost : defaultTransportHost_),
      masterVolume_(*this),
      record_({[this] { return engine_.appIsInBackground(); },
               [this] { return liveRecorder_.isRecording.load(); }}),
      clock_(std::make_shared<AESequencer>(sequencer, *this)),
      export_(std::make_shared<AEExport>(*this, sequencer, exportRecorder_, liveRecorder_)),
      effectSlots_(sessions_),
      effectReturns_(engine, EffectController::instance(), &effectSlots_),
      iaa_(IAAController::instance()),
      interApp_(engine, sequencer, transport_, iaa_) {
  // The live recorder ends at once when no buffer will come, and makes its
  // writer with the engine's format (none without an audio controller).
  // The recorders may outlive the wiring (tests): the hooks answer as if
  // unset once it is gone.
  std::weak_ptr<bool> alive = alive_;
  // The lambda holds only a weak_ptr: alive_ dies with the wiring, and from then on `this` must
  // not be touched. The expired test therefore has to stay ahead of engine_. A wiring that is gone
  // answers true.
  liveRecorder_.engineIsRunning = [this, alive] { return alive.expired() || engine_.isRunning(); };
  auto format = [this, alive] {
    // Same order as above: the expired test comes before any use of engine_, and a late caller
    // still gets the engine's usual rate and channels.
    if (alive.expired()) return RecController::StreamFormat{tarvo::kEngineSampleRate, tarvo::kEngineChannels};
    return engine_.audioController()
               ? RecController::StreamFormat{tarvo::kEngineSampleRate, tarvo::kEngineChannels}
               : RecController::StreamFormat{};
  };
  liveRecorder_.streamFormat = format;
  exportRecorder_.streamFormat = format;
}

EngineWiring::~EngineWiring() {
  detach();
}

void EngineWiring::attach() {
  // A second attach would add another poll source and lose the id of the first, which detach()
  // could then not remove.
  if (attached_) return;
  attached_ = true;
  // Loaded before the engine can call in: initSavedSession() resets the save mark, so a volume
  // change marked earlier would be forgotten.
  record_.initSavedSession();
  engine_.setCollaborators(this);
  engine_.setRecorderServices(this);
  exportRecorder_.setHost(this);
  // The factories return the same two nodes for every graph, so the poll source below keeps
  // draining the right objects after a rebuild.
  engine_.setSequencerChannelFactory([this] { return clock_; });
  engine_.setExportChannelFactory([this] { return export_; });
  EffectController::instance().setSlotSource(&effectSlots_);
  engine_.setEffectReturnRenderer(&effectReturns_);
  EffectTempo::setSource([] { return Sequencer::instance().bpm(); });
  SessionHost::setCurrent(this);
  // Taken as running until syncRenderRunning() reports the controller's real state, so a Session
  // is not treated as free of the render thread too early.
  sessions_.setRenderRunning(true);
  iaa_.setServices(&interApp_);
  engine_.setMidiInterAppServices(&interApp_);
  // Runs on the main loop. The clock is drained before the output receiver, the order the offline
  // pass also uses.
  pollSource_ = tarvo::RunLoop::main().addPollSource([this] {
    clock_->drainEvents();
    export_->drainEvents();
  });
}

void EngineWiring::detach() {
  if (!attached_) return;
  attached_ = false;
  tarvo::RunLoop::main().removePollSource(pollSource_);
  // Cleared only if it is still this object, so a host set by someone else in the meantime keeps
  // its place.
  if (SessionHost::current() == this) SessionHost::setCurrent(nullptr);
  engine_.setCollaborators(nullptr);
  engine_.setRecorderServices(nullptr);
  // The pass was given lambdas that capture this wiring, so it is ended here, before the wiring
  // can go away.
  endOfflinePass();
  exportRecorder_.setHost(nullptr);
  engine_.setSequencerChannelFactory(nullptr);
  engine_.setExportChannelFactory(nullptr);
  // This does not wait for a block already being rendered, which may still use effectReturns_;
  // destroying the wiring right afterwards needs a stopped engine.
  engine_.setEffectReturnRenderer(nullptr);
  EffectController::instance().setSlotSource(nullptr);
  EffectTempo::setSource(nullptr);
  engine_.setMidiInterAppServices(nullptr);
  iaa_.setServices(nullptr);
}

void EngineWiring::effectControllerBuildEngine() {
  EffectController::instance().buildEngine();
}

void EngineWiring::effectControllerTeardownEngine() {
  EffectController::instance().teardownEngine();
}

// ---- EngineCollaborators ---------------------------------------------------

bool EngineWiring::sequencerIsPlaying() const {
  return sequencer_.isPlaying();
}

int64_t EngineWiring::sequencerRecordMode() const {
  return sequencer_.recordMode();
}

void EngineWiring::sessionManagerInitEngine() {
  sessions_.initEngine();
}

// The engine's own Session, passed in, is ignored: the session manager decides. Each lookup also
// refreshes the render state first.
std::shared_ptr<Session> EngineWiring::sessionManagerCurrentSession(const std::shared_ptr<Session>&) {
  syncRenderRunning();
  return sessions_.currentSession();
}

void EngineWiring::syncRenderRunning() {
  tarvo::AudioController* c = engine_.audioController();
  // No controller counts as not running. The value is a snapshot and goes stale when the engine
  // starts or stops, hence the calls at each Session lookup and after each Session update.
  sessions_.setRenderRunning(c && c->running());
}

void EngineWiring::applySessionMasterVolume() {
  // Takes the full path, so it also marks the record and stores the same volume back in the
  // Session. Without a Session the value is 0.
  masterVolume_.setMasterVolume(sessionMasterVolume());
}

void EngineWiring::setMasterVolume(float v) {
  masterVolume_.setMasterVolume(v);
}

bool EngineWiring::backgroundModeOn() const {
  return BackgroundModeSetting::getAudioBackgroundOn();
}

// ---- SequencerClockHost (render thread) ------------------------------------

bool EngineWiring::isRunning() const {
  return engine_.isRunning();
}
void EngineWiring::setBufferSize(int64_t frames) {
  engine_.setBuffersize(frames);
}
void EngineWiring::silenceOutput(uint32_t frames) {
  if (tarvo::AudioController* c = engine_.audioController()) c->silenceOutputBlock(frames);
}
Session* EngineWiring::currentSession() const {
  // A raw pointer, with no share in ownership: it relies on the session manager holding back the
  // release of replaced Sessions, which clockTickFinished() feeds with finished cycles.
  return sessions_.currentSessionForRender();
}
bool EngineWiring::exportIsRendering() const {
  return exportRecorder_.isRecording.load();
}
void EngineWiring::clockTickFinished() {
  sessions_.renderCycleCompleted();
}

// ---- SequencerClockHost: inter-app host (render thread) ------------------

int64_t EngineWiring::iaaStatus() const {
  return iaa_.status();
}
void EngineWiring::setIaaStatus(int64_t status) {
  iaa_.setStatus(status);
}
double EngineWiring::iaaFramesOffset() const {
  return iaa_.framesOffset();
}
void EngineWiring::setIaaFramesOffset(double frames) {
  iaa_.setFramesOffset(frames);
}
bool EngineWiring::iaaHostTempo(double* tempo) {
  return iaa_.hostTempo(tempo);
}

// ---- MasterVolumeHost ------------------------------------------------------

void EngineWiring::setMainGroupVolume(float gain) {
  // With no main group the gain is dropped, not kept for later; the volume has to be applied again
  // once the graph exists.
  if (tarvo::ChannelGroup* g = engine_.mainGroup()) g->setVolume(gain);
}

float EngineWiring::sessionMasterVolume() const {
  auto s = sessions_.currentSession();
  // Without a Session the fades see a target of 0 and finish in their first step.
  return s ? s->getMasterVolume() : 0.0f;
}

void EngineWiring::setSessionMasterVolume(float v) {
  if (auto s = sessions_.currentSession()) s->setMasterVolume(v);
}

void EngineWiring::performAfterDelay(double seconds, std::function<void()> fn) {
  tarvo::RunLoop::main().performAfterDelay(seconds, std::move(fn));
}

// ---- ExportRenderHost ------------------------------------------------------

void EngineWiring::stopMidi() {
  MidiController::instance().stop();
}

void EngineWiring::setMidiLatency(bool on) {
  if (on)
    MidiController::instance().enableLatency();
  else
    MidiController::instance().disableLatency();
}

void EngineWiring::setMetronome(bool on) {
  if (on)
    transport_.setMetronomeOn();
  else
    transport_.setMetronomeOff();
}

void EngineWiring::resetEffects() {
  EffectController::instance().reset();
}

std::shared_ptr<Session> EngineWiring::session() const {
  return sessions_.currentSession();
}

bool EngineWiring::beginOfflinePass() {
  tarvo::AudioController* controller = engine_.audioController();
  if (!controller) return false;
  OfflineStageClock& stage = OfflineStageClock::shared();
  // Started before the pass, so that the step callback finds a running stage; a pass that fails to
  // begin has to undo it below.
  stage.begin();
  // Each 1/60 s rendered: the news of those frames first (a step that started
  // releases its sources' balls, an end ends the pass), then the stage's step.
  auto everyStep = [this] {
    clock_->drainEvents();
    export_->drainEvents();
    // The drains above may have ended the pass, and with it the stage, so the state is checked
    // again before stepping.
    if (offlinePass_.running()) OfflineStageClock::shared().step();
  };
  // Holds rendering back until the writer has room for a whole block of OfflinePass::kFrames.
  auto mayPull = [this] { return exportRecorder_.writerHasRoomFor(OfflinePass::kFrames); };
  if (offlinePass_.begin(*controller, mayPull, everyStep)) return true;
  stage.end();
  return false;
}

void EngineWiring::endOfflinePass() {
  // The pass stops before the stage its callback steps. detach() calls this whether or not a pass
  // was begun.
  offlinePass_.end();
  OfflineStageClock::shared().end();
}

// ---- RecorderServices ------------------------------------------------------

bool EngineWiring::exportIsBusy() const {
  return exportRecorder_.isBusy();
}

// ---- SessionHost -----------------------------------------------------------

int EngineWiring::sequencerPatternSync() const {
  return static_cast<int>(sequencer_.patternSync());
}
int EngineWiring::sequencerCurrentPatternIndex() const {
  return static_cast<int>(sequencer_.currentPatternIndex());
}
int EngineWiring::sequencerCurrentSongIndex() const {
  return static_cast<int>(sequencer_.currentSongIndex());
}
void EngineWiring::setSequencerCurrentTrackIndex(int row) {
  sequencer_.setCurrentTrackIndex(row);
}
void EngineWiring::setSequencerCurrentSongIndex(int index) {
  sequencer_.setCurrentSongIndex(index);
}
void EngineWiring::setSequencerCurrentPatternIndex(int index) {
  sequencer_.setCurrentPatternIndex(index);
}
void EngineWiring::sequencerStopAndResetSong() {
  sequencer_.stopAndResetSong();
}
void EngineWiring::engineSetMixerVolume(float value, int track) {
  engine_.setMixerVolume(value, track);
}
void EngineWiring::engineSetMixerPan(float value, int track) {
  engine_.setMixerPan(value, track);
}
void EngineWiring::engineSetPitchFXVal(float v) {
  engine_.setPitchFXVal(v);
}
void EngineWiring::enginePauseFromSession() {
  engine_.pauseFromSession();
}
void EngineWiring::engineResumeFromSession() {
  engine_.resumeFromSession();
}
void EngineWiring::enginePause() {
  engine_.pause();
}
void EngineWiring::engineResume() {
  engine_.resume();
}
void EngineWiring::engineSetCurrentSession(std::shared_ptr<Session> session) {
  engine_.setCurrentSession(std::move(session));
}

void EngineWiring::updateEnginePartsWithSession() {
  sequencer_.updateWithSession();
  engine_.updateWithSession();
  // Comes last, so the session manager gets the controller's state as both updates left it.
  syncRenderRunning();
}

bool EngineWiring::applicationIsInBackground() const {
  return engine_.appIsInBackground();
}
