// Gives the export popup on the stage popups' mount its destinations'
// handler; runs after the popup was installed.
#pragma once

class ViewController;

class ExportDestinationsInstaller {
 public:
  static void install(ViewController& vc);
};
