// The recorders' alerts, shown on the root view's alerts layer.
#pragma once

#include "audioengine/recording/RecorderAlerts.h"

// Holds no data of its own, only the texts and the calls that present them. RecordingInstaller
// registers one instance with RecController by plain pointer, so it must live until that pointer
// is withdrawn.
class RecordingAlerts : public RecorderAlerts {
 public:
  // The low-disk question, asked while the take goes on (RecController::kLowDiskSpaceBytes).
  static constexpr const char* kDiskSpaceTitle = "The disk is almost full: keep this recording?";
  // Names both the limit and the buttons, so it has to change together with the labels and the
  // static_assert in askKeepOnLowDiskSpace().
  static constexpr const char* kDiskSpaceMessage =
      "Less than 100 MB is left on the disk. The recording goes on until you answer: Yes ends it and opens "
      "the export popup with it, No ends it and drops it.";
  static constexpr const char* kStartFailedMessage =
      "Sorry, there was an error while trying to record. Please try again.";
  static constexpr const char* kWriteFailedMessage =
      "Sorry, there was an error while trying to write the file.";
  static constexpr const char* kStoppedWriteMessage =
      "The recording stopped because the file could not be written. What was recorded until then is kept.";
  static constexpr const char* kStoppedSizeMessage =
      "The recording reached the largest size a WAVE file can hold and stopped. It is kept.";

  // The answer arrives later, through the alert's callback: true for Yes, false for any other
  // button index.
  void askKeepOnLowDiskSpace(std::function<void(bool keep)> answer) override;
  void recordingCouldNotStart() override;
  void exportFileCouldNotBeWritten() override;
  void recordingStoppedAndKept(StopReason reason) override;
};
