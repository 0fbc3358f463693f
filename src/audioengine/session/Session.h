// Session: the sequencer, mixer and effect document of one song: tempo, swing,
// master volume, play modes, 45 step patterns of 40 rows x 32 steps, a time
// signature and a name per pattern, a song list of up to 1024 entries, four
// mixer tracks and two effect slots. Stored inside song files as a keyed
// archive whose "patterns", "signatures" and "song" values are the raw bytes
// of the fixed records (SessionStructs.h).
//
// Threads: edited on the main thread. The sequencer clock reads step counts,
// the song list and songCount on the render thread (and writes a step count
// when it completes a deferred 16/32-step change); the effect returns read the
// effect slots. Those values are accessed through atomics (std::atomic_ref on
// the raw records), never under a lock.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "audioengine/session/SessionEffect.h"
#include "audioengine/session/SessionStructs.h"
#include "audioengine/session/SessionTrack.h"
#include "platform/foundation/Archivable.h"

class Session : public tarvo::Archivable {
 public:
  static constexpr int kTrackCount = 4;
  static constexpr int kMaxEffects = 2;  // the engine's effect slot count
  static constexpr float kVersion = 3.1f;
  static constexpr float kMaxMasterVolume = 1.2f;

  explicit Session(const std::string& name);  // initWithName:
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // copyWithZone: a new Session with this one's values (tracks, pattern names and
  // song repeats keep a new document's values).
  std::shared_ptr<Session> copy() const;

  void commonInit() { initTrackAndEffectPointers(); }
  void initTrackAndEffectPointers();
  void rename(const std::string& name) { name_ = name; }
  const std::string& name() const { return name_; }
  void setName(const std::string& name) { name_ = name; }
  void savePlayFrame(long frame) { savedPlayFrame_ = frame; }
  void setMasterVolume(float v);
  float getMasterVolume() const { return masterVolume_.load(std::memory_order_relaxed); }

  // Keyed coding. The first three keys take the sequencer's live state.
  // Decoding always decodes and repairs what the render thread relies on:
  // tempo 10..300 (NaN 120), swing 0..0.3, master volume 0..1.2, pattern and
  // song indexes, song count, step counts 1..32; short or oversized blobs are
  // laid over a new document's contents.
  std::string className() const override { return "Session"; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override;
  bool initWithCoder(tarvo::KeyedUnarchiver& coder) override;
  // Registers Session, SessionTrack and SessionEffect with the archive registry (once).
  static void registerArchiveClasses();
  // The keyed archive whose root object is this Session.
  std::vector<uint8_t> archivedData() const;
  bool archiveToFile(const std::string& path) const;
  // A Session from a keyed archive, or nullptr (error says why).
  static std::shared_ptr<Session> unarchive(const uint8_t* bytes, size_t size, std::string* error = nullptr);
  static std::shared_ptr<Session> unarchive(const std::vector<uint8_t>& bytes, std::string* error = nullptr) {
    return unarchive(bytes.data(), bytes.size(), error);
  }
  static std::shared_ptr<Session> unarchiveFile(const std::string& path, std::string* error = nullptr);

  // Plain fields.
  static constexpr float kMinBpm = 10.0f;
  static constexpr float kMaxBpm = 300.0f;
  static constexpr float kMaxSwing = 0.3f;
  float bpm() const { return bpm_.load(std::memory_order_relaxed); }
  void setBpm(float v) { bpm_.store(v, std::memory_order_relaxed); }
  float swing() const { return swing_.load(std::memory_order_relaxed); }
  void setSwing(float v) { swing_.store(v, std::memory_order_relaxed); }
  float version() const { return version_; }
  void setVersion(float v) { version_ = v; }
  long savedPlayFrame() const { return savedPlayFrame_; }
  void setSavedPlayFrame(long v) { savedPlayFrame_ = v; }
  int loopMode() const { return loopMode_.load(std::memory_order_relaxed); }
  void setLoopMode(int v) { loopMode_.store(v, std::memory_order_relaxed); }
  int songMode() const { return songMode_.load(std::memory_order_relaxed); }
  void setSongMode(int v) { songMode_.store(v, std::memory_order_relaxed); }
  bool isLocked() const { return isLocked_; }
  void setIsLocked(bool v) { isLocked_ = v; }
  bool metronomeIsOn() const { return metronomeIsOn_; }
  void setMetronomeIsOn(bool v) { metronomeIsOn_ = v; }
  int patternSync() const { return patternSync_.load(std::memory_order_relaxed); }
  void setPatternSync(int v) { patternSync_.store(v, std::memory_order_relaxed); }
  bool pitchFXIsOn() const { return pitchFXIsOn_; }
  void setPitchFXIsOn(bool v) { pitchFXIsOn_ = v; }
  int archivedSongIndex() const { return archivedSongIndex_; }
  void setArchivedSongIndex(int v) { archivedSongIndex_ = v; }
  int archivedPatternIndex() const { return archivedPatternIndex_; }
  void setArchivedPatternIndex(int v) { archivedPatternIndex_ = v; }

  // Steps and patterns (s step, p pattern, r row).
  bool getStepEvent(int s, int p, int r) const;
  float getStepAccent(int s, int p, int r) const;
  void setStepEvent(int s, int p, int r, bool event, float accent);
  void clearStepsWithPattern(int p, int r);
  void clearPattern(int p);
  void initPattern(int p);
  void initPatterns();
  void copyPatternFrom(int from, int to);
  void copyPage1to2WithPattern(int p);
  bool patternSteps17To32AreEmpty(int p) const;
  bool page2isEmpty(int p) const;
  bool patternHasSteps(int p, int r) const;
  bool patternIsEmpty(int p) const;
  void setPatternStepCount(int p, int n);
  void setPatternPageCount(int p, int n);
  int getPatternStepCount(int p) const;  // render-thread safe
  int getPatternSignatureStepTime(int p) const;
  int getCurrentSignatureTimeUnit(int p) const;
  void setSignatureStepTime(int n, int p);
  void setSignatureTimeUnit(int n, int p);

  // Pattern names.
  void renamePattern(int p, const std::string& name);
  std::string getPatternName(int p) const;
  const std::vector<std::string>& patternNames() const { return patternNames_; }

  // Song list (render-thread safe reads).
  int getSongCount() const { return songCount_.load(std::memory_order_relaxed); }
  int getSongPatternIndexAtIndex(int i) const;
  void addSongPattern(int p);
  void addSongPattern(int p, int i);  // addSongPattern:atIndex:
  void removeSongPatternAtIndex(int i);
  void initSong();

  // Tracks.
  void selectTrack(int row);
  SessionTrack& getTrack(int t);
  const SessionTrack& getTrack(int t) const;
  void setTrackWithVolume(int t, float v);
  void setTrackWithPitch(int t, float v);
  void setTrackWithLength(int t, float v);
  void setTrackWithPan(int t, float v);
  void setTrackWithStatus(int t, int status);
  void setTrackWithChoke(long t, bool on);
  void setTrackWithEffectAndOn(long t, long slot, bool on);
  float getTrackVolume(int t) const { return getTrack(t).volume(); }
  float getTrackPan(int t) const { return getTrack(t).pan(); }
  float getTrackPitch(int t) const { return getTrack(t).pitch(); }
  float getTrackLength(int t) const { return getTrack(t).length(); }
  int getTrackStatus(int t) const { return getTrack(t).status(); }
  float getTrackMixerVolume(int t) const { return getTrackVolume(t); }
  float getTrackMixerPan(int t) const { return getTrackPan(t); }
  float getTrackMixerPitch(int t) const { return getTrackPitch(t); }
  float getTrackMixerLength(int t) const { return getTrackLength(t); }
  int getTrackMixerStatus(int t) const { return getTrackStatus(t); }
  void resetMixer();
  void soloTrack(int t);
  void muteTrack(int t);
  void setPitchFXVal(float v);
  void setPitchFXFlag(bool on);
  void setPitchFXOn();
  void setPitchFXOff();
  void initSessionTracks();
  const std::vector<std::shared_ptr<SessionTrack>>& sessionTracks() const { return sessionTracks_; }

  // Effect slots.
  SessionEffect* effect(int e) const;  // nullptr outside 0..kMaxEffects-1
  const std::vector<std::shared_ptr<SessionEffect>>& sessionEffects() const { return sessionEffects_; }
  void setEffectWithFilter(int e, int type);
  void setEffectOn(int e, bool on);
  void setEffectParamX(int e, float v);
  void setEffectParamY(int e, float v);
  void setEffectDryWet(int e, float v);
  void setEffectHold(int e, bool on);
  void setEffectToPOST(int e);
  void setEffectToPRE(int e);
  void setEffectToMASTER(int e);
  void setEffectToAUX(int e);
  void setEffectPulse(long e, bool on);
  void setEffectPulsePeriod(long e, long period);
  void setEffectTouched(long e, bool on);
  void setEffectIsLoading(int e, bool on);
  void setEffectSendMode(long e, long mode);
  void setEffectTouchMode(long e, long mode);
  int getEffectFX(int e) const;
  bool getEffectOn(int e) const;
  bool getEffectHold(int e) const;
  float getEffectParamX(int e) const;
  float getEffectParamY(int e) const;
  float getEffectDryWet(int e) const;
  bool effectIsPOST(int e) const;
  bool effectIsAUX(int e) const;
  bool effectIsPRE(int e) const;
  bool effectIsMASTER(int e) const;
  bool getEffectIsLoading(long e) const;
  void initSessionEffects();
  void addSessionEffect(int i);

  // Kept for callers; they do nothing.
  void resetTracksPlay(int) {}
  void clearSong() {}
  void initSubRecording() {}
  void initSubRecordingWithPitchFX() {}
  void recordSubPatternWithEffectXY(long) {}
  void recordSubPatternWithEffectDryWet(long) {}
  void recordSubPatternWithPitchFX(float) {}
  void setTrackAutomatedVolumeWithPattern(long, long, long, float) {}
  void setTrackAutomatedPitchWithPattern(long, long, long, float) {}
  void setTrackAutomatedLengthWithPattern(long, long, long, float) {}
  void setTrackAutomatedPanWithPattern(long, long, long, float) {}
  float getTrackAutomatedVolumeWithPattern(long, long, long) const { return 0; }
  float getTrackAutomatedPitchWithPattern(long, long, long) const { return 0; }
  float getTrackAutomatedLengthWithPattern(long, long, long) const { return 0; }
  float getTrackAutomatedPanWithPattern(long, long, long) const { return 0; }
  bool volumeAutomationIsOnWithPattern(long, long) const { return false; }
  bool pitchAutomationIsOnWithPattern(long, long) const { return false; }
  bool lengthAutomationIsOnWithPattern(long, long) const { return false; }
  bool panAutomationIsOnWithPattern(long, long) const { return false; }
  void clearAutomatedVolumeWithPattern(long, long) {}
  void clearAutomatedPitchWithPattern(long, long) {}
  void clearAutomatedLengthWithPattern(long, long) {}
  void clearAutomatedPanWithPattern(long, long) {}

  // The raw records, as stored ("patterns", "signatures", "song" blobs).
  std::vector<uint8_t> patternsBytes() const;
  std::vector<uint8_t> signaturesBytes() const;
  std::vector<uint8_t> songBytes() const;
  const PatternStruct& pattern(int p) const { return patterns_[p]; }

 private:
  struct Undecoded {};
  explicit Session(Undecoded);  // empty shell filled by the decoder

  void copyPatternsBytes(uint8_t* out) const;
  void initSignatures();
  void initPatternNames();
  void initSongEntries();
  static bool validPattern(int p) { return p >= 0 && p < kSessionPatternCount; }
  static bool validRow(int r) { return r >= 0 && r < kSessionRowCount; }
  static bool validStep(int s) { return s >= 0 && s < kSessionStepCount; }
  int32_t loadStepCount(int p) const;
  void storeStepCount(int p, int32_t n);
  int32_t loadSongPattern(int i) const;
  void storeSongPattern(int i, int32_t p);

  std::atomic<float> bpm_{120.0f};
  std::atomic<float> swing_{0.0f};
  std::string name_;
  std::atomic<int32_t> songMode_{0};
  bool isLocked_ = false;
  std::atomic<int32_t> patternSync_{0};
  std::atomic<float> masterVolume_{0.8f};
  bool metronomeIsOn_ = false;
  int archivedPatternIndex_ = 0;
  float version_ = kVersion;
  bool pitchFXIsOn_ = false;
  long savedPlayFrame_ = 0;
  std::vector<std::shared_ptr<SessionEffect>> sessionEffects_;
  std::vector<std::shared_ptr<SessionTrack>> sessionTracks_;
  std::vector<std::string> patternNames_;
  int archivedSongIndex_ = 0;
  std::atomic<int32_t> songCount_{1};
  std::atomic<int32_t> loopMode_{1};
  std::array<SessionEffect*, kMaxEffects> effects_{};
  std::array<SessionTrack*, kTrackCount> tracks_{};
  SongStruct song_[kSessionSongLength];
  PatternStruct patterns_[kSessionPatternCount];
  SignatureStruct signatures_[kSessionPatternCount];
  std::mutex editLock_;  // held by the song-list removal
};
