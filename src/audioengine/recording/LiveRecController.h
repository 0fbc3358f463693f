// The live recorder: records the engine's output into "session.wav" in the
// temporary folder through a ring-fed writer, and ends or cancels on the main
// thread when the output receiver asks. A recording that stops by itself (a
// failed append, the file's size limit, the disk alert's "Yes", a quit) is
// finished and kept; only a cancel (the disk alert's "No" included) deletes it.
//
// While a take is being recorded, "session.recording" stands beside it: a run
// that ends with it there (a crash, a kill, a quit mid-take) left a take to
// recover. An end takes it away, for then the take is the export popup's.
#pragma once

#include <cstdint>
#include <string>

#include "audioengine/recording/RecController.h"

class LiveRecController : public RecController {
 public:
  static constexpr const char* kTemporaryFileName = "session.wav";
  static constexpr const char* kTakeInProgressName = "session.recording";

  static LiveRecController& instance();
  static void resetForTests();
  // Reads the countdown preference.
  LiveRecController();

  // Main thread: removes the previous "session.wav" and begins a new one.
  // Answers whether the recording began; when it did not, the recorder is left
  // idle (isUp clear) and the user is told.
  bool start();
  // Main thread: the user ends the recording; the receiver then asks for
  // endFromCallback, which finishes the file. While the engine is not running
  // no buffer comes: the end then runs at once.
  void stop() override;
  // Main thread: the recording is abandoned the same way, its file deleted
  // once the writer has finished it.
  void cancel();
  // The output receiver sees buffers only while the engine runs (set by the
  // engine wiring; unset: always).
  std::function<bool()> engineIsRunning;

  void endFromCallback() override;
  void cancelFromCallback() override;
  void failFromCallback(RecorderAlerts::StopReason reason) override;
  // The disk alert's answer is what happens to the take: "Yes" ends it, keeps
  // it and posts "LIVE_REC_STOPPED" (the take is offered as after REC); "No"
  // drops it (and "LIVE_REC_CANCELLED" follows).
  void alertView_clickedButtonAtIndex(int index) override;
  // The app quits: a recording in progress is finished and kept, still marked
  // as in progress (the quit interrupted it).
  void willTerminate();
  // The stage page goes away mid-take (home, the tutorial): the recording is
  // finished at once and stays marked as in progress, to be kept as a quit
  // keeps it.
  void interrupt() {
    if (isRecording) finishTake();
  }
  // The app quits while the take that ended waits, sent nowhere, in the export
  // popup: it is marked as interrupted, so that the quit keeps it in
  // Documents as it keeps a take the quit ended.
  void keepEndedTakeAtQuit();
  void deleteTempFile();
  // The user does not keep the take that ended: its file is removed. A take
  // still being recorded is left alone (cancel() drops it).
  void cancelSaving();
  // The current (or last) take's length in whole seconds, rounded.
  int64_t getLengthInSec() const;

  // Frames in the file of the last recording that ended.
  uint64_t lastFramesWritten() const { return lastFramesWritten_; }
  std::string temporaryFilePath() const;
  std::string takeInProgressPath() const;

 protected:
  std::string folderOfFile() const override;
  bool receiverServesRequests() const override;

 private:
  // Finishes the file of the recording in progress and leaves the recorder idle.
  void finishTake();
  void markTakeInProgress(bool inProgress);

  uint64_t lastFramesWritten_ = 0;
};
