// Offline export render: see ExportRecController.h.
#include "audioengine/recording/ExportRecController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "audioengine/EngineNotifications.h"
#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ServiceSlot.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OwnEntries.h"
#include "platform/foundation/RunLoop.h"

namespace {
// Prepares, times and closes one offline render of a pattern or a song. start() puts the sequencer
// into a known state, opens the writer and, after a short timer, starts playback and the offline
// pass; the output receiver then counts framesDone up to framesTotal and has endFromCallback() or
// cancelFromCallback() called on the main thread. Both close the writer and end the pass, while
// cleanAndReset() puts the saved play state back. render_ numbers the renders so that a timer set
// for one does nothing to a later one.
void post(const char* name) {
  tarvo::NotificationCenter::defaultCenter().post(name);
}
}  // namespace

ExportRecController& ExportRecController::instance() {
  return tarvo::ServiceSlot<ExportRecController>::get([] { return std::make_unique<ExportRecController>(); });
}

void ExportRecController::resetForTests() {
  tarvo::ServiceSlot<ExportRecController>::dropMade();
  instance();
}

ExportRecController::ExportRecController() {
  readCountdownPreference(EngineSettingsKeys::kExportRecControllerAlreadyRunOnce, false);
}

Sequencer* ExportRecController::sequencer() const {
  return host_ ? &host_->sequencer() : nullptr;
}

// Needed before start(), which leaves isUp alone: the receiver passes over buffers while neither
// recorder is up.
void ExportRecController::open() {
  isUp = true;
  resetFlags();
}

void ExportRecController::close() {
  isUp = false;
  resetFlags();
}

// A step is a quarter of a beat, 15 / bpm seconds: 16 steps at 120 bpm give 16 × 44,100 × 15 / 120
// = 88,200 frames. The negated test also turns a NaN tempo into 0.
uint64_t ExportRecController::framesForSteps(int64_t steps, double bpm) {
  if (steps <= 0 || !(bpm > 0)) return 0;
  // Whole frames of an integral tempo are exact in 64-bit integers.
  if (bpm == std::floor(bpm)) return uint64_t(steps) * 44100u * 15u / uint64_t(bpm);
  return static_cast<uint64_t>(std::floor(double(steps) * 44100.0 * 15.0 / bpm));
}

std::string ExportRecController::renderFileName(const std::string& session, int64_t m, int64_t pattern,
                                                const std::string& ext) {
  std::string base = session;
  std::replace(base.begin(), base.end(), '/', '_');
  if (m != 1) base += "_p" + std::to_string(pattern + 1);
  if (base + ext == LiveRecController::kTemporaryFileName) base += "_song";
  return base + ext;
}

// Clamps pattern indexes to 0–44 and lengths to 1–32, so song entries of 16, 32 and 40 steps count
// 16 + 32 + 32 = 80. Without a session the result is 0, and a pass of 0 frames ends at the first
// buffer the receiver takes.
int64_t ExportRecController::calculateStepsCount(int64_t song) const {
  std::shared_ptr<Session> session = host_ ? host_->session() : nullptr;
  if (!session) return 0;
  auto steps = [&](int64_t p) {
    return int64_t(std::clamp(session->getPatternStepCount(int(std::clamp<int64_t>(p, 0, 44))), 1, 32));
  };
  if (song == 0) {
    Sequencer* seq = sequencer();
    return steps(seq ? seq->currentPatternIndex() : 0);
  }
  int64_t total = 0;
  for (int i = 0; i < session->getSongCount(); ++i) total += steps(session->getSongPatternIndexAtIndex(i));
  return total;
}

float ExportRecController::calculateDuration(int64_t song) const {
  Sequencer* seq = sequencer();
  return seq ? float(calculateStepsCount(song)) * seq->timePerStepInSec() : 0.0f;
}

void ExportRecController::saveStatesBeforeExport() {
  Sequencer* seq = sequencer();
  if (!seq) return;
  saved_.metronome = host_->metronomeIsOn();
  saved_.loop = seq->loopModeIsOn();
  saved_.songMode = seq->isSongMode();
  saved_.pattern = seq->currentPatternIndex();
  saved_.song = seq->currentSongIndex();
}

// The mode goes back before the pattern and song indexes because isSongMode() below reads it. MIDI
// latency is not among the saved states and is simply turned on.
void ExportRecController::restoreStatesAfterExport() {
  Sequencer* seq = sequencer();
  if (!seq) return;
  if (saved_.loop)
    seq->setLoopModeOn();
  else
    seq->setLoopModeOff();
  if (saved_.songMode)
    seq->setSongModeOn();
  else
    seq->setPatternModeOn();
  host_->setMetronome(saved_.metronome);
  seq->setCurrentPatternIndex(saved_.pattern);
  seq->setCurrentSongIndex(saved_.song);
  if (seq->isSongMode()) seq->selectPatternFromSongSimpleTap(saved_.song);
  host_->setMidiLatency(true);
  post(EngineNotifications::kUpdatePlayButtonDisplay);
}

void ExportRecController::updateUI() {
  post(EngineNotifications::kUpdateAudioPlot);
}

bool ExportRecController::arm(const std::string& path, uint64_t frames) {
  if (isBusy()) return false;
  tarvo::OwnEntries::remove(path);
  auto writer = beginWriter(path);
  if (!writer) return false;
  setFileWriter(std::move(writer));
  beginRecordingSession();
  fileType = kWAVE;
  filePath = path;
  framesTotal = frames;
  framesDone = 0;
  bufferIndex = 0;
  endPosted_ = false;
  isEnding = false;
  isCancelling = false;
  // Set after the writer and the counters, since the receiver starts to append and count once it
  // sees this flag.
  isRecording = true;
  isUp = true;
  return true;
}

bool ExportRecController::start(int64_t m, int64_t d, bool saveState) {
  Sequencer* seq = sequencer();
  if (!seq) return false;
  resetFlags();
  host_->stopMidi();
  seq->stop();
  mode = m;
  destination = d;
  // Saved before the metronome, loop and mode change below. Without saveState, saved_ keeps its
  // earlier values, and cleanAndReset() restores those.
  if (saveState) saveStatesBeforeExport();
  host_->setMidiLatency(false);
  host_->setMetronome(false);
  seq->setLoopModeOff();
  if (m == 1) {
    seq->stopAndResetSong();
    seq->setSongModeOn();
    seq->selectPatternFromSongSimpleTap(0);
  } else {
    seq->setPatternModeOn();
  }
  seq->update();
  host_->resetEffects();
  post(EngineNotifications::kUpdatePlayButtonDisplay);

  std::shared_ptr<Session> session = host_->session();
  const std::string name = session ? session->name() : std::string("export");
  fileName = renderFileName(name, m, seq->currentPatternIndex(), getCurrentAudioFileExt());
  filePath = tarvo::AppPaths::temporaryFile(fileName);
  tarvo::OwnEntries::remove(filePath);
  auto writer = beginWriter(filePath);
  if (!writer) {
    alerts().exportFileCouldNotBeWritten();
    cleanAndReset();
    return false;
  }
  setFileWriter(std::move(writer));
  beginRecordingSession();
  framesTotal = framesForSteps(calculateStepsCount(m), seq->bpm());
  framesDone = 0;
  bufferIndex = 0;
  endPosted_ = false;
  const uint64_t render = ++render_;
  tarvo::RunLoop::main().performAfterDelay(0.01, [this, render] {
    // A cancel within the 10 ms, or a newer start(), has moved render_ on, so this pass does not
    // begin.
    if (render != render_ || !hasFileWriter()) return;
    isRecording = true;
    host_->playCommon();
    updateUI();
    if (!host_->beginOfflinePass()) cancelFromCallback();
  });
  return true;
}

void ExportRecController::endFromCallback() {
  resetFlags();
  isEnding = true;
  if (Sequencer* seq = sequencer()) seq->stop();
  finishFileWriter();
  if (host_) host_->endOfflinePass();
  bufferIndex = 0;
  // The receiver can queue several End records before isRecording clears; the flag keeps them to
  // one notification.
  if (!endPosted_) {
    endPosted_ = true;
    post(EngineNotifications::kExportEnd);
  }
}

void ExportRecController::cancelFromCallback() {
  isRecording = false;
  isCancelling = false;
  // Voids a start timer still pending. Cancels may repeat too: each takes a new number, so only
  // the last one's delayed reset runs, and a start() within that second prevents it.
  ++render_;
  if (Sequencer* seq = sequencer()) {
    seq->stop();
    seq->update();
  }
  finishFileWriter();
  if (host_) host_->endOfflinePass();
  if (!filePath.empty()) tarvo::OwnEntries::remove(filePath);
  const uint64_t render = render_;
  tarvo::RunLoop::main().performAfterDelay(1.0, [this, render] {
    if (render == render_) cleanAndReset();
  });
}

void ExportRecController::audioTrimCompleteSelector() {
  post(EngineNotifications::kExportEnd);
}

void ExportRecController::cleanAndReset() {
  resetFlags();
  restoreStatesAfterExport();
  if (host_) host_->resetEffects();
  updateUI();
}

void ExportRecController::finish() {
  cleanAndReset();
}
