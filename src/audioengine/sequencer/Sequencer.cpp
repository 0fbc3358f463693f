// The step sequencer's main-thread operations: binding, transport, tempo,
// modes, pattern selection and the pending changes the clock applies at the
// next step boundary (see AESequencer for the render-thread side).
#include "audioengine/sequencer/Sequencer.h"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <memory>
#include <mutex>

#include "audioengine/EngineNotifications.h"
#include "audioengine/recording/ExportRecController.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/ServiceSlot.h"
#include "platform/foundation/RunLoop.h"

namespace {
// Each atomic access through this constant is atomic on its own but orders nothing around it, so
// two fields stored in a row may be seen by the render thread in either order.
constexpr auto kRelaxed = std::memory_order_relaxed;
}  // namespace

Sequencer& Sequencer::instance() {
  return tarvo::ServiceSlot<Sequencer>::get([] { return std::make_unique<Sequencer>(); });
}

// Drops the instance the slot made, then calls instance() at once so a new one exists before the
// caller goes on.
void Sequencer::resetForTests() {
  tarvo::ServiceSlot<Sequencer>::dropMade();
  instance();
}

// The members start at 120 BPM but with zero step lengths; update() derives those lengths, so a
// sequencer with no session already has usable timing.
Sequencer::Sequencer() {
  commonInit();
  randomizerTracks_.fill(true);
  update();
}

void Sequencer::setEnvironment(Environment env) {
  env_ = std::move(env);
}

void Sequencer::post(const char* name) const {
  tarvo::NotificationCenter::defaultCenter().post(name);
}

// Nanoseconds from the injected clock if there is one, otherwise from the monotonic clock, which
// wall-clock adjustments do not set back. setBpm() subtracts the time base from this value, so an
// injected clock must use the same unit and origin as the host times given to the render thread.
uint64_t Sequencer::hostTimeNow() const {
  if (env_.hostTime) return env_.hostTime();
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000000ull + static_cast<uint64_t>(ts.tv_nsec);
}

// ---- Binding ---------------------------------------------------------------

void Sequencer::commonInit() {
  // Clears pending switches and effect automation only. Transport, tempo, modes and the current
  // pattern keep their values, so updateWithSession() has to set those itself.
  timelineSwitching_.store(0, kRelaxed);
  nextSongIndex_.store(0, kRelaxed);
  patternSwitching_.store(false, kRelaxed);
  patternSwitchStepIndex_.store(0, kRelaxed);
  patternSwitchingTo16Steps_.store(false, kRelaxed);
  patternSwitchingTo32Steps_.store(false, kRelaxed);
  effectAutomationIsRecording_.store(false, kRelaxed);
  for (auto& a : fxAutomation_) a = ExtendedAutomation{};
}

void Sequencer::updateWithSession() {
  updateWithSession(SessionManager::instance().currentSession());
}

void Sequencer::updateWithSession(std::shared_ptr<Session> newSession) {
  // The test comes before any change, so a call during an export leaves the old session and the
  // pending switches as they were. Without an injected test, the export recorder is asked.
  if (env_.exportIsBusy ? env_.exportIsBusy() : ExportRecController::instance().isBusy()) return;
  commonInit();
  // The shared pointer keeps the session alive for the raw pointers that currentSession() hands
  // out. Binding null is allowed: the pending state is cleared, and tempo, modes and indexes stay
  // as they were.
  currentSession_ = std::move(newSession);
  Session* session = currentSession_.get();
  if (!session) return;
  // Values from a file: a tempo the clock can run and a swing within range.
  float b = session->bpm();
  // NaN needs its own test because fmax returns its other argument for NaN, which would turn a
  // broken tempo into the minimum instead of 120.
  if (std::isnan(b)) b = 120.0f;
  b = std::fmin(std::fmax(b, SequencerTiming::kMinBpm), SequencerTiming::kMaxBpm);
  float sw = session->swing();
  // Written as a negated comparison so that NaN, for which every comparison is false, also becomes
  // 0.
  if (!(sw >= 0.0f)) sw = 0.0f;
  if (sw > 0.3f) sw = 0.3f;
  bpm_.store(b, kRelaxed);
  swing_.store(sw, kRelaxed);
  patternSync_.store(session->patternSync(), kRelaxed);
  loopMode_.store(session->loopMode(), kRelaxed);
  currentSongIndex_.store(clampSong(session->archivedSongIndex()), kRelaxed);
  currentPatternIndex_.store(0, kRelaxed);
  int64_t pattern;
  if (session->songMode() == 1) {
    // The mode setters write through to the session bound above, so they must run after
    // currentSession_ is replaced. In song mode the pattern comes from the song entry just
    // restored, and from the archived pattern if the song has no entries.
    setSongModeOn();
    pattern = session->getSongCount() > 0 ? getPatternIndexAtSongIndex(currentSongIndex())
                                          : session->archivedPatternIndex();
  } else {
    setPatternModeOn();
    pattern = session->archivedPatternIndex();
  }
  currentPatternIndex_.store(clampPattern(pattern), kRelaxed);
  // Next equals current, so no different pattern is waiting after a bind.
  nextPatternIndex_.store(clampPattern(pattern), kRelaxed);
  // Has to precede update(): resetIndexes() zeroes framesPerStepUpdating_ and isUpdating_, which
  // update() then sets.
  resetIndexes();
  update();
}

// Returns the clock's counters to the start of a run. A time base of 0 marks a run that has not
// taken one yet, and setBpm() relies on that meaning. The pattern and song position are kept.
void Sequencer::resetIndexes() {
  readSubsCount_.store(0, kRelaxed);
  timeBase_.store(0, kRelaxed);
  readStepsCount_.store(0, kRelaxed);
  readFramesCount_.store(0, kRelaxed);
  readFramesCountByStep_.store(0, kRelaxed);
  currentStepIndex_.store(0, kRelaxed);
  currentSubIndex_.store(0, kRelaxed);
  nextSubFrameIndex_.store(0, kRelaxed);
  nextStepFrameIndex_.store(0, kRelaxed);
  framesPerStepUpdating_.store(0, kRelaxed);
  isUpdating_.store(false, kRelaxed);
}

// ---- Transport -------------------------------------------------------------

void Sequencer::play() {
  // Playback begins at step 0 of the current pattern. To go on from a paused position, resume()
  // sets only the playing flag and leaves the counters alone.
  resetIndexes();
  isStarting_.store(true, kRelaxed);
  // Stored last and with release order, so a reader that loads the flag with acquire also sees the
  // reset counters and isStarting_.
  isPlaying_.store(true, std::memory_order_release);
  doSequencerAutomation();
  post(EngineNotifications::kSequencerStartsPlaying);
}

// Also releases the pitch ribbon, which pause() does not. The counters stay where they are until
// the next play() resets them.
void Sequencer::stop() {
  isPlaying_.store(false, kRelaxed);
  setRibbonOff();
  post(EngineNotifications::kSequencerStopsPlaying);
}

// Returns to song entry 0 and its pattern, or to pattern 0 without a session. Unlike stop(), it
// posts no notification and leaves the ribbon as it is.
void Sequencer::stopAndResetSong() {
  isPlaying_.store(false, kRelaxed);
  Session* s = currentSession();
  const int64_t p = s ? s->getSongPatternIndexAtIndex(0) : 0;
  currentPatternIndex_.store(clampPattern(p), kRelaxed);
  nextPatternIndex_.store(p, kRelaxed);
  currentSongIndex_.store(0, kRelaxed);
}

void Sequencer::pause() {
  isPlaying_.store(false, kRelaxed);
}
void Sequencer::resume() {
  isPlaying_.store(true, kRelaxed);
}

// ---- Tempo and swing -------------------------------------------------------

void Sequencer::setBpm(float x) {
  // A rejected or unchanged tempo returns before the gate is taken and before the session is
  // written.
  if (!SequencerTiming::isValidBpm(x) || x == bpm()) return;
  isUpdating_.store(true, kRelaxed);
  {
    // Held until update() has finished, so a render thread that gets the gate finds the tempo, the
    // rescaled counters and the step lengths in agreement.
    std::lock_guard<TempoChangeGate> inside(tempoGate_);
    // Old tempo over new, so it must be read before bpm_ is stored. Going from 120 to 60 gives 2:
    // steps become twice as long, and doubling the elapsed time and frames keeps the same musical
    // position.
    const float r = bpm() / x;
    const uint64_t now = hostTimeNow();
    // A run's time base is rescaled; 0 means no run has taken one yet, and
    // stays so. A base that would fall before host time 0 becomes 0 too: the
    // next buffer then starts the count afresh.
    const uint64_t base = timeBase_.load(kRelaxed);
    if (base != 0) {
      // In doubles throughout: a synchronised start may lie ahead of now.
      const double rescaled = static_cast<double>(now) -
                              static_cast<double>(r) * (static_cast<double>(now) - static_cast<double>(base));
      constexpr double kLast = 18446744073709549568.0;  // the largest double below 2^64
      // With now at 10 s, a base of 8 s and r = 2, the base moves to 6 s: 2 s elapsed become 4 s.
      // The cap is needed because converting a double of 2^64 or more to uint64_t is undefined.
      timeBase_.store(rescaled < 1 ? 0 : static_cast<uint64_t>(std::min(rescaled, kLast)), kRelaxed);
    }
    // The clock adds frames concurrently: rescale with a compare-exchange so
    // neither its addition nor this rescale is lost.
    int64_t old = readFramesCount_.load(kRelaxed);
    // When the exchange fails, old is reloaded with the clock's latest count and the product is
    // worked out again from it. With r = 2, a count that moves from 5000 to 5512 in between ends
    // as 11024, not 10000.
    while (!readFramesCount_.compare_exchange_weak(
        old, static_cast<int64_t>(static_cast<double>(r) * static_cast<double>(old)), kRelaxed)) {
    }
    bpm_.store(x, kRelaxed);
    if (Session* s = currentSession()) s->setBpm(x);
    update();
  }
  // Must follow update(), which raises the flag itself.
  isUpdating_.store(false, kRelaxed);
}

// Steps by one BPM through setBpm(), so a result that isValidBpm() rejects leaves the tempo
// unchanged instead of being clamped.
void Sequencer::increaseBpm() {
  setBpm(bpm() + 1.0f);
}
void Sequencer::decreaseBpm() {
  setBpm(bpm() - 1.0f);
}

void Sequencer::setBpmUnitVal(float u) {
  setBpm(SequencerTiming::bpmFromUnitVal(u));
}

float Sequencer::getBpmUnitVal() const {
  return SequencerTiming::unitValFromBpm(bpm());
}

// The values are stored one by one, so a reader without the tempo gate may see some from the old
// tempo and some from the new.
void Sequencer::applyTiming(float b) {
  const SequencerTiming t = SequencerTiming::fromBpm(b);
  timePerStepInSec_.store(t.timePerStepInSec, kRelaxed);
  timePerStep_.store(t.timePerStep, kRelaxed);
  timePerSubInSec_.store(t.timePerSubInSec, kRelaxed);
  timePerSub_.store(t.timePerSub, kRelaxed);
  framesPerStep_.store(t.framesPerStep, kRelaxed);
  framesPerSub_.store(t.framesPerSub, kRelaxed);
}

void Sequencer::update() {
  // Saves the outgoing step length and must come before applyTiming() overwrites it. On the first
  // call, from the constructor, the saved length is 0.
  framesPerStepUpdating_.store(framesPerStep_.load(kRelaxed), kRelaxed);
  applyTiming(bpm());
  isUpdating_.store(true, kRelaxed);
}

void Sequencer::setSwing(float x) {
  // Scales a control position of 0 to 1 to a swing of 0 to 0.3, the same ceiling
  // updateWithSession() applies; 0.5 gives 0.15. The session receives the scaled value.
  const float v = 0.3f * x;
  swing_.store(v, kRelaxed);
  if (Session* s = currentSession()) s->setSwing(v);
}

// Reads the session, not swing_, and returns the scaled form, not the control position given to
// setSwing().
float Sequencer::getSwing() const {
  Session* s = currentSession();
  return s ? s->swing() : 0.0f;
}

// ---- Modes -----------------------------------------------------------------

void Sequencer::setSongModeOn() {
  songMode_.store(1, kRelaxed);
  if (Session* s = currentSession()) s->setSongMode(1);
}

void Sequencer::setPatternModeOn() {
  songMode_.store(0, kRelaxed);
  if (Session* s = currentSession()) s->setSongMode(0);
}

// Asks the session, not songMode_. Without a session both this and isPatternMode() are false, so
// callers must not take one as the negation of the other.
bool Sequencer::isSongMode() const {
  Session* s = currentSession();
  return s && s->songMode() == 1;
}

bool Sequencer::isPatternMode() const {
  Session* s = currentSession();
  return s && s->songMode() == 0;
}

void Sequencer::toggleLoopMode() {
  const int64_t v = loopMode() ? 0 : 1;
  loopMode_.store(v, kRelaxed);
  if (Session* s = currentSession()) s->setLoopMode(static_cast<int>(v));
}

void Sequencer::setLoopModeOn() {
  loopMode_.store(1, kRelaxed);
  if (Session* s = currentSession()) s->setLoopMode(1);
}

void Sequencer::setLoopModeOff() {
  loopMode_.store(0, kRelaxed);
  if (Session* s = currentSession()) s->setLoopMode(0);
}

void Sequencer::toggleSongMode() {
  // When leaving song mode, the pattern now playing becomes the next one too, replacing the target
  // of a song move that was still waiting.
  if (isSongMode()) nextPatternIndex_.store(currentPatternIndex(), kRelaxed);
  cancelAllSwitching();
  // Tested as "not pattern mode", so a sequencer without a session ends in pattern mode.
  if (!isPatternMode()) {
    setPatternModeOn();
    return;
  }
  setSongModeOn();
  cancelAllSwitching();
  if (!isPlaying()) {
    updateCurrentPatternIndexNow(currentPatternIndex());
    return;
  }
  Session* s = currentSession();
  const int64_t count = s ? s->getSongCount() : 0;
  // While playing, song mode enters at the entry after the current one and wraps at the end: with
  // 4 entries, index 3 leads to 0. An empty song also gives 0.
  int64_t next = currentSongIndex() + 1;
  if (next >= count) next = 0;
  nextSongIndex_.store(next, kRelaxed);
  nextPatternIndex_.store(s ? s->getSongPatternIndexAtIndex(static_cast<int>(next)) : 0, kRelaxed);
  timelineSwitching_.store(1, kRelaxed);
}

// ---- Pattern selection -----------------------------------------------------

void Sequencer::selectPatternFromPopup(int64_t p) {
  // An out-of-range pattern is ignored before anything is cancelled, so a switch already waiting
  // survives.
  if (p < 0 || p >= kPatternCount) return;
  cancelAllSwitching();
  setPatternModeOn();
  // The clock applies waiting changes only while it runs, so a stopped sequencer switches at once.
  if (!isPlaying()) {
    updateCurrentPatternIndexNow(p);
    return;
  }
  nextPatternIndex_.store(p, kRelaxed);
  patternSwitching_.store(true, kRelaxed);
  // With sync on, the switch waits for step 0, the start of the pattern; otherwise it is set for
  // the step after the current one.
  if (patternSync() == 1)
    patternSwitchStepIndex_.store(0, kRelaxed);
  else
    incrementedPatternSwitchStepIndex();
}

void Sequencer::selectNextPattern() {
  const int64_t p = currentPatternIndex() + 1;
  // Wraps from the last pattern, 44, to 0; selectPreviousPattern() wraps the other way.
  selectPatternFromPopup(p > kPatternCount - 1 ? 0 : p);
}

void Sequencer::selectPreviousPattern() {
  const int64_t p = currentPatternIndex() - 1;
  selectPatternFromPopup(p < 0 ? kPatternCount - 1 : p);
}

// Jumps to a song entry without changing the play mode. While playing, the pattern and song index
// are only noted as next and timelineSwitching_ is raised, so both can move together at a
// boundary.
void Sequencer::selectPatternFromSongSimpleTap(int64_t i) {
  if (i < 0 || i >= kSongLength) return;
  cancelAllSwitching();
  Session* s = currentSession();
  const int64_t a = s ? s->getSongPatternIndexAtIndex(static_cast<int>(i)) : 0;
  if (a < 0 || a >= kPatternCount) return;
  if (!isPlaying()) {
    currentSongIndex_.store(i, kRelaxed);
    updateCurrentPatternIndexNow(a);
    return;
  }
  nextPatternIndex_.store(a, kRelaxed);
  nextSongIndex_.store(i, kRelaxed);
  timelineSwitching_.store(1, kRelaxed);
}

// Leaves song mode and takes the entry's pattern on its own. The song index moves at once even
// during playback; only the pattern waits, for the next step whatever the sync setting.
void Sequencer::selectPatternFromSongDoubleTap(int64_t i) {
  if (i < 0 || i >= kSongLength) return;
  cancelAllSwitching();
  setPatternModeOn();
  currentSongIndex_.store(i, kRelaxed);
  Session* s = currentSession();
  const int64_t a = s ? s->getSongPatternIndexAtIndex(static_cast<int>(i)) : 0;
  if (a < 0 || a >= kPatternCount) return;
  if (!isPlaying()) {
    updateCurrentPatternIndexNow(a);
    return;
  }
  nextPatternIndex_.store(a, kRelaxed);
  incrementedPatternSwitchStepIndex();
}

void Sequencer::selectPatternRightNow(int64_t p) {
  cancelAllSwitching();
  if (!patternSyncIsOn()) {
    selectPatternFromPopup(p);
    return;
  }
  // Sync is switched off just for the selection below, so that the target becomes the next step
  // and not the pattern start. The target is stored in that call, so turning sync on again later
  // does not move it.
  setPatternSyncOff();
  selectPatternFromPopup(p);
  // 15 / BPM is the length of a sixteenth note in seconds, and the delay is two thirds of it: at
  // 120 BPM, 0.125 s gives about 0.083 s.
  const double delay = 15.0 / static_cast<double>(bpm()) * 0.6666667;
  tarvo::RunLoop::main().performAfterDelay(delay, [this] { setPatternSyncOn(); });
}

void Sequencer::updateCurrentPatternIndexNow(int64_t p) {
  Session* s = currentSession();
  // Read before the index changes, since the comparison below needs the length of the pattern
  // being left. Without a session both lengths are 16.
  const int64_t oldCount = s ? s->getPatternStepCount(static_cast<int>(currentPatternIndex())) : 16;
  currentPatternIndex_.store(clampPattern(p), kRelaxed);
  nextPatternIndex_.store(p, kRelaxed);
  const int64_t newCount = s ? s->getPatternStepCount(static_cast<int>(currentPatternIndex())) : 16;
  // Only crossing between at most 16 steps and more than 16 is announced: 12 to 16 posts nothing,
  // 16 to 32 does. The pattern notification follows in either case.
  if ((oldCount < 17) != (newCount < 17)) post(EngineNotifications::kUpdateMaxSteps);
  post(EngineNotifications::kUpdateCurrentPattern);
}

// Arms the switch as well as choosing its step, so callers need only store nextPatternIndex_
// first. In a 16-step pattern, step 7 gives 8 and step 15 wraps to 0.
void Sequencer::incrementedPatternSwitchStepIndex() {
  patternSwitching_.store(true, kRelaxed);
  const int64_t next = currentStepIndex() + 1;
  patternSwitchStepIndex_.store(next < getCurrentPatternStepCount() ? next : 0, kRelaxed);
}

// Lowers the flags only; the stored next pattern, next song entry and switch step keep their
// values. Methods that queue a change call this first, so an older request does not stay armed
// beside the new one.
void Sequencer::cancelAllSwitching() {
  patternSwitching_.store(false, kRelaxed);
  timelineSwitching_.store(0, kRelaxed);
  patternSwitchingTo16Steps_.store(false, kRelaxed);
  patternSwitchingTo32Steps_.store(false, kRelaxed);
}

// The entry is clamped to 0 to 44, so the result can be used as a pattern index whatever the song
// list holds.
int64_t Sequencer::getPatternIndexAtSongIndex(int64_t i) const {
  Session* s = currentSession();
  if (!s) return 0;
  return clampPattern(s->getSongPatternIndexAtIndex(static_cast<int>(i)));
}

int64_t Sequencer::getPatternIndexAtCurrentSongIndex() const {
  return getPatternIndexAtSongIndex(currentSongIndex());
}

// Resets the song list and its position but leaves the current pattern selected.
void Sequencer::clearSong() {
  if (Session* s = currentSession()) s->initSong();
  currentSongIndex_.store(0, kRelaxed);
}

// ---- Pattern length and signature ------------------------------------------

int64_t Sequencer::getCurrentPatternStepCount() const {
  Session* s = currentSession();
  return s ? s->getPatternStepCount(static_cast<int>(clampPattern(currentPatternIndex()))) : 16;
}

int64_t Sequencer::getSongCurrentPatternStepCount() const {
  Session* s = currentSession();
  return s ? s->getPatternStepCount(static_cast<int>(getPatternIndexAtCurrentSongIndex())) : 16;
}

void Sequencer::setCurrentPatternStepCount(int64_t n) {
  // Keeps the step inside the new length: at step 20, shortening to 16 returns to step 0, while
  // step 10 stays.
  if (currentStepIndex() >= n) currentStepIndex_.store(0, kRelaxed);
  if (Session* s = currentSession())
    s->setPatternStepCount(static_cast<int>(clampPattern(currentPatternIndex())), static_cast<int>(n));
}

void Sequencer::setCurrentPatternToNSteps(int64_t n) {
  if (n == getCurrentPatternStepCount()) return;
  cancelAllSwitching();
  Session* s = currentSession();
  const int p = static_cast<int>(clampPattern(currentPatternIndex()));
  // A pattern extended to 32 steps repeats its first page instead of playing a silent second half.
  // The copy is made only when steps 17 to 32 are empty, so steps entered there earlier are kept.
  if (s && n == 32 && s->patternSteps17To32AreEmpty(p)) s->copyPage1to2WithPattern(p);
  if (!isPlaying()) {
    if (s) s->setPatternStepCount(p, static_cast<int>(n));
    post(EngineNotifications::kUpdateMaxSteps);
    post(EngineNotifications::kUpdateCurrentPattern);
    return;
  }
  // While playing, the length is left to the clock, and these flags carry the request. They stand
  // for 32 and 16 only; another value of n raises neither.
  patternSwitchingTo32Steps_.store(n == 32, kRelaxed);
  patternSwitchingTo16Steps_.store(n == 16, kRelaxed);
}

// The signature is written at once, even when playback makes the length change wait for a step
// boundary.
void Sequencer::setCurrentPatternTo16Steps() {
  setCurrentPatternToNSteps(16);
  setCurrentPatternSignatureStepTime(4);
  setCurrentPatternSignatureTimeUnit(4);
}

void Sequencer::setCurrentPatternTo32Steps() {
  setCurrentPatternToNSteps(32);
  setCurrentPatternSignatureStepTime(4);
  setCurrentPatternSignatureTimeUnit(8);
}

int64_t Sequencer::getCurrentPatternSignatureStepTime() const {
  Session* s = currentSession();
  return s ? s->getPatternSignatureStepTime(static_cast<int>(clampPattern(currentPatternIndex()))) : 0;
}

int64_t Sequencer::getCurrentPatternSignatureTimeUnit() const {
  Session* s = currentSession();
  return s ? s->getCurrentSignatureTimeUnit(static_cast<int>(clampPattern(currentPatternIndex()))) : 0;
}

// The session takes the value first and the pattern second here, the reverse of
// setPatternStepCount(). Both are plain ints, so the compiler would not catch a swap.
void Sequencer::setCurrentPatternSignatureStepTime(int64_t v) {
  if (Session* s = currentSession())
    s->setSignatureStepTime(static_cast<int>(v), static_cast<int>(clampPattern(currentPatternIndex())));
}

void Sequencer::setCurrentPatternSignatureTimeUnit(int64_t v) {
  if (Session* s = currentSession())
    s->setSignatureTimeUnit(static_cast<int>(v), static_cast<int>(clampPattern(currentPatternIndex())));
}

// ---- Steps -----------------------------------------------------------------

void Sequencer::selectStep(int64_t s, int64_t r) {
  selectStep(s, r, 1.0f);
}

// The other selectStep overloads end here: the row defaults to the edited track and the accent to
// 1. Without a session the call does nothing.
void Sequencer::selectStep(int64_t s, int64_t r, float accent) {
  if (Session* d = currentSession())
    d->setStepEvent(static_cast<int>(s), static_cast<int>(clampPattern(currentPatternIndex())),
                    static_cast<int>(r), true, accent);
}

void Sequencer::selectStep(int64_t s) {
  selectStep(s, currentTrackIndex(), 1.0f);
}
void Sequencer::selectStepWithAccent(int64_t s, float accent) {
  selectStep(s, currentTrackIndex(), accent);
}

void Sequencer::unselectStep(int64_t s, int64_t r) {
  if (Session* d = currentSession())
    d->setStepEvent(static_cast<int>(s), static_cast<int>(clampPattern(currentPatternIndex())),
                    static_cast<int>(r), false, 1.0f);
}

void Sequencer::unselectStep(int64_t s) {
  unselectStep(s, currentTrackIndex());
}

bool Sequencer::getStepEvent(int64_t s, int64_t r) const {
  Session* d = currentSession();
  return d && d->getStepEvent(static_cast<int>(s), static_cast<int>(clampPattern(currentPatternIndex())),
                              static_cast<int>(r));
}

float Sequencer::getStepAccent(int64_t s, int64_t r) const {
  Session* d = currentSession();
  // Steps run from 0 to 31 whatever the pattern's current length, so accents on the second page of
  // a 16-step pattern can still be read.
  if (!d || s < 0 || s > 31 || r < 0 || r >= kRowCount) return 0.0f;
  return d->getStepAccent(static_cast<int>(s), static_cast<int>(clampPattern(currentPatternIndex())),
                          static_cast<int>(r));
}

bool Sequencer::getStepEvent(int64_t s) const {
  return getStepEvent(s, currentTrackIndex());
}
float Sequencer::getStepAccent(int64_t s) const {
  return getStepAccent(s, currentTrackIndex());
}

bool Sequencer::currentPatternIsEmpty() const {
  return patternIsEmpty(currentPatternIndex());
}

// Without a session the answer is false, so false does not prove that the pattern has steps.
bool Sequencer::patternIsEmpty(int64_t p) const {
  Session* d = currentSession();
  return d && d->patternIsEmpty(static_cast<int>(p));
}

bool Sequencer::trackHasStep(int64_t r) const {
  Session* d = currentSession();
  return d && d->patternHasSteps(static_cast<int>(currentPatternIndex()), static_cast<int>(r));
}

void Sequencer::updateCurrentStepIndex(int64_t a) {
  if (a < 0) return;
  const int64_t count = getCurrentPatternStepCount();
  // Wraps a running index into the pattern: 18 in a 16-step pattern gives 2. The count test avoids
  // a division by zero.
  currentStepIndex_.store(count > 0 ? a % count : 0, kRelaxed);
}

// ---- Ribbon, step recording, effect automation -----------------------------

void Sequencer::setRibbonOn() {
  ribbonIsOn_.store(true, kRelaxed);
  if (Session* s = currentSession()) {
    s->initSubRecordingWithPitchFX();
    s->setPitchFXOn();
  }
}

// Returns the ribbon to its centre, 0.5, so the next touch does not start from the last bend.
// stop() relies on this to end a held bend.
void Sequencer::setRibbonOff() {
  ribbonIsOn_.store(false, kRelaxed);
  ribbonVal_.store(0.5f, kRelaxed);
  if (Session* s = currentSession()) s->setPitchFXOff();
}

void Sequencer::setRibbonVal(float v) {
  ribbonVal_.store(v, kRelaxed);
  if (Session* s = currentSession()) s->setPitchFXVal(v);
}

// Drops a waiting length change so that the pattern is not resized by it during the recording. A
// waiting pattern or song switch is kept.
void Sequencer::startStepsRecording() {
  prepareTracksForStepsRecording();
  isStepsRecording_.store(true, kRelaxed);
  patternSwitchingTo16Steps_.store(false, kRelaxed);
  patternSwitchingTo32Steps_.store(false, kRelaxed);
}

void Sequencer::stopStepsRecording() {
  countdownIsRunning_.store(false, kRelaxed);
  isStepsRecording_.store(false, kRelaxed);
}

void Sequencer::toggleStepsRecordingMode() {
  // The tracks are prepared only on entering mode 1; going back to 0 just changes the field.
  if (recordMode() == 0) {
    recordMode_.store(1, kRelaxed);
    prepareTracksForStepsRecording();
  } else {
    recordMode_.store(0, kRelaxed);
  }
}

void Sequencer::prepareTracksForStepsRecording() {
  Session* s = currentSession();
  if (!s) return;
  // Only the first four tracks take part in step recording.
  for (int i = 0; i < 4; ++i) s->getTrack(i).startStepsRecording();
}

// Marks the slot and raises a recording flag shared by both slots. Valid slots are 0 and 1;
// another value is ignored before the array is indexed.
void Sequencer::startFXTouching(int64_t slot) {
  if (slot < 0 || slot >= kMaxEffects) return;
  fxAutomation_[static_cast<size_t>(slot)].trackPadding = true;
  effectAutomationIsRecording_.store(true, kRelaxed);
  if (Session* s = currentSession()) s->initSubRecording();
}

void Sequencer::stopFXTouching(int64_t slot) {
  if (slot < 0 || slot >= kMaxEffects) return;
  fxAutomation_[static_cast<size_t>(slot)].trackPadding = false;
  effectAutomationIsRecording_.store(false, kRelaxed);
}

// Works like startFXTouching() but sets the slot's separate dry/wet mark, so the two gestures can
// be told apart.
void Sequencer::startFXDryWetting(int64_t slot) {
  if (slot < 0 || slot >= kMaxEffects) return;
  fxAutomation_[static_cast<size_t>(slot)].dryWetting = true;
  effectAutomationIsRecording_.store(true, kRelaxed);
  if (Session* s = currentSession()) s->initSubRecording();
}

void Sequencer::stopFXDryWetting(int64_t slot) {
  if (slot < 0 || slot >= kMaxEffects) return;
  fxAutomation_[static_cast<size_t>(slot)].dryWetting = false;
  effectAutomationIsRecording_.store(false, kRelaxed);
}

// Returns a copy, so changing it does not affect the sequencer. An invalid slot reads as one with
// neither gesture active.
Sequencer::ExtendedAutomation Sequencer::fxAutomation(int64_t slot) const {
  if (slot < 0 || slot >= kMaxEffects) return {};
  return fxAutomation_[static_cast<size_t>(slot)];
}
