// The step sequencer: tempo and swing, the play modes (pattern or song, loop,
// pattern sync), the current pattern, song entry, step and edited row, the
// pattern, song-list and length changes waiting for the next step boundary,
// and the frame counters that the sequencer clock (AESequencer) advances once
// per audio buffer on the render thread. Step data lives in the current
// Session; the sequencer keeps a pointer to it, taken by updateWithSession.
//
// Fields the clock reads or writes are relaxed atomics: the main thread edits
// them while the render thread runs, one whole word at a time. A tempo change
// goes through the tempo gate (TempoChangeGate), which the render thread only
// ever tries, without a lock or a system call.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "audioengine/sequencer/SequencerTiming.h"
#include "audioengine/sequencer/TempoChangeGate.h"

class Session;
class AESequencer;

class Sequencer {
 public:
  static constexpr int64_t kPatternCount = 45;
  static constexpr int64_t kSongLength = 1024;
  static constexpr int64_t kRowCount = 40;
  static constexpr int kMaxEffects = 2;

  struct ExtendedAutomation {
    bool trackPadding = false;
    bool dryWetting = false;
  };

  // What the sequencer needs from its surroundings: whether the export renderer
  // is busy (binding is skipped then) and the host clock. Defaults: the export
  // recorder's isBusy, CLOCK_MONOTONIC nanoseconds.
  struct Environment {
    std::function<bool()> exportIsBusy;
    std::function<uint64_t()> hostTime;
  };

  static Sequencer& instance();
  // A fresh sequencer in the `init` state (tests).
  static void resetForTests();

  Sequencer();

  void setEnvironment(Environment env);

  // Binding
  void commonInit();
  // Binds to the session manager's current Session.
  void updateWithSession();
  // Binds to the given Session (the manager's current one in the app).
  void updateWithSession(std::shared_ptr<Session> session);
  void resetIndexes();
  // Main thread. The clock takes the Session from its host instead.
  Session* currentSession() const { return currentSession_.get(); }

  // Transport
  void play();
  void stop();
  void stopAndResetSong();
  void pause();
  void resume();

  // Tempo and swing
  void setBpm(float x);
  float bpm() const { return bpm_.load(std::memory_order_relaxed); }
  void increaseBpm();
  void decreaseBpm();
  void setBpmUnitVal(float u);
  float getBpmUnitVal() const;
  void update();
  void setSwing(float x);
  float getSwing() const;
  float swing() const { return swing_.load(std::memory_order_relaxed); }
  uint64_t timePerStep() const { return timePerStep_.load(std::memory_order_relaxed); }
  float timePerStepInSec() const { return timePerStepInSec_.load(std::memory_order_relaxed); }
  uint64_t timePerSub() const { return timePerSub_.load(std::memory_order_relaxed); }
  float timePerSubInSec() const { return timePerSubInSec_.load(std::memory_order_relaxed); }
  void setTimePerStep(uint64_t v) { timePerStep_.store(v, std::memory_order_relaxed); }
  void setTimePerStepInSec(float v) { timePerStepInSec_.store(v, std::memory_order_relaxed); }
  void setTimePerSub(uint64_t v) { timePerSub_.store(v, std::memory_order_relaxed); }
  void setTimePerSubInSec(float v) { timePerSubInSec_.store(v, std::memory_order_relaxed); }
  int64_t framesPerStep() const { return framesPerStep_.load(std::memory_order_relaxed); }
  int64_t framesPerSub() const { return framesPerSub_.load(std::memory_order_relaxed); }
  uint64_t timeBase() const { return timeBase_.load(std::memory_order_relaxed); }

  // Modes
  void setSongModeOn();
  void setPatternModeOn();
  bool isSongMode() const;
  bool isPatternMode() const;
  void toggleLoopMode();
  void setLoopModeOn();
  void setLoopModeOff();
  bool loopModeIsOn() const { return loopMode() == 1; }
  bool loopModeIsOff() const { return loopMode() == 0; }
  void setPatternSyncOn() { patternSync_.store(1, std::memory_order_relaxed); }
  void setPatternSyncOff() { patternSync_.store(0, std::memory_order_relaxed); }
  bool patternSyncIsOn() const { return patternSync() != 0; }
  void toggleSongMode();

  // Pattern selection and switching
  void selectPatternFromPopup(int64_t p);
  void selectNextPattern();
  void selectPreviousPattern();
  void selectPatternFromSongSimpleTap(int64_t i);
  void selectPatternFromSongDoubleTap(int64_t i);
  void selectPatternRightNow(int64_t p);
  void updateCurrentPatternIndexNow(int64_t p);
  void incrementedPatternSwitchStepIndex();
  void cancelAllSwitching();
  int64_t getPatternIndexAtSongIndex(int64_t i) const;
  int64_t getPatternIndexAtCurrentSongIndex() const;
  void clearSong();

  // Pattern length and signature
  int64_t getCurrentPatternStepCount() const;
  int64_t getSongCurrentPatternStepCount() const;
  void setCurrentPatternStepCount(int64_t n);
  void setCurrentPatternToNSteps(int64_t n);
  void setCurrentPatternTo16Steps();
  void setCurrentPatternTo32Steps();
  int64_t getCurrentPatternSignatureStepTime() const;
  int64_t getCurrentPatternSignatureTimeUnit() const;
  void setCurrentPatternSignatureStepTime(int64_t v);
  void setCurrentPatternSignatureTimeUnit(int64_t v);

  // Steps of the current pattern
  void selectStep(int64_t s, int64_t r);
  void selectStep(int64_t s, int64_t r, float accent);
  void selectStep(int64_t s);
  void selectStepWithAccent(int64_t s, float accent);
  void unselectStep(int64_t s, int64_t r);
  void unselectStep(int64_t s);
  bool getStepEvent(int64_t s, int64_t r) const;
  float getStepAccent(int64_t s, int64_t r) const;
  bool getStepEvent(int64_t s) const;
  float getStepAccent(int64_t s) const;
  bool currentPatternIsEmpty() const;
  bool patternIsEmpty(int64_t p) const;
  bool trackHasStep(int64_t r) const;
  void updateCurrentStepIndex(int64_t a);

  // Pitch ribbon, step recording and effect automation flags
  void setRibbonOn();
  void setRibbonOff();
  void setRibbonVal(float v);
  float ribbonVal() const { return ribbonVal_.load(std::memory_order_relaxed); }
  bool ribbonIsOn() const { return ribbonIsOn_.load(std::memory_order_relaxed); }
  void setRibbonIsOn(bool v) { ribbonIsOn_.store(v, std::memory_order_relaxed); }
  void startStepsRecording();
  void stopStepsRecording();
  void toggleStepsRecordingMode();
  void prepareTracksForStepsRecording();
  void startFXTouching(int64_t slot);
  void stopFXTouching(int64_t slot);
  void startFXDryWetting(int64_t slot);
  void stopFXDryWetting(int64_t slot);
  void doSequencerAutomation() {}
  ExtendedAutomation fxAutomation(int64_t slot) const;

  // Plain accessors: the setters write the field and nothing else.
#define TARVO_SEQ_FIELD(type, name, Name)           \
  type name() const {                               \
    return name##_.load(std::memory_order_relaxed); \
  }                                                 \
  void set##Name(type v) {                          \
    name##_.store(v, std::memory_order_relaxed);    \
  }
  TARVO_SEQ_FIELD(bool, countdownIsRunning, CountdownIsRunning)
  TARVO_SEQ_FIELD(int64_t, currentPatternIndex, CurrentPatternIndex)
  TARVO_SEQ_FIELD(int64_t, currentTrackIndex, CurrentTrackIndex)
  TARVO_SEQ_FIELD(int64_t, currentSongIndex, CurrentSongIndex)
  TARVO_SEQ_FIELD(int64_t, currentSubIndex, CurrentSubIndex)
  TARVO_SEQ_FIELD(int64_t, currentStepIndex, CurrentStepIndex)
  TARVO_SEQ_FIELD(int64_t, nextStepFrameIndex, NextStepFrameIndex)
  TARVO_SEQ_FIELD(int64_t, nextSubFrameIndex, NextSubFrameIndex)
  TARVO_SEQ_FIELD(int64_t, recordMode, RecordMode)
  TARVO_SEQ_FIELD(int64_t, timelineSwitching, TimelineSwitching)
  TARVO_SEQ_FIELD(int64_t, songMode, SongMode)
  TARVO_SEQ_FIELD(int64_t, loopMode, LoopMode)
  TARVO_SEQ_FIELD(bool, randomizerVolumeIsOn, RandomizerVolumeIsOn)
  TARVO_SEQ_FIELD(bool, randomizerPitchIsOn, RandomizerPitchIsOn)
  TARVO_SEQ_FIELD(bool, randomizerLengthIsOn, RandomizerLengthIsOn)
  TARVO_SEQ_FIELD(bool, randomizerPanIsOn, RandomizerPanIsOn)
  TARVO_SEQ_FIELD(bool, randomizerSongMode, RandomizerSongMode)
  TARVO_SEQ_FIELD(float, randomizerLevel, RandomizerLevel)
  TARVO_SEQ_FIELD(bool, isPlaying, IsPlaying)
  TARVO_SEQ_FIELD(bool, isStarting, IsStarting)
  TARVO_SEQ_FIELD(bool, isUpdating, IsUpdating)
  TARVO_SEQ_FIELD(bool, isStepsRecording, IsStepsRecording)
  TARVO_SEQ_FIELD(bool, effectAutomationIsRecording, EffectAutomationIsRecording)
  TARVO_SEQ_FIELD(int64_t, nextPatternIndex, NextPatternIndex)
  TARVO_SEQ_FIELD(int64_t, nextSongIndex, NextSongIndex)
  TARVO_SEQ_FIELD(bool, patternSwitching, PatternSwitching)
  TARVO_SEQ_FIELD(bool, patternSwitchingTo16Steps, PatternSwitchingTo16Steps)
  TARVO_SEQ_FIELD(bool, patternSwitchingTo32Steps, PatternSwitchingTo32Steps)
  TARVO_SEQ_FIELD(int64_t, patternSync, PatternSync)
  TARVO_SEQ_FIELD(int64_t, patternSwitchStepIndex, PatternSwitchStepIndex)
#undef TARVO_SEQ_FIELD

  // Counters of the running clock (read by tests and the recorder).
  int64_t readFramesCount() const {
    return readFramesCount_.load(std::memory_order_relaxed);
  }
  int64_t readStepsCount() const {
    return readStepsCount_.load(std::memory_order_relaxed);
  }
  int64_t readFramesCountByStep() const {
    return readFramesCountByStep_.load(std::memory_order_relaxed);
  }
  int64_t framesPerStepUpdating() const {
    return framesPerStepUpdating_.load(std::memory_order_relaxed);
  }

  // Held by whoever changes the tempo while the change rescales the counters
  // and derives the step lengths; the render thread only tries it.
  TempoChangeGate& tempoGate() {
    return tempoGate_;
  }

  static int64_t clampPattern(int64_t p) {
    return p < 0 ? 0 : (p > kPatternCount - 1 ? kPatternCount - 1 : p);
  }
  static int64_t clampSong(int64_t i) {
    return i < 0 ? 0 : (i > kSongLength - 1 ? kSongLength - 1 : i);
  }

 private:
  friend class AESequencer;

  void post(const char* name) const;
  uint64_t hostTimeNow() const;
  // Applies a tempo's derived timing (inside the tempo gate).
  void applyTiming(float bpm);

  Environment env_;
  std::shared_ptr<Session> currentSession_;
  TempoChangeGate tempoGate_;

  std::atomic<float> bpm_{120.0f};
  std::atomic<uint64_t> timeBase_{0};
  std::atomic<int64_t> currentPatternIndex_{0};
  std::atomic<int64_t> currentTrackIndex_{0};
  std::atomic<int64_t> currentSongIndex_{0};
  std::atomic<int64_t> currentStepIndex_{0};
  std::atomic<int64_t> currentSubIndex_{0};
  std::atomic<int64_t> nextStepFrameIndex_{0};
  std::atomic<int64_t> nextSubFrameIndex_{0};
  std::atomic<int64_t> readFramesCountByStep_{0};
  std::atomic<int64_t> readFramesCount_{0};
  std::atomic<int64_t> readStepsCount_{0};
  std::atomic<int64_t> readSubsCount_{0};
  std::atomic<int64_t> framesPerStepUpdating_{0};
  std::atomic<uint64_t> timePerStep_{0};
  std::atomic<float> timePerStepInSec_{0};
  std::atomic<uint64_t> timePerSub_{0};
  std::atomic<float> timePerSubInSec_{0};
  std::atomic<int64_t> framesPerStep_{0};
  std::atomic<int64_t> framesPerSub_{0};
  std::atomic<int64_t> recordMode_{0};
  std::atomic<float> swing_{0};
  std::atomic<float> randomizerLevel_{1.0f};
  std::atomic<bool> randomizerVolumeIsOn_{true};
  std::atomic<bool> randomizerPitchIsOn_{true};
  std::atomic<bool> randomizerLengthIsOn_{true};
  std::atomic<bool> randomizerPanIsOn_{true};
  std::atomic<bool> randomizerSongMode_{false};
  std::array<bool, 30> randomizerTracks_{};
  std::atomic<bool> isPlaying_{false};
  std::atomic<bool> isUpdating_{false};
  std::atomic<bool> isStarting_{false};
  std::atomic<bool> isStepsRecording_{false};
  std::atomic<bool> effectAutomationIsRecording_{false};
  std::atomic<bool> countdownIsRunning_{false};
  std::atomic<int64_t> nextPatternIndex_{0};
  std::atomic<int64_t> nextSongIndex_{0};
  std::atomic<int64_t> patternSync_{0};
  std::atomic<bool> patternSwitching_{false};
  std::atomic<int64_t> patternSwitchStepIndex_{0};
  std::atomic<bool> patternSwitchingTo16Steps_{false};
  std::atomic<bool> patternSwitchingTo32Steps_{false};
  std::atomic<int64_t> songMode_{0};
  std::atomic<int64_t> loopMode_{1};
  std::atomic<int64_t> timelineSwitching_{0};
  std::array<ExtendedAutomation, kMaxEffects> fxAutomation_{};
  std::atomic<bool> ribbonIsOn_{false};
  std::atomic<float> ribbonVal_{0.5f};
};
