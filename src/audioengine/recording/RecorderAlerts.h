// What the recorders tell the user. The engine only declares it; the app's
// recording installer shows the alerts, and until one is set nothing is shown.
// Main thread only.
#pragma once

#include <functional>

class RecorderAlerts {
 public:
  enum class StopReason { WriteFailed, SizeLimit };

  virtual ~RecorderAlerts() = default;
  // The disk is nearly full: asks whether to keep the recording. `answer`
  // (true: keep it) may be called at once or later, on the main thread.
  virtual void askKeepOnLowDiskSpace(std::function<void(bool keep)> answer) { (void)answer; }
  // The live recording could not begin.
  virtual void recordingCouldNotStart() {}
  // The offline render's file could not be opened.
  virtual void exportFileCouldNotBeWritten() {}
  // The live recording stopped by itself; what was recorded is kept.
  virtual void recordingStoppedAndKept(StopReason reason) { (void)reason; }
};
