// The recorders' alerts: see RecordingAlerts.h.
#include "importexport/recording/RecordingAlerts.h"

#include <memory>
#include <string>
#include <vector>

#include "app/shell/AppAlert.h"
#include "audioengine/recording/RecController.h"
#include "platform/ui/AlertView.h"

namespace {
void inform(const std::string& message) {
  // An empty title and no further buttons: OK is the only choice, and nothing waits for it.
  AppAlert::present(std::make_shared<tarvo::AlertView>("", message, "OK", std::vector<std::string>{}));
}
}  // namespace

void RecordingAlerts::askKeepOnLowDiskSpace(std::function<void(bool keep)> answer) {
  // Stops the build if the limit moves away from 104,857,600 bytes while the message still says
  // 100 MB.
  static_assert(RecController::kLowDiskSpaceBytes == 100ull << 20, "the question names the limit");
  auto alert = std::make_shared<tarvo::AlertView>(
      kDiskSpaceTitle, kDiskSpaceMessage, "No", std::vector<std::string>{"Yes"},
      [answer = std::move(answer)](tarvo::AlertView&, int index) { answer(index == 1); });
  alert->setDestructiveButtonIndex(0);  // No drops the take
  AppAlert::present(alert);
}

void RecordingAlerts::recordingCouldNotStart() {
  inform(kStartFailedMessage);
}

void RecordingAlerts::exportFileCouldNotBeWritten() {
  inform(kWriteFailedMessage);
}

void RecordingAlerts::recordingStoppedAndKept(StopReason reason) {
  // Only SizeLimit has its own text; another reason, including one added later, gets the write
  // message.
  inform(reason == StopReason::SizeLimit ? kStoppedSizeMessage : kStoppedWriteMessage);
}
