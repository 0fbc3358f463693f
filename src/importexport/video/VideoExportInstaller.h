// Installs the video exporter in the running app: the stage tells it of every
// physics step. Main thread; once, at start-up.
#pragma once

class VideoExportInstaller {
 public:
  static void install();
  // Tests: undoes install().
  static void uninstall();
};
