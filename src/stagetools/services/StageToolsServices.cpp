/*
 * Keeps a borrowed pointer to the registered tutorial, so null must be registered before that
 * object dies; lookups then fall back to gIdle.
 */
#include "stagetools/services/StageToolsServices.h"

#include "app/shell/AppServices.h"
#include "stagetools/services/StageToolsTutorialServices.h"

namespace {
StageToolsTutorialServices gIdle;
StageToolsTutorialServices* gTutorial = nullptr;
}  // namespace

StageToolsTutorialServices& StageToolsServices::tutorial() {
  return gTutorial ? *gTutorial : gIdle;
}

void StageToolsServices::setTutorial(StageToolsTutorialServices* t) {
  gTutorial = t;
  AppServices::setTutorial(t);
}
