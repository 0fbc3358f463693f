// App transport host: see AppTransportHost.h.
#include "app/shell/AppTransportHost.h"

#include <memory>

#include "app/shell/UIController.h"
#include "audioengine/midi/MidiController.h"
#include "audioengine/interapp/IAAController.h"
#include "stage/world/MStage.h"

int AppTransportHost::currentPage() const {
  return UIController::instance().currentpage;
}

void AppTransportHost::stagePlay() {
  // The local shared_ptr keeps the stage alive until play() returns, even if the controller lets
  // go of it during the call. With no stage the request is dropped.
  if (const std::shared_ptr<MStage> stage = UIController::instance().stage) stage->play();
}

void AppTransportHost::stagePause() {
  // Holds its own reference for the length of the call, as stagePlay does.
  if (const std::shared_ptr<MStage> stage = UIController::instance().stage) stage->pause();
}

void AppTransportHost::midiPlay() {
  MidiController::instance().play();
}

void AppTransportHost::midiStop() {
  MidiController::instance().stop();
}

void AppTransportHost::iaaPlay() {
  IAAController::instance().play();
}

void AppTransportHost::iaaStop() {
  IAAController::instance().stop();
}
