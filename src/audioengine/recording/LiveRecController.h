// The live recorder, at the depth the output receiver needs: it records the
// engine's output into "session.wav" in the temporary folder through a
// ring-fed writer, and ends or cancels on the main thread when the receiver
// asks.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "audioengine/recording/RecController.h"

class LiveRecController : public RecController {
 public:
  static LiveRecController& instance();
  static void resetForTests();

  // Main thread: opens the temporary file and arms the recorder.
  bool startRecording();
  // Main thread: the user ends / abandons the recording; the receiver then
  // asks for endFromCallback / cancelFromCallback.
  void requestEnd() { isEnding = true; }
  void requestCancel() { isCancelling = true; }

  void endFromCallback() override;
  void cancelFromCallback() override;

  bool isCounting() const { return isCounting_; }
  // Frames in the file of the last recording that ended.
  uint64_t lastFramesWritten() const { return lastFramesWritten_; }
  std::string temporaryFilePath() const;

 private:
  bool isCounting_ = false;
  uint64_t lastFramesWritten_ = 0;
};
