// Live recorder: see LiveRecController.h.
#include "audioengine/recording/LiveRecController.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

#include "audioengine/EngineNotifications.h"
#include "audioengine/EngineSettingsKeys.h"
#include "platform/audio/AudioFormat.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ServiceSlot.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/OwnEntries.h"

namespace {
}  // namespace

// Runs one live take from the opened file to a finished or deleted one. start() opens the writer
// and sets isRecording, after which the receiver appends buffers; stop() normally just sets
// isEnding, and the receiver's request brings endFromCallback(). Endings that keep the take go
// through finishTake(), which closes the file, and differ in whether the in-progress marker is
// then removed, which decides if the take counts as interrupted.
LiveRecController& LiveRecController::instance() {
  return tarvo::ServiceSlot<LiveRecController>::get([] { return std::make_unique<LiveRecController>(); });
}

void LiveRecController::resetForTests() {
  tarvo::ServiceSlot<LiveRecController>::dropMade();
  instance();
}

LiveRecController::LiveRecController() {
  readCountdownPreference(EngineSettingsKeys::kLiveRecControllerAlreadyRunOnce, true);
}

std::string LiveRecController::temporaryFilePath() const {
  return tarvo::AppPaths::temporaryFile(kTemporaryFileName);
}

std::string LiveRecController::takeInProgressPath() const {
  return tarvo::AppPaths::temporaryFile(kTakeInProgressName);
}

// The marker is an empty file. Failing to create it is logged and the recording goes on.
void LiveRecController::markTakeInProgress(bool inProgress) {
  if (!inProgress) {
    tarvo::OwnEntries::remove(takeInProgressPath());
  } else if (!std::ofstream(takeInProgressPath())) {
    TNOTICE("Could not mark the recording as in progress: a crash would not recover it");
  }
}

std::string LiveRecController::folderOfFile() const {
  return tarvo::AppPaths::temporary();
}

void LiveRecController::deleteTempFile() {
  tarvo::OwnEntries::remove(temporaryFilePath());
}

void LiveRecController::cancelSaving() {
  if (!isRecording) deleteTempFile();
}

// Rounds halves up: at 44,100 frames a second, 66,150 frames are 1.5 s and give 2, while 66,149
// give 1.
int64_t LiveRecController::getLengthInSec() const {
  return std::llround(double(processedFramesCount.load()) / tarvo::kEngineSampleRate);
}

bool LiveRecController::receiverServesRequests() const {
  return !engineIsRunning || engineIsRunning();
}

bool LiveRecController::start() {
  if (isBusy()) return false;
  isUp = true;
  resetFlags();
  isCounting = hasCountdown;
  beginRecordingSession();
  fileName = kTemporaryFileName;
  filePath = temporaryFilePath();
  deleteTempFile();
  // Marked before the writer begins, so a crash just after that still leaves the marker beside the
  // file; a failed begin takes the mark away again.
  markTakeInProgress(true);
  auto writer = beginWriter(filePath);
  if (!writer) {
    markTakeInProgress(false);
    isUp = false;
    isCounting = false;
    alerts().recordingCouldNotStart();
    return false;
  }
  setFileWriter(std::move(writer));
  isCounting = false;
  isRecording = true;
  return true;
}

void LiveRecController::stop() {
  isCounting = false;
  if (!isRecording) return;
  isEnding = true;
  if (!receiverServesRequests()) endFromCallback();
}

void LiveRecController::cancel() {
  cancelFromUI();
}

void LiveRecController::endFromCallback() {
  // Read first because finishTake() clears it. An end that arrives late, after interrupt() closed
  // the take, must leave the marker in place.
  const bool recording = isRecording;
  finishTake();
  if (recording) markTakeInProgress(false);
}

void LiveRecController::finishTake() {
  isCounting = false;
  if (isRecording) {
    isRecording = false;
    lastFramesWritten_ = finishFileWriter();
  }
  isUp = false;
  isEnding = false;
  isRecording = false;
}

void LiveRecController::failFromCallback(RecorderAlerts::StopReason reason) {
  // Further failures queued for a take already closed stop here, so the user is told once.
  if (!isRecording) return;
  endFromCallback();
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kLiveRecStopped);
  alerts().recordingStoppedAndKept(reason);
}

void LiveRecController::alertView_clickedButtonAtIndex(int index) {
  // Worked out before the base class acts on the answer, since that may end the take and clear
  // isRecording.
  const bool keeps = alertType == kOutOfDiskSpaceAlert && index == 1 && isRecording;
  RecController::alertView_clickedButtonAtIndex(index);
  if (keeps) tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kLiveRecStopped);
}

void LiveRecController::willTerminate() {
  if (!isRecording) return;
  TNOTICE("Quitting during a recording: the recording is kept");
  finishTake();
}

void LiveRecController::keepEndedTakeAtQuit() {
  std::error_code ec;
  const std::string take = temporaryFilePath();
  // file_size() returns a nonzero value on error, so ec is tested after it; a missing or empty
  // file is not marked.
  if (isRecording || take.empty() || std::filesystem::file_size(take, ec) == 0 || ec) return;
  TNOTICE("Quitting with a recording not yet exported: the recording is kept");
  markTakeInProgress(true);
}

// A repeated request finds isRecording clear, so it posts and deletes nothing more.
void LiveRecController::cancelFromCallback() {
  isCounting = false;
  if (isRecording) {
    tarvo::NotificationCenter::defaultCenter().postOnMain(EngineNotifications::kLiveRecCancelled);
    isCancelling = false;
    isRecording = false;
    lastFramesWritten_ = finishFileWriter();
    deleteTempFile();
    markTakeInProgress(false);
  }
  isUp = false;
}
