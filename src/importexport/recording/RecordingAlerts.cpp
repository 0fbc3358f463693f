// The recorders' alerts: see RecordingAlerts.h.
#include "importexport/recording/RecordingAlerts.h"

#include <memory>
#include <string>
#include <vector>

#include "app/shell/UIController.h"
#include "app/shell/ViewController.h"
#include "audioengine/recording/RecController.h"
#include "platform/ui/AlertView.h"

namespace {
void present(const std::shared_ptr<tarvo::AlertView>& alert) {
  ViewController* vc = UIController::instance().controller;
  if (tarvo::View* mount = vc ? vc->mount(RootMount::Alerts) : nullptr)
    alert->show(*mount);
  else
    alert->show();
}

void inform(const std::string& message) {
  present(std::make_shared<tarvo::AlertView>("", message, "OK", std::vector<std::string>{}));
}
}  // namespace

void RecordingAlerts::askKeepOnLowDiskSpace(std::function<void(bool keep)> answer) {
  static_assert(RecController::kLowDiskSpaceBytes == 100ull << 20, "the question names the limit");
  auto alert = std::make_shared<tarvo::AlertView>(
      kDiskSpaceTitle, kDiskSpaceMessage, "No", std::vector<std::string>{"Yes"},
      [answer = std::move(answer)](tarvo::AlertView&, int index) { answer(index == 1); });
  alert->setDestructiveButtonIndex(0);  // No drops the take
  present(alert);
}

void RecordingAlerts::recordingCouldNotStart() {
  inform(kStartFailedMessage);
}

void RecordingAlerts::exportFileCouldNotBeWritten() {
  inform(kWriteFailedMessage);
}

void RecordingAlerts::recordingStoppedAndKept(StopReason reason) {
  inform(reason == StopReason::SizeLimit ? kStoppedSizeMessage : kStoppedWriteMessage);
}
