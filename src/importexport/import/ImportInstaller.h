// Puts the user-kit import on the root view: the dimmed background on the dim
// layer, the import popup and the documents popup on the stage-popups layer
// (their alerts go to the alerts layer).
#pragma once

class ViewController;

class ImportInstaller {
 public:
  static void install(ViewController& vc);
};
