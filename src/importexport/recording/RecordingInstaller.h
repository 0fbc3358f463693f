// Installs recording and export in the running app: the recorders' alerts and
// their trim to AAC, the start-up sweep of earlier runs' temporary folders
// (recovering the takes they were recording), the recordings library's first
// listing, the quit hook that finishes a take in progress, recovers it and
// removes this run's folder, and the same keeping of a take that leaving the
// stage page ended (said in the window); and the popups. Main thread; once, at
// start-up, after the engine is wired.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/ObserverToken.h"

class RecordingAlerts;
class ViewController;

class RecordingInstaller {
 public:
  static void install();
  // Hangs the export and processing popups on the stage popups mount and says
  // in one alert which recordings the start-up sweep recovered; runs once the
  // root view has loaded.
  static void installPopups(ViewController& vc);
  // Tests: undoes install().
  static void uninstall();

 private:
  // Moves the take that leaving the stage page ended into Documents and says
  // where (or that it could not, the take then waiting for the quit).
  static void keepInterruptedTake();
  struct State;
  static std::unique_ptr<State>& state();
};
