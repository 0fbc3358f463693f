// Builds the stage page's tools and hangs them on the root view: the top bar
// with its strips on the stage-tools mount, and the command bar handed to the
// dimming layer, which re-stacks it around itself while a popup is open. The
// shapes palette and the object toolbar are empty strips until they exist.
#pragma once

#include <memory>

class StageToolsView;
class ViewController;

class StageToolsInstaller {
 public:
  static std::shared_ptr<StageToolsView> install(ViewController& vc);
};
