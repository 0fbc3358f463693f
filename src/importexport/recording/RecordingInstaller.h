// Installs recording and export in the running app: the recorders' alerts,
// the start-up sweep of earlier runs' temporary folders (recovering their
// takes), the recordings library's first listing, and the quit hook that
// finishes and keeps a recording in progress. Main thread; once, at start-up,
// after the engine is wired.
#pragma once

#include <memory>
#include <vector>

#include "platform/foundation/ObserverToken.h"

class RecordingAlerts;

class RecordingInstaller {
 public:
  static void install();
  // Tests: undoes install().
  static void uninstall();

 private:
  struct State;
  static std::unique_ptr<State>& state();
};
