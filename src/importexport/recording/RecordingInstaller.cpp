// Recording and export installer: see RecordingInstaller.h.
#include "importexport/recording/RecordingInstaller.h"

#include <filesystem>

#include "app/AppNotifications.h"
#include "app/shell/AppAlert.h"
#include "app/shell/ViewController.h"
#include "audioengine/EngineNotifications.h"
#include "audioengine/recording/LiveRecController.h"
#include "importexport/export/StageToolsExportView.h"
#include "importexport/export/StageToolsProcessingView.h"
#include "importexport/recording/AacRecordingTrimmer.h"
#include "importexport/recording/RecordingAlerts.h"
#include "importexport/recording/RecordingRecovery.h"
#include "importexport/recording/RecordingsLibrary.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Strings.h"

// RecController is given plain pointers to alerts and trimmer, so this must outlast their
// registration. The export popup is held weakly and is not kept alive from here.
struct RecordingInstaller::State {
  RecordingAlerts alerts;
  AacRecordingTrimmer trimmer;
  std::vector<std::string> recovered;  // said once the window is up
  std::weak_ptr<StageToolsExportView> exportview;
  std::vector<tarvo::ObserverToken> observers;
};

std::unique_ptr<RecordingInstaller::State>& RecordingInstaller::state() {
  static std::unique_ptr<State> s;
  return s;
}

void RecordingInstaller::install() {
  // A second call changes nothing until uninstall() has run.
  if (state()) return;
  state() = std::make_unique<State>();
  RecController::setAlerts(&state()->alerts);
  RecController::setTrimmer(&state()->trimmer);
  // The files found wait here until installPopups() can name them.
  state()->recovered = RecordingRecovery::sweepEarlierRuns();
  RecordingsLibrary::instance().updateRecordRefs();
  state()->observers.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kAppWillTerminate,
      [](const tarvo::Notification&) {
        // The live recorder deals with its own take first; the popup's unsent take follows, and
        // closing the run comes after both.
        LiveRecController::instance().willTerminate();
        // A take the export popup still offers is the user's too.
        if (auto view = state() ? state()->exportview.lock() : nullptr; view && view->holdsunsenttake())
          LiveRecController::instance().keepEndedTakeAtQuit();
        RecordingRecovery::closeThisRun();
      }));
  state()->observers.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
      AppNotifications::kStageToolsRecInterrupted,
      [](const tarvo::Notification&) { keepInterruptedTake(); }));
}

void RecordingInstaller::keepInterruptedTake() {
  // An empty path means nothing was kept. That brings an alert only if the take's file still
  // exists; otherwise nothing is said.
  const std::string kept = RecordingRecovery::keepInterruptedTake();
  if (!kept.empty())
    AppAlert::show("", AppAlert::format("Export - Kept on leaving", tarvo::AppPaths::forDisplay(kept)));
  else if (std::filesystem::exists(LiveRecController::instance().takeInProgressPath()))
    AppAlert::show("", tarvo::Strings::localized("Export - Not kept on leaving"));
}

void RecordingInstaller::installPopups(ViewController& vc) {
  // Without this layer no popups are made, but the recovered files below are still announced.
  if (tarvo::View* popups = vc.mount(RootMount::StagePopups)) {
    auto exportview = std::make_shared<StageToolsExportView>();
    if (state()) state()->exportview = exportview;
    popups->addSubview(exportview);
    popups->addSubview(std::make_shared<StageToolsProcessingView>());
  }
  if (state() && !state()->recovered.empty()) {
    std::string files;
    // Puts a line break between names only, so a single file stands alone and two take two lines.
    for (const std::string& f : state()->recovered) files += (files.empty() ? "" : "\n") + f;
    AppAlert::show("", AppAlert::format("Export - Recovered", files));
    // Emptied so that a later call does not announce the same files again.
    state()->recovered.clear();
  }
}

void RecordingInstaller::uninstall() {
  if (!state()) return;
  // Both pointers lead into State, so they are withdrawn before reset() destroys it.
  RecController::setAlerts(nullptr);
  RecController::setTrimmer(nullptr);
  state().reset();
}
