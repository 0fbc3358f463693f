// The sound engine: start-up, graph, running state, background policy,
// interruptions, note ring, sample slots, sends and level meter.
#include "audioengine/engine/AudioEngine.h"

#include <algorithm>
#include <cmath>

#include "audioengine/EngineNotifications.h"
#include "audioengine/engine/AEAudioChannel.h"
#include "audioengine/engine/AEAuxChannel.h"
#include "audioengine/engine/VUMeterFilter.h"
#include "audioengine/kits/UserKitFolder.h"
#include "audioengine/session/Session.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/audio/SdlAudioBackend.h"
#include "platform/audio/SoundDeviceWatch.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ServiceSlot.h"
#include "platform/foundation/NotificationCenter.h"

namespace {


// Builds the audio graph around one controller, starts and stops it as the app, session and device
// change, and passes notes, samples and documents on to the voices. initEngine() makes the parts
// in a fixed order, and shutdown() takes them apart with the device closed first. Objects that a
// render cycle may still read are retired to the controller instead of being freed at once.
// Starting and stopping both end in updateIsRunning(), which works out the flag that the voices
// check, and pollRenderNews() brings news from the render thread back to the main loop.
float clamp01(float v) {
  return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v);
}

// A kit ref or sample name must stay inside its folder.
bool isSafePathComponent(const std::string& s) {
  // The ".." test looks anywhere in the text, so a harmless name such as "kick..1" is refused
  // along with real parent paths, and so is an empty name.
  return !s.empty() && s.find('/') == std::string::npos && s.find("..") == std::string::npos &&
         s.find('\0') == std::string::npos;
}

}  // namespace

AudioEngine& AudioEngine::instance() {
  return tarvo::ServiceSlot<AudioEngine>::get([] { return make(); });
}

std::unique_ptr<AudioEngine> AudioEngine::make() {
  return std::unique_ptr<AudioEngine>(new AudioEngine());
}

void AudioEngine::resetForTests() {
  tarvo::ServiceSlot<AudioEngine>::dropMade();
}

AudioEngine::AudioEngine() {
  // The stored engine record (master volume at boot, user id) is read here by the
  // transport's engine-record code once it exists.
}

AudioEngine::~AudioEngine() {
  shutdown();
}

// Each step copes with a part that was never made, so the destructor can run this on an engine
// whose initEngine() was never called.
void AudioEngine::shutdown() {
  // The render thread first: once the device is closed, nothing renders.
  if (audioController_) audioController_->close();
  isRunning_ = false;
  stopBackgroundTimer();
  stopDeviceWatch();
  if (queue_) queue_->waitIdle();  // its tasks may still use the engine
  if (pollSource_) tarvo::RunLoop::main().removePollSource(pollSource_);
  pollSource_ = 0;
  audioDataLoadedToken_ = {};
  // Collaborators may be gone already: only the engine's own parts are dismantled here.
  teardownAAE();
  for (auto id : sessionObservers_) audioSession_.removeObserver(id);
  sessionObservers_.clear();
  if (mediaResetObserver_) audioSession_.removeObserver(mediaResetObserver_);
  mediaResetObserver_ = 0;
  // Slots retire their buffers to the controller: drop them while it still exists.
  for (auto& d : audioDatas_) d.reset();
  metronomeData_.reset();
  vuMeterFilter_.reset();
  pitchFilter_.reset();
  // The session was given the controller's raw pointer in initAudioController(), so that pointer
  // is withdrawn before the controller is destroyed.
  audioSession_.setController(nullptr);
  audioController_.reset();
}

void AudioEngine::setBackendFactory(std::function<std::unique_ptr<tarvo::AudioBackend>()> factory) {
  backendFactory_ = std::move(factory);
}

std::unique_ptr<tarvo::AudioBackend> AudioEngine::defaultBackend() {
  return std::make_unique<tarvo::SdlAudioBackend>();
}

std::unique_ptr<tarvo::AudioBackend> AudioEngine::makeBackend() {
  // No factory and a factory that returns null both lead to the default back end.
  std::unique_ptr<tarvo::AudioBackend> backend = backendFactory_ ? backendFactory_() : nullptr;
  return backend ? std::move(backend) : defaultBackend();
}

tarvo::OfflineAudioBackend* AudioEngine::offlineBackend() {
  if (!audioController_) return nullptr;
  return dynamic_cast<tarvo::OfflineAudioBackend*>(&audioController_->backend());
}

uint64_t AudioEngine::renderCyclesFinished() const {
  return audioController_ ? audioController_->releaser().finishedCycles() : 0;
}

// ---------------------------------------------------------------------------
// Start-up

void AudioEngine::initEngine() {
  if (engineInitialised_) return;  // the graph exists already
  // 1.
  queue_ = std::make_unique<tarvo::DispatchQueue>("org.tarvo.kq3.audioEngine", true);
  // 2.
  buffersize_ = 1024;
  wasPlaying_ = false;
  setCurrentSession(nullptr);
  appIsInBackground_ = false;
  isPaused_ = false;
  isImporting_ = false;
  currentSoundIndex_ = 0;
  // The voices render nothing while this is set; startEngine() clears it once the controller has
  // started.
  sessionIsLoading_ = true;
  isMuted_ = false;
  // 3.
  initGlobalVars();
  // 4.
  initWithSavedParameters();
  // 5. The collaborators were wired in before this call (see setCollaborators & co.).
  // 6.
  maxTracks_ = appShell_->lightrender() ? 15 : 30;
  // 7., 8.
  initAudioController();
  buildEngine();
  // 9.
  initAudioDatas();
  initAuxBuffers();
  initMixerParameters();
  initNotifications();
  loadMetronome();
  // 10.
  collaborators_->sessionManagerInitEngine();
  // The session must be in place before startEngine(): without one, updateIsRunning() leaves the
  // engine marked as not running even though the controller renders.
  setCurrentSession(collaborators_->sessionManagerCurrentSession(currentSession_));
  // 11.
  if (!startEngine()) TLOG("The sound engine could not start: %s", lastStartError_.c_str());
  // 12.
  iaa_->startEngine();
  // 13.
  initWithSavedParameters();
  // Set even when the start failed, because the graph exists and a second pass would build it
  // twice. A later return to the foreground or the end of an interruption tries the start again.
  engineInitialised_ = true;
  if (runningSilently()) {
    tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kNoSoundOutput);
    watchForSoundDevice();
  }
  // 14.
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kSoundEngineIsReady);
}

void AudioEngine::initGlobalVars() {
  maxEffects_ = 2;
  maxTracks_ = appShell_->lightrender() ? 15 : 30;
}

void AudioEngine::initWithSavedParameters() {
  // The user id of the engine record is copied here by the transport's record code.
  updateIsRunning();
}

void AudioEngine::initAudioController() {
  // The controller is kept across rebuilds, because nodes and sample slots take its raw pointer
  // when they are constructed. rebuild() renews only the groups and channels inside it, and a lost
  // device changes only its back end.
  if (audioController_) return;
  audioController_ = std::make_unique<tarvo::AudioController>(makeBackend());
  audioController_->setPreferredBufferDuration(0.005);
  audioSession_.setController(audioController_.get());
}

// Runs at start-up and again from rebuild(), where teardownEngine() has to come first: buildAAE()
// appends channels and initAudioSession() appends observers, so building twice in a row would
// double both.
void AudioEngine::buildEngine() {
  buildAAE();
  collaborators_->effectControllerBuildEngine();
  initAudioSession();
}

void AudioEngine::buildAAE() {
  tarvo::AudioController& c = *audioController_;
  mainGroup_ = c.createGroup();
  audioChannelsGroup_ = c.createGroup(mainGroup_.get());
  auxEffectsGroup_ = c.createGroup(mainGroup_.get());
  // Render order matters: voice 0 clears the sends, the others add to them, the
  // returns read them. The controller renders children in the order they were added.
  for (int i = 0; i < kVoiceChannels; ++i) {
    auto ch = std::make_shared<AEAudioChannel>(i);
    audioChannels_.push_back(ch);
    c.addChannel(*audioChannelsGroup_, ch);
  }
  for (int e = 0; e < kEffectSlots; ++e) {
    auto ch = std::make_shared<AEAuxChannel>(e);
    auxChannels_.push_back(ch);
    c.addChannel(*auxEffectsGroup_, ch);
  }
  exportChannel_ = exportChannelFactory_ ? exportChannelFactory_() : nullptr;
  if (exportChannel_) c.addOutputReceiver(exportChannel_);
  sequencerChannel_ = sequencerChannelFactory_ ? sequencerChannelFactory_() : nullptr;
  if (sequencerChannel_) c.addTimingReceiver(sequencerChannel_);
  addVUMeterFilter();
  // A pitch filter that was on stays on across a rebuild.
  if (pitchFilter_) c.addGroupFilter(*audioChannelsGroup_, pitchFilter_);
}

// Works from the leaves to the root, because removing a channel needs its group and the child
// groups hang from mainGroup_. pitchFilter_ stays set on purpose, as buildAAE() attaches it to the
// new voice group. The controller, the sample slots and the sends are not touched.
void AudioEngine::teardownAAE() {
  if (!audioController_) return;
  tarvo::AudioController& c = *audioController_;
  removeVUMeterFilter();
  if (sequencerChannel_) c.removeTimingReceiver(sequencerChannel_);
  sequencerChannel_.reset();
  if (exportChannel_) c.removeOutputReceiver(exportChannel_);
  exportChannel_.reset();
  for (auto& ch : auxChannels_) c.removeChannel(*auxEffectsGroup_, ch);
  auxChannels_.clear();
  for (auto& ch : audioChannels_) c.removeChannel(*audioChannelsGroup_, ch);
  audioChannels_.clear();
  if (auxEffectsGroup_) c.removeGroup(auxEffectsGroup_);
  if (audioChannelsGroup_) c.removeGroup(audioChannelsGroup_);
  if (mainGroup_) c.removeGroup(mainGroup_);
  auxEffectsGroup_.reset();
  audioChannelsGroup_.reset();
  mainGroup_.reset();
}

// Calls the effect controller, so the collaborators must still be alive, which shutdown() does not
// require. The media reset observer stays registered, because buildEngine() would not add it
// again.
void AudioEngine::teardownEngine() {
  collaborators_->effectControllerTeardownEngine();
  teardownAAE();
  for (auto id : sessionObservers_) audioSession_.removeObserver(id);
  sessionObservers_.clear();
}

void AudioEngine::addVUMeterFilter() {
  if (!vuMeterFilter_) {
    vuMeterFilter_ = std::make_shared<VUMeterFilter>();
    audioController_->addFilter(vuMeterFilter_);
  }
}

void AudioEngine::removeVUMeterFilter() {
  if (!vuMeterFilter_) return;
  // Keeps the last level, so dbVal() still has an answer while no meter is installed.
  lastDbVal_ = vuMeterFilter_->dbVal();
  audioController_->removeFilter(vuMeterFilter_);
  vuMeterFilter_.reset();
}

float AudioEngine::dbVal() const {
  return vuMeterFilter_ ? vuMeterFilter_->dbVal() : lastDbVal_;
}

// ---------------------------------------------------------------------------
// Running state

bool AudioEngine::startEngine() {
  // A refused session ends the attempt here, with the error kept in lastStartError_ and the
  // running flag left as it was.
  if (!setAudioSessionActive()) return false;
  // When the controller already runs, the session is not read again, the voices are not cleared
  // and playback is not resumed; only the running flag is refreshed.
  if (!audioController_->running()) {
    std::string error;
    if (audioController_->start(&error)) {
      // Clears the voices while sessionIsLoading_ still keeps them silent. With the flag cleared
      // first, notes from before the stop could sound for a block.
      if (currentSession_) updateWithSession();
      sessionIsLoading_ = false;
      // Resumes a sequencer that stopEngine() paused with the same playPause() call; wasPlaying_
      // is then cleared, so the next start does not switch it again.
      if (wasPlaying_) playPause();
      wasPlaying_ = false;
    } else {
      lastStartError_ = error;
    }
  }
  updateIsRunning();
  return audioController_->running();
}

void AudioEngine::stopEngine() {
  // Acts only on a running controller, so a repeated stop keeps wasPlaying_. If endInterruption()
  // stops an engine that beginInterruption() has already stopped, the sequencer is paused by then,
  // and reading it again would lose the wish to resume.
  if (audioController_ && audioController_->running()) {
    audioController_->stop();
    sessionIsLoading_ = true;
    if (collaborators_->sequencerIsPlaying()) {
      playPause();
      wasPlaying_ = true;
    } else {
      wasPlaying_ = false;
    }
  }
  updateIsRunning();
}

// Call this after a change to the pause state, the controller or the session. setCurrentSession()
// does not do it, so the flag would keep its old value after a swap.
void AudioEngine::updateIsRunning() {
  isRunning_ = !isPaused_ && audioController_ && audioController_->running() && currentSession_ != nullptr;
}

void AudioEngine::checkStartStopEngine() {
  // Stops only when all three hold. A hidden window with background mode on, for example, takes
  // the other branch and keeps the engine going.
  if (appIsInBackground_ && !iaa_->isConnected() && !collaborators_->backgroundModeOn()) {
    stopEngine();
    setAudioSessionInactive();
  } else {
    startEngine();
    // Cancels an idle countdown in progress, so a caller that wants one must start it after this
    // call.
    stopBackgroundTimer();
  }
}

void AudioEngine::startBackgroundTimer() {
  stopBackgroundTimer();  // one timer at a time
  backgroundTimerIndex_ = 0;
  // Counts seconds while the window is hidden: nothing shown, no frame for it.
  backgroundTimer_ =
      tarvo::RunLoop::main().scheduleBackgroundTimer(1.0, true, [this] { backgroundTimerTick(); });
}

void AudioEngine::stopBackgroundTimer() {
  if (!backgroundTimer_) return;
  tarvo::RunLoop::main().cancelTimer(backgroundTimer_);
  backgroundTimer_ = 0;
}

void AudioEngine::backgroundTimerTick() {
  backgroundTimerIndex_ += 1;
  // With one tick a second, the engine stops about kBackgroundIdleTicks seconds after the timer
  // was started. The timer is cancelled first, so this happens once per countdown.
  if (backgroundTimerIndex_ < kBackgroundIdleTicks) return;
  stopBackgroundTimer();
  stopEngine();
  setAudioSessionInactive();
}

void AudioEngine::didEnterBackground() {
  appIsInBackground_ = true;
  checkStartStopEngine();
}

void AudioEngine::willEnterForeground() {
  appIsInBackground_ = false;
  checkStartStopEngine();
}

bool AudioEngine::isBusy() const {
  return isImporting_ || recorders_->exportIsBusy();
}

// ---------------------------------------------------------------------------
// Audio session

void AudioEngine::initAudioSession() {
  std::string error;
  // A refusal is only noted here; startEngine() activates the session again and decides whether
  // the start goes on.
  if (!audioSession_.setActive(true, &error)) lastStartError_ = error;
  // One handler per event, on the main thread: the session delivers device events
  // synchronously on the thread that reports them, which is the main loop.
  sessionObservers_.push_back(audioSession_.addInterruptionObserver(
      [this](tarvo::AudioSession::Interruption t) { audioSessionDidChangeInterruptionType(t); }));
  sessionObservers_.push_back(
      audioSession_.addRouteChangeObserver([this](int r) { audioSessionDidChangeRoute(r); }));
}

bool AudioEngine::setAudioSessionActive() {
  std::string error;
  if (!audioSession_.setActive(true, &error)) {
    lastStartError_ = error;
    TLOG("Couldn't activate audio session: %s", error.c_str());
    return false;
  }
  return true;
}

void AudioEngine::setAudioSessionInactive() {
  audioSession_.setActive(false, nullptr);
}

void AudioEngine::audioSessionDidChangeInterruptionType(tarvo::AudioSession::Interruption type) {
  if (type == tarvo::AudioSession::Interruption::Began)
    beginInterruption();
  else
    endInterruption();
}

void AudioEngine::beginInterruption() {
  // Must be read before stopEngine(), which pauses a playing sequencer and would make the answer
  // false.
  interruptedOnPlayback_ = collaborators_->sequencerIsPlaying();
  stopEngine();
  setAudioSessionInactive();
}

void AudioEngine::endInterruption() {
  // The result can be ignored, since startEngine() activates the session again and returns false
  // if that fails.
  setAudioSessionActive();
  if (!startEngine()) {
    // The device did not come back as it was: build the graph anew and retry once.
    stopEngine();
    rebuild();
  }
  if (interruptedOnPlayback_) play();
  interruptedOnPlayback_ = false;
}

// endInterruption() and mediaServicesWereReset() stop the engine before calling this, so
// startEngine() finds a stopped controller, reads the session again and clears the voices. The
// closing check applies the background rule, which may stop at once an engine that was started
// while the window is hidden.
void AudioEngine::rebuild() {
  teardownEngine();
  buildEngine();
  startEngine();
  checkStartStopEngine();
}

void AudioEngine::audioSessionDidChangeRoute(int reason) {
  // The text serves the log only. A reason without a case, such as 5, keeps this default, and what
  // the engine does depends on the test after the switch.
  const char* text = "The reason for the change is unknown.";
  switch (reason) {
    case 1: text = "A preferred new audio output path is now available."; break;
    case 2: text = "The previous audio output path is no longer available."; break;
    case 3: text = "The category of the session object changed."; break;
    case 4: text = "The output route was overridden by the app."; break;
    case 6: text = "The route changed when the device woke up from sleep."; break;
    case 7:
      text = "The route changed because no suitable route is now available for the specified category.";
      break;
    default: break;
  }
  TLOG("AVSessionChangeRoute::%s", text);
  // A new device matters only while the silent back end is in use; with sound already playing, the
  // engine stays on the device it has.
  if (reason == tarvo::AudioSession::kRouteNewDeviceAvailable && runningSilently()) reopenDevice();
}

bool AudioEngine::runningSilently() const {
  return audioController_ && audioController_->running() && audioController_->backend().isSilent();
}

// From the silent device to a sound device that has appeared: the device is
// closed and opened again, which tries the real one first.
void AudioEngine::reopenDevice() {
  // stopEngine() remembers a playing sequencer and startEngine() resumes it, so playback carries
  // on across the change of device.
  stopEngine();
  setAudioSessionInactive();
  startEngine();
}

// While silent, a look every few seconds for a sound device or server that has appeared.
void AudioEngine::watchForSoundDevice() {
  stopDeviceWatch();
  deviceWatch_ = std::make_unique<tarvo::SoundDeviceWatch>();
  // The looks show nothing; a device found is handled as a main-queue task,
  // work whose outcome the next frame shows.
  deviceWatchTimer_ = tarvo::RunLoop::main().scheduleBackgroundTimer(kDeviceWatchInterval, true, [this] {
    // runningSilently() is also false while the controller is stopped, so the watch ends at the
    // first look after a stop as well as after a real device has opened.
    if (!runningSilently()) {
      stopDeviceWatch();
      return;
    }
    if (deviceWatch_->appeared()) {
      // The reported reason comes back through audioSessionDidChangeRoute(), which checks once
      // more that the output is silent before it calls reopenDevice().
      tarvo::RunLoop::main().performOnMain(
          [this] { audioSession_.routeChanged(tarvo::AudioSession::kRouteNewDeviceAvailable); });
    }
  });
}

void AudioEngine::stopDeviceWatch() {
  if (deviceWatchTimer_) tarvo::RunLoop::main().cancelTimer(deviceWatchTimer_);
  deviceWatchTimer_ = 0;
}

void AudioEngine::mediaServicesWereReset() {
  TLOG("AVAudioSessionMediaServicesWereResetNotification");
  stopEngine();
  // A back end whose system went away (a sound server shut down) is replaced by what the factory gives now.
  if (audioController_ && audioController_->backend().isLost())
    audioController_->replaceBackend(makeBackend());
  rebuild();
}

void AudioEngine::initNotifications() {
  // The background and foreground changes arrive as direct calls from the app shell
  // (didEnterBackground, willEnterForeground: the window minimised and restored).
  audioDataLoadedToken_ = tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kAudioDataLoaded,
      [this](const tarvo::Notification& n) { onAudioDataLoaded(n.object.asInt(-1)); });
  // Replaces an earlier registration, so that one reset is not handled twice.
  if (mediaResetObserver_) audioSession_.removeObserver(mediaResetObserver_);
  mediaResetObserver_ = audioSession_.addMediaServicesResetObserver([this] { mediaServicesWereReset(); });
  if (!pollSource_) pollSource_ = tarvo::RunLoop::main().addPollSource([this] { pollRenderNews(); });
}

// ---------------------------------------------------------------------------
// Document

void AudioEngine::setCurrentSession(std::shared_ptr<Session> session) {
  // The order matters: currentSessionLive_ is switched to the new session before the old one is
  // retired, so a cycle that begins later cannot find the old pointer. Without a controller
  // nothing renders, and the old reference simply ends with this call. Setting the same session
  // again is fine, because the by-value parameter keeps it alive and only a spare reference is
  // retired.
  std::shared_ptr<Session> old = std::move(currentSession_);
  currentSession_ = std::move(session);
  currentSessionLive_.store(currentSession_.get(), std::memory_order_seq_cst);
  if (old && audioController_) audioController_->retire(std::move(old));  // a voice may still be checking it
}

// Also clears every voice, whereas updateWithSessionFromUndo() lets sounding notes ring on.
void AudioEngine::updateWithSession() {
  updateIsRunning();
  updateWithSessionCommon();
  initSoundInstances();
}

void AudioEngine::updateWithSessionFromUndo() {
  updateWithSessionCommon();
}

void AudioEngine::updateWithSessionCommon() {
  // The running flag depends on having a session, so it is worked out again after the swap and
  // before the notification goes out.
  setCurrentSession(collaborators_->sessionManagerCurrentSession(currentSession_));
  updateIsRunning();
  collaborators_->applySessionMasterVolume();
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateMaxSteps);
}

// Silences the voices by flag while the controller keeps rendering. Voice 0 still starts queued
// notes and clears the sends in each block, so no backlog builds up. The mutex is recursive, so a
// thread that already holds it can call this.
void AudioEngine::pauseFromSession() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  sessionIsLoading_ = true;
}

void AudioEngine::resumeFromSession() {
  std::lock_guard<std::recursive_mutex> guard(lock_);
  sessionIsLoading_ = false;
}

// ---------------------------------------------------------------------------
// Track mixer

SessionTrack* AudioEngine::sessionTrack(int64_t track) const {
  // The shared guard of the track setters below: with no session, or a track outside 0 to
  // kTrackCount - 1, they do nothing. The range is checked before the cast to int, so the cast
  // loses nothing.
  if (!currentSession_ || track < 0 || track >= Session::kTrackCount) return nullptr;
  return &currentSession_->getTrack(static_cast<int>(track));
}

void AudioEngine::setTrackWithVolume(int64_t track, float v) {
  if (sessionTrack(track)) currentSession_->setTrackWithVolume(static_cast<int>(track), v);
}

void AudioEngine::setTrackWithPitch(int64_t track, float v) {
  if (sessionTrack(track)) currentSession_->setTrackWithPitch(static_cast<int>(track), v);
}

void AudioEngine::setTrackWithLength(int64_t track, float v) {
  if (sessionTrack(track)) currentSession_->setTrackWithLength(static_cast<int>(track), v);
}

void AudioEngine::setTrackWithPan(int64_t track, float v) {
  if (sessionTrack(track)) currentSession_->setTrackWithPan(static_cast<int>(track), v);
}

void AudioEngine::setTrackWithStatus(int64_t track, int status) {
  if (sessionTrack(track)) currentSession_->setTrackWithStatus(static_cast<int>(track), status);
}

void AudioEngine::setTrackWithChoke(int64_t track, bool on) {
  if (sessionTrack(track)) currentSession_->setTrackWithChoke(static_cast<long>(track), on);
}

void AudioEngine::setTrackWithEffectAndOn(int64_t track, int64_t effect, bool on) {
  if (sessionTrack(track))
    currentSession_->setTrackWithEffectAndOn(static_cast<long>(track), static_cast<long>(effect), on);
}

void AudioEngine::reverseTrack(int64_t track) {
  if (SessionTrack* t = sessionTrack(track)) t->setIsReversed(!t->isReversed());
}

// ---------------------------------------------------------------------------
// Pitch filter

void AudioEngine::setPitchFX(bool on) {
  if (on) {
    // pitchFilter_ doubles as the on/off state, so switching on twice adds one filter, and
    // switching on before the graph exists leaves it off. The filter sits on the voice group,
    // while the voices write their sends during their own rendering, so the sends and the effect
    // returns do not pass through it.
    if (pitchFilter_ || !audioController_ || !audioChannelsGroup_) return;
    pitchFilter_ = std::make_shared<tarvo::VarispeedFilter>();
    audioController_->addGroupFilter(*audioChannelsGroup_, pitchFilter_);
  } else {
    if (!pitchFilter_) return;
    // The filter outlives a torn-down graph, so the group may be gone when it is switched off.
    if (audioController_ && audioChannelsGroup_)
      audioController_->removeGroupFilter(*audioChannelsGroup_, pitchFilter_);
    pitchFilter_.reset();
  }
}

void AudioEngine::setPitchFXVal(float v) {
  if (!pitchFilter_) return;
  // Both scales reach one octave either way, with 0.5 leaving the pitch unchanged. For v of 0, 0.5
  // and 1 the first gives rates of 0.5, 1 and 2, the second -1200, 0 and 1200 cents.
  if (collaborators_->sequencerRecordMode() == 1)
    pitchFilter_->setPlaybackRate(static_cast<float>(std::exp2(2.0 * v - 1.0)));
  else
    pitchFilter_->setPlaybackCents((4800.0f * v - 2400.0f) * 0.5f);
}

// ---------------------------------------------------------------------------
// Voices

void AudioEngine::playSound(int32_t slot, float volume, float pitch, float length, float pan, bool effect0,
                            bool effect1) {
  if (slot < 0 || slot >= kSampleSlots) return;  // would index past the slots on the render thread
  // Voices are taken in turn, whether or not the next one still sounds, so a new note can cut off
  // an old one. With 15 voices the index goes from 14 to 15 and wraps to 0.
  currentSoundIndex_ += 1;
  if (currentSoundIndex_ >= maxTracks()) currentSoundIndex_ = 0;
  // Volume, length and pan are held within 0 to 1, while the pitch goes through as given.
  const NoteOn note{slot, clamp01(volume), pitch, clamp01(length), clamp01(pan), effect0, effect1};
  soundInstances_[currentSoundIndex_].start(note);
  noteLog_.record(framesRendered(), note);
  // The render thread learns of the note through this command. If it is not accepted, the note is
  // counted as dropped, although soundInstances_ and noteLog_ already hold it.
  if (!voiceCommands_.start(currentSoundIndex_, note)) droppedNotes_ += 1;
}

void AudioEngine::initSoundInstances() {
  for (auto& s : soundInstances_) s.reset();
  voiceCommands_.resetAll();
  // One past the last voice, so the next playSound() steps beyond the limit and wraps to voice 0.
  currentSoundIndex_ = maxTracks();
}

void AudioEngine::stopSoundInstance(int32_t voice) {
  if (voice < 0 || voice >= kVoiceChannels) return;
  // Both sides are told: the engine's own record here, and the render thread through the command
  // that follows.
  soundInstances_[voice].isRunning.store(false, std::memory_order_relaxed);
  voiceCommands_.stop(voice);
}

void AudioEngine::initMixerParameters() {
  for (auto& m : mixerParameters_) m = MixerParameterStruct{};
}

void AudioEngine::setMixerVolume(float volume, int64_t track) {
  if (track >= 0 && track < kVoiceChannels) mixerParameters_[track].volume = volume;
}

void AudioEngine::setMixerPan(float pan, int64_t track) {
  if (track >= 0 && track < kVoiceChannels) mixerParameters_[track].pan = pan;
}

// ---------------------------------------------------------------------------
// Sample slots

void AudioEngine::initAudioDatas() {
  for (int i = 0; i < kSampleSlots; ++i) {
    // Slots that exist keep their samples on a repeated call; only the waiting file names are
    // cleared.
    if (!audioDatas_[i]) audioDatas_[i] = std::make_unique<AudioData>(i);
    audioDataFilenamesToBeLoaded_[i].clear();
  }
}

AudioData* AudioEngine::audioData(int slot) const {
  // The voices call this while rendering and skip the note when they get null, so an index out of
  // range must not reach the array.
  if (slot < 0 || slot >= kSampleSlots) return nullptr;
  return audioDatas_[slot].get();
}

void AudioEngine::loadAudioData(int32_t slot, const std::string& filename, const tarvo::Value& userkit) {
  AudioData* data = audioData(slot);
  if (!data) return;
  if (!isSafePathComponent(filename)) {
    TLOG("Refused sample name \"%s\"", filename.c_str());
    return;
  }
  std::string path;
  // A user kit sample "snare" becomes the samples folder plus "/snare.caf". A value that is no
  // dictionary, or has no "ref", is looked up in the app bundle instead.
  if (userkit.isDictionary() && userkit.contains("ref")) {
    const std::string folder = UserKitFolder::samples(userkit);
    if (folder.empty()) {
      TLOG("Refused user kit ref \"%s\" or its samples folder \"%s\"", userkit.stringFor("ref").c_str(),
           userkit.stringFor(UserKitFolder::kSamplesFolderKey).c_str());
      return;
    }
    path = folder + "/" + filename + ".caf";
  } else {
    path = tarvo::AppPaths::bundlePath(filename, "caf");
  }
  // The refusals up to here leave the slot alone, so its present sample keeps playing. Once load()
  // is called the old sample is dropped, even if decoding then fails.
  if (path.empty()) return;
  if (data->isLoading()) {
    // One path waits per slot, and a newer request replaces it; onAudioDataLoaded() loads
    // whichever came last.
    audioDataFilenamesToBeLoaded_[slot] = path;
    return;
  }
  // Makes the voices skip the slot during the exchange. load() clears the flag whether it succeeds
  // or fails.
  data->setIsLoading(true);
  data->load(path);
}

void AudioEngine::unloadAudioData(int32_t slot) {
  AudioData* data = audioData(slot);
  if (!data) return;
  // Without this, a path still waiting would fill the slot again at the next kAudioDataLoaded.
  audioDataFilenamesToBeLoaded_[slot].clear();
  data->freeAudio();
  // freeAudio() drops only the buffer, so the length has to be reset separately.
  data->setLengthInFrames(0);
}

void AudioEngine::onAudioDataLoaded(int64_t slot) {
  AudioData* data = audioData(static_cast<int>(slot));
  if (!data) return;
  std::string& queued = audioDataFilenamesToBeLoaded_[slot];
  if (queued.empty()) {
    data->setIsLoading(false);
  } else {
    // queued refers to the array entry itself, so the text is copied out before the entry is
    // cleared.
    const std::string path = queued;
    queued.clear();
    data->load(path);
  }
}

float AudioEngine::getSampleTotalTimeFromTrackIndex(int32_t slot) const {
  const AudioData* data = audioData(slot);
  if (!data) return 0.0f;
  // For example, 66,150 frames give 1.5 seconds; an emptied slot gives 0.
  return static_cast<float>(data->lengthInFrames()) / 44100.0f;
}

void AudioEngine::loadMetronome() {
  // Made with the default tag of -1, outside the numbered sample slots. If the file is not found,
  // the object stays but holds no sample.
  metronomeData_ = std::make_unique<AudioData>();
  const std::string path = tarvo::AppPaths::bundlePath("metronome", "caf");
  if (!path.empty()) metronomeData_->load(path);
}

// ---------------------------------------------------------------------------
// Sends and render news

void AudioEngine::initAuxBuffers() {
  // Buffers made earlier are kept. Each must hold at least one whole render block, since the
  // voices clear and add as many frames as the block has.
  for (auto& b : auxBuffers_)
    if (!b) b = std::make_unique<tarvo::AudioBuffers>(kAuxBufferFrames);
}

void AudioEngine::pollRenderNews() {
  // The exchange reads and clears the flag in one step, so any number of reports between two polls
  // gives a single log line.
  if (sessionMissingReported_.exchange(false, std::memory_order_relaxed)) TLOG("session==nil");
  // Posts only when the meter has a new value, scaled so that -60 dB becomes 0, -30 dB becomes 0.5
  // and 0 dB becomes 1. Levels below -60 dB come out negative.
  if (vuMeterFilter_ && vuMeterFilter_->takeUpdate())
    tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateVuMeter,
                                                    vuMeterFilter_->dbVal() / 60.0f + 1.0f);
  // Retired samples and sessions are released from here, which keeps that work off the render
  // thread.
  if (audioController_) audioController_->collectGarbage();
}
