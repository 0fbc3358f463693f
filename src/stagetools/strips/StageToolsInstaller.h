// Builds the stage page's tools and hangs them on the root view: the top bar
// with its strips on the stage-tools mount, and the command bar handed to the
// dimming layer, which re-stacks it around itself while a popup is open; the
// settings, mixer, effects, scale-editor, kit-set chooser and kits popups on
// the stage-popups mount.
#pragma once

#include <memory>

class StageToolsShapeView;
class StageToolsView;
class ViewController;

class StageToolsInstaller {
 public:
  static std::shared_ptr<StageToolsView> install(ViewController& vc);
  // The selected-object toolbar with its five panels.
  static std::shared_ptr<StageToolsShapeView> makeshapeview();
};
