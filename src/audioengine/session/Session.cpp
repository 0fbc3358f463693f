// Session: document contents, index-checked step/pattern/song accessors, the
// track solo/mute machine across the four tracks, and the effect-slot accessors.
#include "audioengine/session/Session.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include "audioengine/session/SessionHost.h"
#include "platform/foundation/ArchiveRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"

namespace {
// Gives atomic access to a plain field, so the records can keep a flat layout that is archived as
// raw bytes. The const_cast serves atomic_ref, and the field is just read. Relaxed order protects
// the single value and says nothing about neighbouring fields.
template <class T>
T loadRelaxed(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_relaxed);
}
// Counterpart of loadRelaxed. T is deduced from both arguments, so the value must have exactly the
// field's type, hence the casts and int32_t{1} at the call sites.
template <class T>
void storeRelaxed(T& field, T v) {
  std::atomic_ref<T>(field).store(v, std::memory_order_relaxed);
}
}  // namespace

// Builds a usable document: empty patterns, default names and a song of one entry. The song count
// must be 0 before addSongPattern(0), because that call appends at the count and raises it to 1.
// The pointers come last, once the track and effect lists exist.
Session::Session(const std::string& name) : name_(name) {
  initSessionTracks();
  initSessionEffects();
  initPatterns();
  initSignatures();
  initPatternNames();
  initSongEntries();
  archivedSongIndex_ = 0;
  setLoopMode(1);
  songCount_.store(0, std::memory_order_relaxed);
  addSongPattern(0);
  initTrackAndEffectPointers();
}

// Bare object for the archive registry. Tracks, effects and the pointers to them are set up in
// initWithCoder, so nothing that reaches them may run before it.
Session::Session(Undecoded) {
  std::memset(song_, 0, sizeof(song_));
  std::memset(patterns_, 0, sizeof(patterns_));
  std::memset(signatures_, 0, sizeof(signatures_));
}

// Starts from a normally constructed Session, so the copy owns its own tracks, with the mixer at
// its reset values, and its own effects.
std::shared_ptr<Session> Session::copy() const {
  auto c = std::make_shared<Session>(name_);
  c->version_ = version_;
  c->setBpm(bpm());
  c->setSwing(swing());
  c->isLocked_ = isLocked_;
  c->setSongMode(songMode());
  c->archivedPatternIndex_ = archivedPatternIndex_;
  c->setPatternSync(patternSync());
  c->name_ = name_;
  c->setMasterVolume(getMasterVolume());
  c->pitchFXIsOn_ = pitchFXIsOn_;
  c->archivedSongIndex_ = archivedSongIndex_;
  // Replaces the count of 1 left by the constructor's addSongPattern(0).
  c->songCount_.store(getSongCount(), std::memory_order_relaxed);
  c->setLoopMode(loopMode());
  c->savedPlayFrame_ = savedPlayFrame_;
  for (int e = 0; e < kMaxEffects; ++e) effects_[e]->copyPropertiesToSessionEffect(*c->effects_[e]);
  for (int p = 0; p < kSessionPatternCount; ++p) {
    // Rows from kSessionInitialisedRows on are not copied and keep what initPattern gave them: no
    // events and accent 0.
    for (int r = 0; r < kSessionInitialisedRows; ++r) c->patterns_[p].tracks[r] = patterns_[p].tracks[r];
    c->patterns_[p].pageCount = patterns_[p].pageCount;
    c->storeStepCount(p, loadStepCount(p));
    c->signatures_[p] = signatures_[p];
  }
  for (int i = 0; i < kSessionSongLength; ++i) c->storeSongPattern(i, loadSongPattern(i));
  return c;
}

// Refreshes the non-owning pointers that the accessors use. It must run after either list is
// rebuilt, or they would point at released objects. Both lists need at least kTrackCount and
// kMaxEffects entries, since at() throws otherwise.
void Session::initTrackAndEffectPointers() {
  for (int t = 0; t < kTrackCount; ++t) tracks_[t] = sessionTracks_.at(t).get();
  for (int e = 0; e < kMaxEffects; ++e) effects_[e] = sessionEffects_.at(e).get();
}

void Session::setMasterVolume(float v) {
  if (!(v >= 0)) v = 0;  // NaN too
  masterVolume_.store(std::min(v, kMaxMasterVolume), std::memory_order_relaxed);
}

// ---- records

int32_t Session::loadStepCount(int p) const {
  return loadRelaxed(patterns_[p].stepCount);
}
void Session::storeStepCount(int p, int32_t n) {
  storeRelaxed(patterns_[p].stepCount, n);
}
int32_t Session::loadSongPattern(int i) const {
  return loadRelaxed(song_[i].patternIndex);
}
void Session::storeSongPattern(int i, int32_t p) {
  storeRelaxed(song_[i].patternIndex, p);
}

void Session::initPattern(int p) {
  if (!validPattern(p)) return;
  PatternStruct& pat = patterns_[p];
  for (int r = 0; r < kSessionRowCount; ++r) {
    const float accent = r < kSessionInitialisedRows ? 1.0f : 0.0f;
    for (auto& step : pat.tracks[r].steps) {
      // Clearing the whole struct also zeroes any padding, which would otherwise reach the
      // archive, since patterns are saved as raw bytes.
      std::memset(&step, 0, sizeof(step));
      step.accent = accent;
    }
  }
  pat.pageCount = 0;
  // A new pattern plays its first page of 16 steps; setStepEvent extends it on a write to the
  // second page.
  storeStepCount(p, 16);
}

void Session::initPatterns() {
  for (int p = 0; p < kSessionPatternCount; ++p) initPattern(p);
}

void Session::initSignatures() {
  for (auto& s : signatures_) s = SignatureStruct{4, 4};
}

void Session::initPatternNames() {
  patternNames_.clear();
  for (int p = 0; p < kSessionPatternCount; ++p) patternNames_.push_back(std::to_string(p + 1));
}

void Session::initSongEntries() {
  for (int i = 0; i < kSessionSongLength; ++i) {
    storeRelaxed(song_[i].repeat, int32_t{1});
    storeSongPattern(i, 0);
  }
}

// ---- steps and patterns

bool Session::getStepEvent(int s, int p, int r) const {
  // Each index is checked before the records are touched. A bad one reads as no event, and a write
  // with one is ignored.
  if (!validStep(s) || !validRow(r) || !validPattern(p)) return false;
  return loadRelaxed(patterns_[p].tracks[r].steps[s].event) != 0;
}

float Session::getStepAccent(int s, int p, int r) const {
  if (!validStep(s) || !validRow(r) || !validPattern(p)) return 0.0f;
  return loadRelaxed(patterns_[p].tracks[r].steps[s].accent);
}

void Session::setStepEvent(int s, int p, int r, bool event, float accent) {
  if (!validStep(s) || !validRow(r) || !validPattern(p)) return;
  StepStruct& step = patterns_[p].tracks[r].steps[s];
  storeRelaxed(step.event, static_cast<uint8_t>(event ? 1 : 0));
  storeRelaxed(step.accent, accent);
  // Touching the second page extends a 16-step pattern: writing step 20 makes it 32 steps long,
  // even when the event is false. Any other length, such as 12, was set on purpose and stays.
  if (s >= 16 && loadStepCount(p) == 16) storeStepCount(p, 32);
}

void Session::clearStepsWithPattern(int p, int r) {
  if (!validRow(r) || !validPattern(p)) return;
  // Only the events go; accents and the step count remain, whereas clearPattern also puts the
  // accents back to 1.
  for (auto& step : patterns_[p].tracks[r].steps) storeRelaxed(step.event, uint8_t{0});
}

void Session::clearPattern(int p) {
  if (!validPattern(p)) return;
  for (auto& row : patterns_[p].tracks)
    for (auto& step : row.steps) {
      storeRelaxed(step.event, uint8_t{0});
      storeRelaxed(step.accent, 1.0f);
    }
}

void Session::copyPatternFrom(int from, int to) {
  if (!validPattern(from) || !validPattern(to) || from == to) return;
  for (int r = 0; r < kSessionRowCount; ++r)
    for (int s = 0; s < kSessionStepCount; ++s) {
      // Each field is copied through the atomic helpers, so a concurrent reader gets whole values,
      // though it may meet a pattern that is only partly copied.
      const StepStruct& src = patterns_[from].tracks[r].steps[s];
      StepStruct& dst = patterns_[to].tracks[r].steps[s];
      storeRelaxed(dst.event, loadRelaxed(src.event));
      storeRelaxed(dst.accent, loadRelaxed(src.accent));
    }
  // Length and signature travel with the steps; the target keeps its own name.
  patterns_[to].pageCount = patterns_[from].pageCount;
  storeStepCount(to, loadStepCount(from));
  signatures_[to] = signatures_[from];
}

void Session::copyPage1to2WithPattern(int p) {
  if (!validPattern(p)) return;
  // Step 0 goes to 16 and step 15 to 31. The step count is left alone, so a 16-step pattern will
  // not play the copy until its count is raised.
  for (auto& row : patterns_[p].tracks)
    for (int s = 0; s < 16; ++s) {
      storeRelaxed(row.steps[s + 16].event, loadRelaxed(row.steps[s].event));
      storeRelaxed(row.steps[s + 16].accent, loadRelaxed(row.steps[s].accent));
    }
}

bool Session::patternSteps17To32AreEmpty(int p) const {
  // An invalid pattern answers false here but true in page2isEmpty. This method also looks at all
  // rows, while that one stops after row 23.
  if (!validPattern(p)) return false;
  for (int r = 0; r < kSessionRowCount; ++r)
    for (int s = 16; s < kSessionStepCount; ++s)
      if (getStepEvent(s, p, r)) return false;
  return true;
}

bool Session::page2isEmpty(int p) const {
  if (!validPattern(p)) return true;
  for (int r = 0; r < 24; ++r)
    for (int s = 16; s < kSessionStepCount; ++s)
      if (getStepEvent(s, p, r)) return false;
  return true;
}

bool Session::patternHasSteps(int p, int r) const {
  if (!validPattern(p) || !validRow(r)) return false;
  for (int s = 0; s < kSessionStepCount; ++s)
    if (getStepEvent(s, p, r)) return true;
  return false;
}

bool Session::patternIsEmpty(int p) const {
  // An invalid pattern counts as not empty. Events in rows from 24 on are not looked at, so they
  // do not make a pattern count as filled.
  if (!validPattern(p)) return false;
  for (int r = 0; r < 24; ++r)
    if (patternHasSteps(p, r)) return false;
  return true;
}

void Session::setPatternStepCount(int p, int n) {
  // The count is stored as given; getPatternStepCount brings it into range when it is read.
  if (validPattern(p)) storeStepCount(p, n);
}

void Session::setPatternPageCount(int p, int n) {
  if (validPattern(p)) patterns_[p].pageCount = n;
}

int Session::getPatternStepCount(int p) const {
  // Readers get a playable length whatever is stored: pattern -1 reads pattern 0, a count of 0
  // reads as 1, and one above kSessionStepCount reads as that limit.
  p = std::clamp(p, 0, kSessionPatternCount - 1);
  return std::clamp<int32_t>(loadStepCount(p), 1, kSessionStepCount);
}

int Session::getPatternSignatureStepTime(int p) const {
  // 0 stands for an invalid pattern, so check it before dividing by the result.
  return validPattern(p) ? signatures_[p].stepTime : 0;
}
int Session::getCurrentSignatureTimeUnit(int p) const {
  return validPattern(p) ? signatures_[p].timeUnit : 0;
}
void Session::setSignatureStepTime(int n, int p) {
  if (validPattern(p)) signatures_[p].stepTime = n;
}
void Session::setSignatureTimeUnit(int n, int p) {
  if (validPattern(p)) signatures_[p].timeUnit = n;
}

// ---- pattern names

void Session::renamePattern(int p, const std::string& name) {
  if (validPattern(p) && p < static_cast<int>(patternNames_.size())) patternNames_[p] = name;
}

std::string Session::getPatternName(int p) const {
  p = std::clamp(p, 0, kSessionPatternCount - 1);
  // Default names count from one, so pattern 0 is called "1".
  if (p < static_cast<int>(patternNames_.size())) return patternNames_[p];
  return std::to_string(p + 1);
}

// ---- song list

int Session::getSongPatternIndexAtIndex(int i) const {
  // Entries past the used part read as pattern 0, which is also a real pattern. Compare with
  // getSongCount to tell the two apart.
  if (i < 0 || i >= getSongCount() || i >= kSessionSongLength) return 0;
  return loadSongPattern(i);
}

// Appends an entry, or does nothing when the list is full. The pattern index is not range-checked
// here.
void Session::addSongPattern(int p) {
  const int count = getSongCount();
  if (count < 0 || count > kSessionSongLength - 1) return;
  storeSongPattern(count, p);
  // The entry is written before the count is raised with release order, so a reader that acquires
  // the new count also sees the entry.
  songCount_.store(count + 1, std::memory_order_release);
}

void Session::addSongPattern(int p, int i) {
  const int count = getSongCount();
  if (i < 0 || i > kSessionSongLength - 1 || count >= kSessionSongLength) return;
  // An index past the used entries appends: the list has no gaps.
  i = std::min(i, count);
  // Works from the end down so that each entry is read before it is overwritten. Inserting X at 1
  // in A B C moves C to 3 and B to 2, then stores X. Only the pattern indexes move; the repeat
  // fields stay where they are.
  for (int k = count; k > i; --k) storeSongPattern(k, loadSongPattern(k - 1));
  storeSongPattern(i, p);
  songCount_.store(count + 1, std::memory_order_release);
  if (auto* host = SessionHost::current()) {
    const int current = host->sequencerCurrentSongIndex();
    // An insertion at or before the current entry pushes it back by one, so the sequencer's index
    // follows: inserting at 1 while entry 2 is current makes it 3.
    if (i <= current) {
      int moved = current + 1;
      if (current < -1) moved = 0;
      if (current >= kSessionSongLength - 1) moved = kSessionSongLength - 1;
      host->setSequencerCurrentSongIndex(moved);
    }
  }
}

void Session::removeSongPatternAtIndex(int i) {
  const int count = getSongCount();
  if (i < 0 || i >= count) return;
  std::lock_guard<std::mutex> lock(editLock_);
  SessionHost* host = SessionHost::current();
  // The engine stays paused while the list shifts and the sequencer's indexes are corrected. The
  // resume at the end must be reached, so add no early return in between.
  if (host) host->enginePauseFromSession();
  // Closes the gap from the front. Removing entry 1 of four copies 2 to 1 and 3 to 2, clears slot
  // 3 to pattern 0 and leaves a count of 3.
  for (int k = i; k < count - 1; ++k) storeSongPattern(k, loadSongPattern(k + 1));
  storeSongPattern(count - 1, 0);
  songCount_.store(count - 1, std::memory_order_release);
  if (host) {
    int k = host->sequencerCurrentSongIndex();
    // Removing an entry ahead of the current one shifts it down: removing 1 while 3 is current
    // gives 2. When the current entry itself goes, k is unchanged and now names its successor.
    if (i < k) {
      k = k < 1 ? 0 : std::min(k - 1, kSessionSongLength - 1);
      host->setSequencerCurrentSongIndex(k);
    }
    if (k < getSongCount()) {
      // The entry the sequencer plays after the edit (k already follows the shift).
      host->setSequencerCurrentPatternIndex(
          std::clamp(loadSongPattern(std::max(k, 0)), 0, kSessionPatternCount - 1));
    } else {
      // Reached when the index lies past the shortened list, for example when entry 2 of three was
      // current and has been removed. The song returns to its first entry, and with loop mode 0
      // playback also stops.
      host->setSequencerCurrentSongIndex(0);
      if (loopMode() == 0) host->sequencerStopAndResetSong();
    }
    host->engineResumeFromSession();
  }
}

// Leaves the song with no used entries at all, unlike a new Session, which has one.
void Session::initSong() {
  initSongEntries();
  songCount_.store(0, std::memory_order_release);
}

// ---- tracks

void Session::initSessionTracks() {
  sessionTracks_.clear();
  for (int t = 0; t < kTrackCount; ++t) sessionTracks_.push_back(std::make_shared<SessionTrack>(t));
  sessionTracks_[0]->setIsSelected(true);
  // The pointers must be set before resetMixer, which reaches the tracks through them.
  for (int t = 0; t < kTrackCount; ++t) tracks_[t] = sessionTracks_[t].get();
  resetMixer();
}

void Session::selectTrack(int row) {
  // The selection is kept by the sequencer: without a host this does nothing, and the tracks' own
  // selected flags are not changed here.
  if (auto* host = SessionHost::current()) host->setSequencerCurrentTrackIndex(row);
}

SessionTrack& Session::getTrack(int t) {
  // A bad index falls back to track 0 so that the reference is valid. The setTrackWith methods
  // ignore a bad index instead.
  return *tracks_[(t >= 0 && t < kTrackCount) ? t : 0];
}
const SessionTrack& Session::getTrack(int t) const {
  return *tracks_[(t >= 0 && t < kTrackCount) ? t : 0];
}

void Session::setTrackWithVolume(int t, float v) {
  if (t >= 0 && t < kTrackCount) tracks_[t]->setVolume(v);
}
void Session::setTrackWithPitch(int t, float v) {
  if (t >= 0 && t < kTrackCount) tracks_[t]->setPitch(v);
}
void Session::setTrackWithLength(int t, float v) {
  if (t >= 0 && t < kTrackCount) tracks_[t]->setLength(v);
}
void Session::setTrackWithPan(int t, float v) {
  if (t >= 0 && t < kTrackCount) tracks_[t]->setPan(v);
}
void Session::setTrackWithStatus(int t, int status) {
  if (t >= 0 && t < kTrackCount) tracks_[t]->setStatus(status);
}
void Session::setTrackWithChoke(long t, bool on) {
  if (t >= 0 && t < kTrackCount) tracks_[t]->setHasChokeOn(on);
}
void Session::setTrackWithEffectAndOn(long t, long slot, bool on) {
  if (t >= 0 && t < kTrackCount) tracks_[t]->setEffect(slot, on);
}

// Puts volume, pan, pitch, length, status and direction back to their starting values. Choke,
// effect routing and the pitch effect are not set here.
void Session::resetMixer() {
  for (SessionTrack* t : tracks_) {
    t->setVolume(0.666f);
    t->setPan(0.5f);
    t->setPitch(0.5f);
    t->setLength(1.0f);
    t->setStatus(SessionTrack::kNormalStatus);
    t->setIsReversed(false);
  }
}

// Toggles solo on one track, then settles the others in a second pass, because their state depends
// on whether any solo is left. From four normal tracks, soloing 1 solo-mutes 0, 2 and 3; soloing 1
// again leaves no solo, and all four go backToPreviousStatus.
void Session::soloTrack(int t) {
  if (t < 0 || t >= kTrackCount) return;
  if (tracks_[t]->status() == SessionTrack::kSoloStatus)
    tracks_[t]->soloMute();
  else
    tracks_[t]->solo();
  const bool anySolo = std::any_of(tracks_.begin(), tracks_.end(),
                                   [](SessionTrack* k) { return k->status() == SessionTrack::kSoloStatus; });
  for (SessionTrack* k : tracks_) {
    // Several tracks may be soloed at once: those keep their status, and the rest are solo-muted.
    if (!anySolo)
      k->backToPreviousStatus();
    else if (k->status() != SessionTrack::kSoloStatus)
      k->soloMute();
  }
  for (int k = 0; k < kTrackCount; ++k) setTrackWithStatus(k, tracks_[k]->status());
}

void Session::muteTrack(int t) {
  if (t < 0 || t >= kTrackCount) return;
  // Unlike solo, this changes the one track and leaves the others' mute state alone.
  tracks_[t]->mute();
  for (int k = 0; k < kTrackCount; ++k) setTrackWithStatus(k, tracks_[k]->status());
}

void Session::setPitchFXVal(float v) {
  // The value is stored on the tracks even without a host; the engine is told only when there is
  // one.
  for (SessionTrack* t : tracks_) t->setPitchFXVal(v);
  if (auto* host = SessionHost::current()) host->engineSetPitchFXVal(v);
}

void Session::setPitchFXFlag(bool on) {
  // A direct call passes the flag to the tracks even if it is unchanged, while setPitchFXOn and
  // setPitchFXOff skip that case.
  pitchFXIsOn_ = on;
  for (SessionTrack* t : tracks_) t->setPitchFXFlag(on);
}

void Session::setPitchFXOn() {
  if (!pitchFXIsOn_) setPitchFXFlag(true);
}

void Session::setPitchFXOff() {
  if (pitchFXIsOn_) setPitchFXFlag(false);
}

// ---- effect slots

SessionEffect* Session::effect(int e) const {
  // Single bounds check for the effect accessors: on null the setters do nothing and the getters
  // return a fixed fallback.
  return (e >= 0 && e < kMaxEffects) ? effects_[e] : nullptr;
}

void Session::setEffectWithFilter(int e, int type) {
  if (auto* x = effect(e)) x->setFilterIndex(type);
}
void Session::setEffectOn(int e, bool on) {
  if (auto* x = effect(e)) x->setIsOn(on);
}
void Session::setEffectParamX(int e, float v) {
  if (auto* x = effect(e)) x->setParamX(v);
}
void Session::setEffectParamY(int e, float v) {
  if (auto* x = effect(e)) x->setParamY(v);
}
void Session::setEffectDryWet(int e, float v) {
  if (auto* x = effect(e)) x->setDryWet(v);
}
void Session::setEffectHold(int e, bool on) {
  if (auto* x = effect(e)) x->setHold(on);
}
void Session::setEffectToPOST(int e) {
  if (auto* x = effect(e)) {
    // PRE and POST are separate flags that must stay opposite, so both are written on each change.
    // MASTER and AUX below follow the same rule.
    x->setIsPOST(true);
    x->setIsPRE(false);
  }
}
void Session::setEffectToPRE(int e) {
  if (auto* x = effect(e)) {
    x->setIsPOST(false);
    x->setIsPRE(true);
  }
}
void Session::setEffectToMASTER(int e) {
  if (auto* x = effect(e)) {
    x->setIsMASTER(true);
    x->setIsAUX(false);
  }
}
void Session::setEffectToAUX(int e) {
  if (auto* x = effect(e)) {
    x->setIsMASTER(false);
    x->setIsAUX(true);
  }
}
void Session::setEffectPulse(long e, bool on) {
  if (auto* x = effect(static_cast<int>(e))) x->setHasPulse(on);
}
void Session::setEffectPulsePeriod(long e, long period) {
  if (auto* x = effect(static_cast<int>(e))) x->setPulsePeriod(period);
}
void Session::setEffectTouched(long e, bool on) {
  if (auto* x = effect(static_cast<int>(e))) x->setTouched(on);
}
void Session::setEffectIsLoading(int e, bool on) {
  if (auto* x = effect(e)) x->setIsLoading(on);
}
void Session::setEffectSendMode(long e, long mode) {
  if (auto* x = effect(static_cast<int>(e))) x->setSendMode(mode);
}
void Session::setEffectTouchMode(long e, long mode) {
  if (auto* x = effect(static_cast<int>(e))) x->setTouchMode(mode);
}

int Session::getEffectFX(int e) const {
  auto* x = effect(e);
  // -1 marks an invalid slot, since 0 could be taken for a filter index.
  return x ? static_cast<int>(x->filterIndex()) : -1;
}
bool Session::getEffectOn(int e) const {
  auto* x = effect(e);
  return x && x->isOn();
}
bool Session::getEffectHold(int e) const {
  auto* x = effect(e);
  return x && x->hold();
}
float Session::getEffectParamX(int e) const {
  auto* x = effect(e);
  return x ? x->paramX() : 0.5f;
}
float Session::getEffectParamY(int e) const {
  auto* x = effect(e);
  return x ? x->paramY() : 0.5f;
}
float Session::getEffectDryWet(int e) const {
  auto* x = effect(e);
  return x ? x->dryWet() : 0.0f;
}
bool Session::effectIsPOST(int e) const {
  auto* x = effect(e);
  // An invalid slot reads as POST and AUX, and as neither PRE nor MASTER, so the paired flags stay
  // consistent.
  return x ? x->isPOST() : true;
}
bool Session::effectIsAUX(int e) const {
  auto* x = effect(e);
  return x ? x->isAUX() : true;
}
bool Session::effectIsPRE(int e) const {
  auto* x = effect(e);
  return x && x->isPRE();
}
bool Session::effectIsMASTER(int e) const {
  auto* x = effect(e);
  return x && x->isMASTER();
}
bool Session::getEffectIsLoading(long e) const {
  auto* x = effect(static_cast<int>(e));
  return x && x->isLoading();
}

// Rebuilds the list but not the effects_ pointers; initTrackAndEffectPointers must follow.
void Session::initSessionEffects() {
  sessionEffects_.clear();
  for (int e = 0; e < kMaxEffects; ++e) sessionEffects_.push_back(std::make_shared<SessionEffect>(e));
}

void Session::addSessionEffect(int i) {
  // Appends at the end of the list; i becomes the effect's own index and does not choose its
  // position.
  if (i >= 0 && i < kMaxEffects) sessionEffects_.push_back(std::make_shared<SessionEffect>(i));
}

// ---- raw records

void Session::copyPatternsBytes(uint8_t* out) const {
  // Rows are written only on the main thread; the step counts, which the render
  // thread may write, are read atomically.
  for (int p = 0; p < kSessionPatternCount; ++p) {
    uint8_t* dst = out + p * sizeof(PatternStruct);
    // Copies everything ahead of stepCount, then the count separately. A field added after
    // stepCount would not be copied, so stepCount has to remain the last one.
    std::memcpy(dst, &patterns_[p], offsetof(PatternStruct, stepCount));
    const int32_t count = loadStepCount(p);
    std::memcpy(dst + offsetof(PatternStruct, stepCount), &count, sizeof(count));
  }
}

// The bytes are the in-memory layout of the records, so changing the struct's fields or array
// sizes changes the archive format.
std::vector<uint8_t> Session::patternsBytes() const {
  std::vector<uint8_t> out(sizeof(patterns_));
  copyPatternsBytes(out.data());
  return out;
}

std::vector<uint8_t> Session::signaturesBytes() const {
  std::vector<uint8_t> out(sizeof(signatures_));
  std::memcpy(out.data(), signatures_, sizeof(signatures_));
  return out;
}

std::vector<uint8_t> Session::songBytes() const {
  std::vector<uint8_t> out(sizeof(song_));
  for (int i = 0; i < kSessionSongLength; ++i) {
    // Builds each entry from atomic reads instead of copying the array, which another thread may
    // be using.
    SongStruct e{loadRelaxed(song_[i].repeat), loadSongPattern(i)};
    std::memcpy(out.data() + i * sizeof(SongStruct), &e, sizeof(e));
  }
  return out;
}

// ---- keyed coding

void Session::registerArchiveClasses() {
  static std::once_flag once;
  // Runs once per process, however many threads save or load. The registered names identify the
  // classes in archives, so renaming one would stop existing archives from matching.
  std::call_once(once, [] {
    tarvo::ArchiveRegistry::registerClass("Session",
                                          [] { return std::shared_ptr<Session>(new Session(Undecoded{})); });
    tarvo::ArchiveRegistry::registerClass<SessionTrack>("SessionTrack");
    tarvo::ArchiveRegistry::registerClass<SessionEffect>("SessionEffect");
  });
}

void Session::encodeWithCoder(tarvo::KeyedArchiver& c) const {
  // With a host, pattern sync and the two positions come from the live sequencer; the Session's
  // own fields serve only when there is none.
  SessionHost* host = SessionHost::current();
  c.encodeInt("patternSync", host ? host->sequencerPatternSync() : patternSync());
  c.encodeInt("archivedPatternIndex", host ? host->sequencerCurrentPatternIndex() : archivedPatternIndex_);
  c.encodeInt("archivedSongIndex", host ? host->sequencerCurrentSongIndex() : archivedSongIndex_);
  c.encodeFloat("bpm", bpm());
  c.encodeFloat("swing", swing());
  c.encodeFloat("version", version_);
  c.encodeInt("songMode", songMode());
  c.encodeInt("loopMode", loopMode());
  c.encodeInt64("savedPlayFrame", savedPlayFrame_);
  c.encodeFloat("masterVolume", getMasterVolume());
  c.encodeString("name", name_);
  c.encodeBool("metronomeIsOn", metronomeIsOn_);
  c.encodeBool("isLocked", isLocked_);
  tarvo::Value tracks = tarvo::Value::array();
  for (const auto& t : sessionTracks_) tracks.append(tarvo::Value::ObjectRef(t));
  c.encodeValue("sessionTracks", tracks);
  tarvo::Value effects = tarvo::Value::array();
  for (const auto& e : sessionEffects_) effects.append(tarvo::Value::ObjectRef(e));
  c.encodeValue("sessionEffects", effects);
  // One scratch buffer per encoding thread: a fresh half-megabyte buffer per save
  // costs more in page faults than the copy itself.
  static thread_local std::vector<uint8_t> scratch(sizeof(patterns_));
  copyPatternsBytes(scratch.data());
  c.encodeBytes("patterns", scratch);
  c.encodeBytes("signatures", signaturesBytes());
  tarvo::Value names = tarvo::Value::array();
  for (const auto& n : patternNames_) names.append(n);
  c.encodeValue("patternNames", names);
  c.encodeBytes("song", songBytes());
  c.encodeInt("songCount", getSongCount());
}

namespace {
float clampedOr(float v, float lo, float hi, float fallback) {
  // NaN has to be caught first, because std::clamp would pass it through unchanged.
  if (std::isnan(v)) return fallback;
  return std::clamp(v, lo, hi);
}
int clampedIndex(int64_t v, int hi) {
  // The limit is applied in 64 bits before narrowing, so 5,000,000,000 gives hi instead of
  // wrapping to some unrelated index; -3 gives 0.
  return v < 0 ? 0 : static_cast<int>(std::min<int64_t>(v, hi));
}
}  // namespace

// Restores a bare or used Session from an archive. Missing keys get defaults, and a damaged value
// is replaced or limited rather than failing the load, so the result is true on each path.
bool Session::initWithCoder(tarvo::KeyedUnarchiver& c) {
  name_ = c.decodeString("name", "UNTITLED SONG");
  isLocked_ = c.decodeBool("isLocked", false);
  savedPlayFrame_ = static_cast<long>(c.decodeInt64("savedPlayFrame", 0));
  // A stored 500 loads as kMaxBpm, while NaN loads as 120.
  setBpm(clampedOr(c.decodeFloat("bpm", 120.0f), kMinBpm, kMaxBpm, 120.0f));
  setSongMode(c.decodeInt("songMode", 0));
  setLoopMode(c.decodeInt("loopMode", 1));
  setSwing(clampedOr(c.decodeFloat("swing", 0.0f), 0.0f, kMaxSwing, 0.0f));
  masterVolume_.store(clampedOr(c.decodeFloat("masterVolume", 1.0f), 0.0f, kMaxMasterVolume, 1.0f));
  metronomeIsOn_ = c.decodeBool("metronomeIsOn", false);

  // Tracks are not read back: a loaded Session starts with a new mixer.
  initSessionTracks();

  sessionEffects_.clear();
  if (c.containsValueForKey("sessionEffects")) {
    const tarvo::Value list = c.decodeValue("sessionEffects");
    for (const auto& item : list.asArray()) {
      auto e = item.asObjectOf<SessionEffect>();
      // Items that are not SessionEffect objects are dropped, and later effects move up to fill
      // the place.
      if (!e) continue;
      // An archive may name one effect object twice; each slot gets its own.
      if (std::find(sessionEffects_.begin(), sessionEffects_.end(), e) != sessionEffects_.end()) {
        auto copy = std::make_shared<SessionEffect>(e->effectIndex());
        e->copyPropertiesToSessionEffect(*copy);
        e = copy;
      }
      sessionEffects_.push_back(e);
    }
    // Tops the list up to kMaxEffects, which initTrackAndEffectPointers relies on. With one stored
    // effect, slots from 1 on are new. Surplus stored effects stay in the list but get no pointer.
    for (int e = static_cast<int>(sessionEffects_.size()); e < kMaxEffects; ++e) addSessionEffect(e);
  } else {
    initSessionEffects();
  }

  archivedPatternIndex_ = c.decodeInt("archivedPatternIndex", 0);
  setPatternSync(c.decodeInt("patternSync", 1));
  // An out-of-range pattern falls back to the first one, whereas the song index further down is
  // limited to the nearest valid entry.
  if (archivedPatternIndex_ < 0 || archivedPatternIndex_ >= kSessionPatternCount) archivedPatternIndex_ = 0;

  // Defaults go in first because the stored bytes may be missing or shorter than the array;
  // entries they do not reach keep pattern 0 and repeat 1.
  initSongEntries();
  if (c.containsValueForKey("song")) {
    const auto bytes = c.decodeBytes("song");
    if (!bytes.empty()) std::memcpy(song_, bytes.data(), std::min(bytes.size(), sizeof(song_)));
    for (auto& entry : song_)
      if (entry.patternIndex < 0) entry.patternIndex = 0;
  }
  songCount_.store(clampedIndex(c.decodeInt64("songCount", 0), kSessionSongLength - 1));
  archivedSongIndex_ = clampedIndex(c.decodeInt64("archivedSongIndex", 0), kSessionSongLength - 1);

  initPatterns();
  if (c.containsValueForKey("patterns")) {
    const auto bytes = c.decodeBytes("patterns");
    if (bytes.size() != sizeof(patterns_))
      TLOG("Session patterns blob holds %zu bytes, %zu expected", bytes.size(), sizeof(patterns_));
    // A blob of the wrong size is logged but still used: a short one fills the leading patterns
    // over the defaults, and the excess of a long one is ignored.
    if (!bytes.empty()) std::memcpy(patterns_, bytes.data(), std::min(bytes.size(), sizeof(patterns_)));
  }
  for (auto& pat : patterns_) {
    // Raw bytes can hold any count. 0 or a negative one becomes 16, and one above the limit is cut
    // to kSessionStepCount.
    if (pat.stepCount <= 0) pat.stepCount = 16;
    if (pat.stepCount > kSessionStepCount) pat.stepCount = kSessionStepCount;
  }

  if (c.containsValueForKey("signatures")) {
    initSignatures();
    const auto bytes = c.decodeBytes("signatures");
    if (!bytes.empty()) std::memcpy(signatures_, bytes.data(), std::min(bytes.size(), sizeof(signatures_)));
  }

  if (c.containsValueForKey("patternNames")) {
    patternNames_.clear();
    const tarvo::Value names = c.decodeValue("patternNames");
    // An item that is not a string gets its one-based number, so a bad third item becomes "3". The
    // loop after this one numbers missing names the same way.
    for (size_t i = 0; i < names.size(); ++i)
      patternNames_.push_back(names[i].isString() ? names[i].asString() : std::to_string(i + 1));
    while (patternNames_.size() < kSessionPatternCount)
      patternNames_.push_back(std::to_string(patternNames_.size() + 1));
  } else {
    initPatternNames();
  }

  // Needed here because both lists were rebuilt above; until this line the effect pointers do not
  // match the loaded effects.
  initTrackAndEffectPointers();
  // The archived version is not read: a loaded Session takes the current one and writes it on the
  // next save.
  version_ = kVersion;
  return true;
}

std::vector<uint8_t> Session::archivedData() const {
  // The class names must be registered before anything is encoded or decoded, so each archive
  // entry point begins with this call.
  registerArchiveClasses();
  return tarvo::KeyedArchiver::archivedData(*this);
}

bool Session::archiveToFile(const std::string& path) const {
  registerArchiveClasses();
  return tarvo::KeyedArchiver::archiveToFile(*this, path);
}

std::shared_ptr<Session> Session::unarchive(const uint8_t* bytes, size_t size, std::string* error) {
  registerArchiveClasses();
  auto root = tarvo::KeyedUnarchiver::unarchiveData(bytes, size, error);
  auto session = std::dynamic_pointer_cast<Session>(root);
  // A readable archive with another root class returns null with this message. When there is no
  // root at all, whatever the unarchiver put in error is left in place. The caller may pass a null
  // error.
  if (root && !session && error) *error = "the archive's root object is not a Session";
  return session;
}

// Same contract as unarchive, reading from a path.
std::shared_ptr<Session> Session::unarchiveFile(const std::string& path, std::string* error) {
  registerArchiveClasses();
  auto root = tarvo::KeyedUnarchiver::unarchiveFile(path, error);
  auto session = std::dynamic_pointer_cast<Session>(root);
  if (root && !session && error) *error = "the archive's root object is not a Session";
  return session;
}
