/*
 * Points the stage's, the stage tools' and the launch options' tutorial seams at the one
 * TutorialManager, and chains the overlay's install onto the stage tools hook.
 */
#include "tutorial/manager/TutorialInstaller.h"

#include "stage/world/MStage.h"
#include "stagetools/services/StageToolsServices.h"
#include "tutorial/manager/TutorialManager.h"
#include "tutorial/overlay/TutorialView.h"

void TutorialInstaller::install(AppDelegate::LaunchOptions& options) {
  TutorialManager& manager = TutorialManager::instance();
  MStage::setTutorialServices(&manager);
  // Also the controls' tutorial (AppServices), which the song manager's shell asks for the step.
  StageToolsServices::setTutorial(&manager);
  options.services.tutorial = &manager;
  // The earlier hook moves into the new one and runs first; an empty one is skipped.
  auto previous = std::move(options.installStageTools);
  options.installStageTools = [previous](ViewController& vc) {
    if (previous) previous(vc);
    TutorialView::install(vc);
  };
}

void TutorialInstaller::uninstall() {
  MStage::setTutorialServices(nullptr);
  StageToolsServices::setTutorial(nullptr);
}
