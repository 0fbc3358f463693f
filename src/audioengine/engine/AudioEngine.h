// The sound engine: owns the audio controller and its graph (a main group holding
// 30 voice channels, then 2 effect returns; an output receiver, a timing receiver
// and a level meter), the audio session, the note ring of 30 voices, the 24 sample
// slots plus the metronome, and the 2 x 4 effect send buffers. Starts, stops, tears
// down and rebuilds the graph on background changes, interruptions (device lost and
// back) and audio-system resets. Also holds the forwarders of the track mixer
// to the current Session, the background idle timer and the pitch filter (a
// varispeed on the voice group); nothing in the app starts the last two.
//
// Threads: every method runs on the main thread, except the ones marked "render
// thread" which the graph's nodes call. Fields the render thread reads are atomics.
// Collaborators built elsewhere reach the engine through the seams in this folder
// (AppShellServices, MidiInterAppServices, RecorderServices, EngineCollaborators,
// EngineRenderHooks) and through the receiver factories below. Notifications go
// through the default NotificationCenter; pollRenderNews() runs as a poll source
// of the main RunLoop.
#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audioengine/engine/AppShellServices.h"
#include "audioengine/engine/AudioData.h"
#include "audioengine/engine/EngineCollaborators.h"
#include "audioengine/engine/EngineRenderHooks.h"
#include "audioengine/engine/MidiInterAppServices.h"
#include "audioengine/engine/NoteLog.h"
#include "audioengine/engine/SoundInstanceStruct.h"
#include "audioengine/engine/VoiceCommands.h"
#include "audioengine/recording/RecorderServices.h"
#include "platform/audio/AudioBackend.h"
#include "platform/audio/AudioBuffers.h"
#include "platform/audio/AudioController.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/audio/SoundDeviceWatch.h"
#include "platform/audio/VarispeedFilter.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

class AEAudioChannel;
class AEAuxChannel;
class VUMeterFilter;
class Session;
class SessionTrack;

class AudioEngine {
 public:
  static constexpr int kVoiceChannels = 30;
  static constexpr int kSampleSlots = 24;
  static constexpr int kEffectSlots = 2;
  static constexpr int kFamilies = 4;
  static constexpr uint32_t kAuxBufferFrames = 2048;
  static_assert(VoiceCommands::kVoices == kVoiceChannels);

  static AudioEngine& instance();
  // A new engine (the assembly owns the app's).
  static std::unique_ptr<AudioEngine> make();
  // Stops and destroys the singleton; the next instance() makes a fresh one.
  static void resetForTests();
  // The app is quitting: the device stops and its render thread is joined
  // before anything that thread reads goes away; then the engine's worker queue
  // finishes, the graph, the sample slots and the controller are released and
  // the engine leaves the run loop and the notification centre. Nothing is
  // rebuilt afterwards; a second call, or destroying the engine, does nothing.
  void shutdown();

  ~AudioEngine();
  AudioEngine(const AudioEngine&) = delete;
  AudioEngine& operator=(const AudioEngine&) = delete;

  // --- wiring (before initEngine) ---
  // Makes the back end of the controller; the default opens the SDL sound
  // device, which also serves when the factory returns null.
  void setBackendFactory(std::function<std::unique_ptr<tarvo::AudioBackend>()> factory);
  void setAppShellServices(AppShellServices* s) { appShell_ = s ? s : &defaultAppShell_; }
  void setMidiInterAppServices(MidiInterAppServices* s) { iaa_ = s ? s : &defaultIaa_; }
  void setRecorderServices(RecorderServices* s) { recorders_ = s ? s : &defaultRecorders_; }
  void setCollaborators(EngineCollaborators* c) { collaborators_ = c ? c : &defaultCollaborators_; }

  // The output receiver (AEExport, the recorders) and the timing receiver
  // (AESequencer, the sequencer clock) of the graph: buildAAE asks these factories
  // for them every time it builds the graph and adds what they return (nothing
  // when unset or null); teardownAAE removes them. A factory may hand out the same
  // object each time.
  using OutputReceiverFactory = std::function<std::shared_ptr<tarvo::OutputReceiver>()>;
  using TimingReceiverFactory = std::function<std::shared_ptr<tarvo::TimingReceiver>()>;
  void setExportChannelFactory(OutputReceiverFactory f) { exportChannelFactory_ = std::move(f); }
  void setSequencerChannelFactory(TimingReceiverFactory f) { sequencerChannelFactory_ = std::move(f); }
  const std::shared_ptr<tarvo::OutputReceiver>& exportChannel() const { return exportChannel_; }
  const std::shared_ptr<tarvo::TimingReceiver>& sequencerChannel() const { return sequencerChannel_; }

  // --- effect-return seam (any time, main thread; null detaches) ---
  void setEffectReturnRenderer(EffectReturnRenderer* r) { effectReturnRenderer_.store(r); }
  EffectReturnRenderer* effectReturnRenderer() const { return effectReturnRenderer_.load(std::memory_order_acquire); }
  uint64_t renderCyclesFinished() const;

  // --- start-up and graph ---
  void initEngine();
  void initGlobalVars();
  void initWithSavedParameters();
  void initAudioController();
  void buildEngine();
  void buildAAE();
  void teardownAAE();
  void teardownEngine();
  void addVUMeterFilter();
  void removeVUMeterFilter();

  // --- running ---
  bool startEngine();
  void stopEngine();
  void checkStartStopEngine();
  void didEnterBackground();
  void willEnterForeground();
  void updateIsRunning();

  // --- background idle timer (main run loop; nothing in the app starts it) ---
  // A repeating 1 s timer; its kBackgroundIdleTicks-th tick stops it, the engine
  // and the audio session. Starting again restarts the count.
  static constexpr int64_t kBackgroundIdleTicks = 1200;
  void startBackgroundTimer();
  void stopBackgroundTimer();
  bool backgroundTimerIsRunning() const { return backgroundTimer_ != 0; }
  int64_t backgroundTimerIndex() const { return backgroundTimerIndex_; }

  // --- audio session ---
  void initAudioSession();
  bool setAudioSessionActive();
  void setAudioSessionInactive();
  void audioSessionDidChangeInterruptionType(tarvo::AudioSession::Interruption type);
  void beginInterruption();
  void endInterruption();
  void audioSessionDidChangeRoute(int reason);
  void mediaServicesWereReset();
  // Running, on a device that plays nothing (no sound output was usable).
  bool runningSilently() const;
  void initNotifications();
  tarvo::AudioSession& audioSession() { return audioSession_; }

  // --- document ---
  void setCurrentSession(std::shared_ptr<Session> session);
  const std::shared_ptr<Session>& currentSession() const { return currentSession_; }
  bool hasCurrentSession() const { return currentSessionLive_.load(std::memory_order_acquire) != nullptr; }
  void updateWithSession();
  void updateWithSessionFromUndo();
  void updateWithSessionCommon();
  // The engine object's lock, held around sessionIsLoading changes (never by the render thread).
  std::recursive_mutex& lock() { return lock_; }
  void pauseFromSession();
  void resumeFromSession();
  void pause() {}
  void resume() {}
  void notifySubStep() {}

  // Master volume, a control value 0..1: through the volume curve to the
  // output and stored in the current Session.
  void setMasterVolume(float v) { collaborators_->setMasterVolume(v); }

  // --- track mixer, forwarded to the current Session (no Session or a track
  // outside the Session's tracks: nothing) ---
  void setTrackWithVolume(int64_t track, float v);
  void setTrackWithPitch(int64_t track, float v);
  void setTrackWithLength(int64_t track, float v);
  void setTrackWithPan(int64_t track, float v);
  void setTrackWithStatus(int64_t track, int status);
  void setTrackWithChoke(int64_t track, bool on);
  void setTrackWithEffectAndOn(int64_t track, int64_t effect, bool on);
  // Toggles whether the track plays its samples reversed.
  void reverseTrack(int64_t track);

  // --- pitch filter: a varispeed on the voice group (nothing in the app switches it on) ---
  void setPitchFX(bool on);
  // v in 0..1, when the filter exists: in step-recording mode 1 the rate 2^(2v - 1)
  // (0.5..2), otherwise (4800 v - 2400) / 2 cents (-1200..1200).
  void setPitchFXVal(float v);
  tarvo::VarispeedFilter* pitchFilter() const { return pitchFilter_.get(); }

  // --- transport hooks (filled in by the transport) ---
  void playPause() { collaborators_->playPause(); }
  void play() { collaborators_->play(); }
  void playFromMidi() { collaborators_->playFromMidi(); }
  void stopFromMidi() { collaborators_->stopFromMidi(); }

  // --- state ---
  bool isRunning() const { return isRunning_.load(std::memory_order_relaxed); }
  bool sessionIsLoading() const { return sessionIsLoading_.load(std::memory_order_relaxed); }
  bool isMuted() const { return isMuted_.load(std::memory_order_relaxed); }
  bool isPaused() const { return isPaused_; }
  bool appIsInBackground() const { return appIsInBackground_; }
  bool wasPlaying() const { return wasPlaying_; }
  bool interruptedOnPlayback() const { return interruptedOnPlayback_; }
  bool isBusy() const;
  void mute(bool m) { isMuted_.store(m, std::memory_order_relaxed); }
  int64_t buffersize() const { return buffersize_.load(std::memory_order_relaxed); }
  void setBuffersize(int64_t n) { buffersize_.store(n, std::memory_order_relaxed); }  // render thread
  int32_t maxTracks() const { return maxTracks_.load(std::memory_order_relaxed); }
  int32_t maxEffects() const { return maxEffects_; }
  tarvo::AudioController* audioController() { return audioController_.get(); }
  // Concurrent worker queue of the engine (master-volume fades, engine-record saves); null before initEngine.
  tarvo::DispatchQueue* queue() const { return queue_.get(); }
  // The main group of the graph (its volume is the master volume); null while torn down.
  tarvo::ChannelGroup* mainGroup() const { return mainGroup_.get(); }
  // The voice group (the 30 voices); null while torn down.
  tarvo::ChannelGroup* audioChannelsGroup() const { return audioChannelsGroup_.get(); }
  // The offline back end when the controller uses one (tests, export render), else null.
  tarvo::OfflineAudioBackend* offlineBackend();
  const std::string& lastStartError() const { return lastStartError_; }

  // --- voices ---
  // The note calls pick the voice (the rotation over maxTracks) and queue the
  // note for the render thread, which starts the voice at the beginning of its
  // next cycle; a note that finds the queue full is dropped. Main thread.
  void playSound(int32_t slot, float volume, float pitch, float length, float pan, bool effect0, bool effect1);
  void initSoundInstances();
  void stopSoundInstance(int32_t voice);
  int32_t currentSoundIndex() const { return currentSoundIndex_; }
  // Voice `voice` as the note calls left it (main thread): the note it was last
  // given, `isRunning` while neither stopped nor reset. The end of a note is
  // known only to the render side: see playingVoice().
  SoundInstanceStruct& soundInstance(int voice) { return soundInstances_[voice]; }
  // Voice `voice` as the render thread plays it. Only the render thread writes
  // it; read it from elsewhere only while no cycle is rendering.
  SoundInstanceStruct& playingVoice(int voice) { return playingVoices_[voice]; }
  // Notes dropped because the queue to the render thread was full.
  uint64_t droppedNotes() const { return droppedNotes_; }
  // Every note call, with the rendered frame it starts at, while switched on.
  NoteLog& noteLog() { return noteLog_; }
  // Frames of the blocks the voices have begun to render (render thread writes).
  uint64_t framesRendered() const { return framesRendered_.load(std::memory_order_acquire); }
  void initMixerParameters();
  void setMixerVolume(float volume, int64_t track);
  void setMixerPan(float pan, int64_t track);
  const MixerParameterStruct& mixerParameters(int track) const { return mixerParameters_[track]; }

  // --- sample slots ---
  void initAudioDatas();
  void loadAudioData(int32_t slot, const std::string& filename, const tarvo::Value& userkit);
  void onAudioDataLoaded(int64_t slot);
  // Empties the slot, a load queued for it included.
  void unloadAudioData(int32_t slot);
  float getSampleTotalTimeFromTrackIndex(int32_t slot) const;
  void loadMetronome();
  AudioData* audioData(int slot) const;  // render thread too; null outside 0..23
  AudioData* metronomeData() const { return metronomeData_.get(); }
  const std::string& audioDataFilenameToBeLoaded(int slot) const { return audioDataFilenamesToBeLoaded_[slot]; }

  // --- effect sends ---
  void initAuxBuffers();
  // Render thread: send buffer of effect slot `effect` (0..1) and shape family (0..3).
  tarvo::AudioBuffers& auxBuffer(int effect, int family) { return *auxBuffers_[effect * kFamilies + family]; }

  // --- level meter ---
  float dbVal() const;

  // Main thread, from the run loop: posts the level meter, logs what the render
  // thread reported, frees replaced buffers no render cycle can read any more.
  void pollRenderNews();

  // --- render thread (voice callback helpers) ---
  bool sequencerIsPlayingRT() const { return collaborators_->sequencerIsPlaying(); }
  double framesOffsetRT() const { return iaa_->framesOffset(); }
  uint64_t syncFramesOffsetRT() const { return iaa_->syncFramesOffset(); }
  void reportSessionMissingRT() { sessionMissingReported_.store(true, std::memory_order_relaxed); }
  // Starts, stops and resets the voices as the note calls asked; once per cycle,
  // before any voice renders.
  // Counts the block's frames too.
  void startQueuedVoicesRT(uint32_t frames) {
    voiceCommands_.apply(playingVoices_);
    framesRendered_.fetch_add(frames, std::memory_order_release);
  }

 private:
  // Only instance() makes the engine: its nodes reach it through the singleton.
  AudioEngine();
  void rebuild();
  void backgroundTimerTick();
  // The current Session's track `track`, or null.
  SessionTrack* sessionTrack(int64_t track) const;
  static std::unique_ptr<tarvo::AudioBackend> defaultBackend();
  void reopenDevice();
  void watchForSoundDevice();
  void stopDeviceWatch();
  static constexpr double kDeviceWatchInterval = 5.0;
  // The factory's back end, or the default one when there is no factory or it gives none.
  std::unique_ptr<tarvo::AudioBackend> makeBackend();

  // Collaborators.
  AppShellServices defaultAppShell_;
  MidiInterAppServices defaultIaa_;
  RecorderServices defaultRecorders_;
  EngineCollaborators defaultCollaborators_;
  AppShellServices* appShell_ = &defaultAppShell_;
  MidiInterAppServices* iaa_ = &defaultIaa_;
  RecorderServices* recorders_ = &defaultRecorders_;
  EngineCollaborators* collaborators_ = &defaultCollaborators_;
  std::function<std::unique_ptr<tarvo::AudioBackend>()> backendFactory_;

  std::atomic<EffectReturnRenderer*> effectReturnRenderer_{nullptr};
  OutputReceiverFactory exportChannelFactory_;
  TimingReceiverFactory sequencerChannelFactory_;

  std::unique_ptr<tarvo::DispatchQueue> queue_;

  // Audio library.
  std::unique_ptr<tarvo::AudioController> audioController_;
  tarvo::AudioSession audioSession_;
  std::vector<tarvo::AudioSession::ObserverId> sessionObservers_;  // removed by teardownEngine
  tarvo::AudioSession::ObserverId mediaResetObserver_ = 0;
  tarvo::ObserverToken audioDataLoadedToken_;
  tarvo::RunLoop::ObserverId pollSource_ = 0;
  std::shared_ptr<tarvo::ChannelGroup> mainGroup_, audioChannelsGroup_, auxEffectsGroup_;
  std::vector<std::shared_ptr<AEAudioChannel>> audioChannels_;
  std::vector<std::shared_ptr<AEAuxChannel>> auxChannels_;
  std::shared_ptr<tarvo::OutputReceiver> exportChannel_;
  std::shared_ptr<tarvo::TimingReceiver> sequencerChannel_;
  std::shared_ptr<VUMeterFilter> vuMeterFilter_;
  std::shared_ptr<tarvo::VarispeedFilter> pitchFilter_;
  tarvo::RunLoop::TimerId backgroundTimer_ = 0;
  std::unique_ptr<tarvo::SoundDeviceWatch> deviceWatch_;
  tarvo::RunLoop::TimerId deviceWatchTimer_ = 0;
  int64_t backgroundTimerIndex_ = 0;
  std::string lastStartError_;

  // State.
  std::atomic<int32_t> maxTracks_{30};
  int32_t maxEffects_ = 2;
  std::atomic<int64_t> buffersize_{1024};
  std::atomic<bool> isRunning_{false};
  std::atomic<bool> sessionIsLoading_{true};
  std::atomic<bool> isMuted_{false};
  bool isPaused_ = false;
  bool appIsInBackground_ = false;
  bool wasPlaying_ = false;
  bool interruptedOnPlayback_ = false;
  bool isImporting_ = false;
  bool engineInitialised_ = false;
  std::shared_ptr<Session> currentSession_;
  std::atomic<Session*> currentSessionLive_{nullptr};
  std::atomic<bool> sessionMissingReported_{false};
  float lastDbVal_ = 0;
  std::recursive_mutex lock_;

  // Voices.
  std::array<SoundInstanceStruct, kVoiceChannels> soundInstances_;  // main thread
  std::array<SoundInstanceStruct, kVoiceChannels> playingVoices_;   // written by the render thread
  VoiceCommands voiceCommands_;
  uint64_t droppedNotes_ = 0;
  NoteLog noteLog_;
  std::atomic<uint64_t> framesRendered_{0};
  int32_t currentSoundIndex_ = 0;
  std::array<MixerParameterStruct, kVoiceChannels> mixerParameters_;

  // Slots and sends.
  std::array<std::unique_ptr<AudioData>, kSampleSlots> audioDatas_;
  std::array<std::string, kSampleSlots> audioDataFilenamesToBeLoaded_;
  std::unique_ptr<AudioData> metronomeData_;
  std::array<std::unique_ptr<tarvo::AudioBuffers>, kEffectSlots * kFamilies> auxBuffers_;
};
