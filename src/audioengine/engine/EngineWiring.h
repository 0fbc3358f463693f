// Wires the sequencer, its clock, the transport, the master volume, the engine
// record, the recorders and the effect returns into the sound engine: it is the engine's
// collaborator object, the clock's view of the engine, the master volume's
// output, the recorders' service and the Session's host. attach() before
// AudioEngine::initEngine(); the engine then adds the clock and the output
// receiver to every graph it builds, and the main run loop drains their news.
// The engine must outlive the wiring (stop it before destroying the wiring), and
// the session manager and the recorders, taken when the wiring is made, too.
#pragma once

#include <memory>

#include "audioengine/engine/EffectReturns.h"
#include "audioengine/engine/EngineCollaborators.h"
#include "audioengine/engine/EngineRecordStore.h"
#include "audioengine/engine/MasterVolume.h"
#include "audioengine/engine/MasterVolumeHost.h"
#include "audioengine/interapp/InterAppEngineAdapter.h"
#include "audioengine/midi/MidiSyncState.h"
#include "audioengine/recording/AEExport.h"
#include "audioengine/recording/ExportRenderHost.h"
#include "audioengine/recording/OfflinePass.h"
#include "audioengine/recording/RecorderServices.h"
#include "audioengine/sequencer/AESequencer.h"
#include "audioengine/sequencer/SequencerClockHost.h"
#include "audioengine/sequencer/Transport.h"
#include "audioengine/sequencer/TransportHost.h"
#include "audioengine/session/SessionEffectSlots.h"
#include "audioengine/session/SessionHost.h"
#include "platform/foundation/RunLoop.h"

class AudioEngine;
class ExportRecController;
class IAAController;
class LiveRecController;
class Sequencer;
class SessionManager;

class EngineWiring : public EngineCollaborators,
                     public SequencerClockHost,
                     public MasterVolumeHost,
                     public RecorderServices,
                     public ExportRenderHost,
                     public SessionHost {
 public:
  // `transportHost` (not owned) reaches the MIDI, inter-app, effect and
  // interface collaborators; null uses idle defaults.
  EngineWiring(AudioEngine& engine, Sequencer& sequencer, TransportHost* transportHost = nullptr);
  ~EngineWiring() override;
  EngineWiring(const EngineWiring&) = delete;
  EngineWiring& operator=(const EngineWiring&) = delete;

  // Loads the engine record and connects everything to the engine.
  void attach();
  void detach();

  Transport& transport() { return transport_; }
  MasterVolume& masterVolume() { return masterVolume_; }
  EngineRecordStore& record() { return record_; }
  AESequencer& clock() { return *clock_; }
  AEExport& exportChannel() { return *export_; }

  // EngineCollaborators
  bool sequencerIsPlaying() const override;
  void playPause() override { transport_.playPause(); }
  void play() override { transport_.play(); }
  void playFromMidi() override { transport_.playFromMidi(); }
  void stopFromMidi() override { transport_.stopFromMidi(); }
  int64_t sequencerRecordMode() const override;
  void sessionManagerInitEngine() override;
  std::shared_ptr<Session> sessionManagerCurrentSession(
      const std::shared_ptr<Session>& engineSession) override;
  void applySessionMasterVolume() override;
  void setMasterVolume(float v) override;
  bool backgroundModeOn() const override;
  void effectControllerBuildEngine() override;
  void effectControllerTeardownEngine() override;

  // SequencerClockHost (render thread)
  bool isRunning() const override;
  void setBufferSize(int64_t frames) override;
  void silenceOutput(uint32_t frames) override;
  Session* currentSession() const override;
  bool exportIsRendering() const override;
  // Counts render cycles for the session manager's deferred release of
  // replaced Sessions.
  void clockTickFinished() override;
  // The MIDI controller's playback state and step notes (MidiSyncState).
  int32_t midiStatus() const override { return midi_.status.load(std::memory_order_relaxed); }
  void setMidiStatus(int32_t s) override { midi_.status.store(s, std::memory_order_relaxed); }
  bool midiSendsNotes() const override { return midi_.sendsNotes.load(std::memory_order_relaxed); }
  bool midiSendsClocks() const override { return midi_.sendsClocks.load(std::memory_order_relaxed); }
  bool midiReceivesClocks() const override { return midi_.receivesClocks.load(std::memory_order_relaxed); }
  uint64_t midiSyncTimeBase() const override { return midi_.syncTimeBase.load(std::memory_order_relaxed); }
  void setMidiSyncTimeBase(uint64_t t) override { midi_.syncTimeBase.store(t, std::memory_order_relaxed); }
  void setMidiSyncTimeBaseIsNegative(bool n) override { midi_.syncTimeBaseIsNegative.store(n); }
  void setMidiSyncFramesOffset(uint64_t f) override {
    midi_.syncFramesOffset.store(f, std::memory_order_relaxed);
  }
  int64_t midiSentNotesLatency() const override {
    return midi_.sentNotesLatency.load(std::memory_order_relaxed);
  }
  void midiSendTrackNote(int track, uint64_t hostTime, float bpm) override {
    midi_.stepNotes.pushRT(track, hostTime, bpm);
  }

  // The inter-app controller's fields (render thread).
  int64_t iaaStatus() const override;
  void setIaaStatus(int64_t status) override;
  double iaaFramesOffset() const override;
  void setIaaFramesOffset(double frames) override;
  bool iaaHostTempo(double* tempo) override;

  // MasterVolumeHost
  void setMainGroupVolume(float gain) override;
  float sessionMasterVolume() const override;
  void setSessionMasterVolume(float v) override;
  void markRecordForSaving() override { record_.doSaveSession(); }
  void performAfterDelay(double seconds, std::function<void()> fn) override;

  // RecorderServices
  bool exportIsBusy() const override;

  // ExportRenderHost
  Sequencer& sequencer() override { return sequencer_; }
  void stopMidi() override;
  void setMidiLatency(bool on) override;
  bool metronomeIsOn() const override { return transport_.metronomeIsOn(); }
  void setMetronome(bool on) override;
  void resetEffects() override;
  void playCommon() override { transport_.playCommon(); }
  std::shared_ptr<Session> session() const override;
  // The stage steps on the pass's rendered audio meanwhile (OfflineStageClock).
  bool beginOfflinePass() override;
  void endOfflinePass() override;

  // SessionHost
  int sequencerPatternSync() const override;
  int sequencerCurrentPatternIndex() const override;
  int sequencerCurrentSongIndex() const override;
  void setSequencerCurrentTrackIndex(int row) override;
  void setSequencerCurrentSongIndex(int index) override;
  void setSequencerCurrentPatternIndex(int index) override;
  void sequencerStopAndResetSong() override;
  void engineSetMixerVolume(float value, int track) override;
  void engineSetMixerPan(float value, int track) override;
  void engineSetPitchFXVal(float v) override;
  void enginePauseFromSession() override;
  void engineResumeFromSession() override;
  void enginePause() override;
  void engineResume() override;
  void engineSetCurrentSession(std::shared_ptr<Session> session) override;
  void updateEnginePartsWithSession() override;
  bool applicationIsInBackground() const override;

 private:
  // Tells the session manager whether a render thread may hold a Session.
  void syncRenderRunning();

  AudioEngine& engine_;
  Sequencer& sequencer_;
  // Taken once, on the main thread, when the wiring is made: the render hooks
  // reach these without going through a singleton.
  SessionManager& sessions_;
  ExportRecController& exportRecorder_;
  LiveRecController& liveRecorder_;
  TransportHost defaultTransportHost_;
  MidiSyncState& midi_ = MidiSyncState::shared();
  Transport transport_;
  MasterVolume masterVolume_;
  EngineRecordStore record_;
  std::shared_ptr<AESequencer> clock_;
  std::shared_ptr<AEExport> export_;
  SessionEffectSlots effectSlots_;
  EffectReturns effectReturns_;
  tarvo::RunLoop::ObserverId pollSource_ = 0;
  bool attached_ = false;
  OfflinePass offlinePass_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  // Inter-app audio: the controller, and the engine as it sees it.
  IAAController& iaa_;
  InterAppEngineAdapter interApp_;
};
