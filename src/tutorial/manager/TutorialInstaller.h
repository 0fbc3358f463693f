// Wires the tutorial into the app: the manager answers the stage's, the
// controls' and stage tools', the song manager's and the root view
// controller's tutorial seams, and the overlay hangs on the root view's
// tutorial mount once the root view has loaded.
#pragma once

#include "app/shell/AppDelegate.h"

class TutorialInstaller {
 public:
  // Call after the stage tools' install hook is set: the overlay's install runs after it.
  static void install(AppDelegate::LaunchOptions& options);
  // Takes the manager out of the stage's and the stage tools' seams.
  static void uninstall();
};
