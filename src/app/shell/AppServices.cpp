// Registry of the interface's neighbours (plain pointers, owned elsewhere).
#include "app/shell/AppServices.h"

#include "app/services/ControlsTutorialServices.h"
#include "app/services/SongServices.h"

namespace {
// Each pointer stays null until its setter runs, so callers of the getters have to test the
// result.
StageServices* gStage = nullptr;
SongServices* gSongs = nullptr;
EngineServices* gEngine = nullptr;
ControlsTutorialServices* gTutorial = nullptr;
bool gHelpAvailable = false;
}  // namespace

StageServices* AppServices::stage() {
  return gStage;
}
SongServices* AppServices::songs() {
  return gSongs;
}
EngineServices* AppServices::engine() {
  return gEngine;
}
ControlsTutorialServices* AppServices::tutorial() {
  return gTutorial;
}
void AppServices::setStage(StageServices* s) {
  gStage = s;
}
void AppServices::setSongs(SongServices* s) {
  gSongs = s;
}
void AppServices::setEngine(EngineServices* e) {
  gEngine = e;
}
void AppServices::setTutorial(ControlsTutorialServices* t) {
  gTutorial = t;
}

// An absent or inactive tutorial short-circuits to true. Only an active one is asked about the
// action, so it can hold back tools outside its current lesson.
bool AppServices::toolsactionenabled(int action) {
  return !gTutorial || !gTutorial->active() || gTutorial->toolsactionenabled(action);
}

// Unlike toolsactionenabled, this reports the action without testing active() first, so a
// registered tutorial hears of it even while inactive.
void AppServices::checktoolsaction(int action) {
  if (gTutorial) gTutorial->checktoolsaction(action);
}

void AppServices::saveneeded() {
  if (gSongs) gSongs->saveneeded();
}

void AppServices::setHelpAvailable(bool available) {
  gHelpAvailable = available;
}

bool AppServices::helpavailable() {
  return gHelpAvailable;
}

// Drops the pointers without deleting anything. Afterwards the getters return null, saveneeded
// does nothing and toolsactionenabled answers true for every action.
void AppServices::shutdown() {
  gStage = nullptr, gSongs = nullptr, gEngine = nullptr, gTutorial = nullptr;
  gHelpAvailable = false;
}

void AppServices::resetForTests() {
  shutdown();
}
