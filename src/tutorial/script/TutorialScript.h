// The tutorial's script: what entering each substep does to the stage and the
// tool panels (one table of (step, substep) -> entry actions), ending with
// "TUTORIAL_STEPUPDATE" for the overlay. Every stage operation is skipped
// when there is no current stage.
#pragma once

#include <vector>

class TutorialManager;

class TutorialScript {
 public:
  struct Row {
    int step;
    int substep;
    void (*entry)(TutorialManager&);
  };

  // The entry actions of the manager's current step and substep, then the
  // overlay's notification; a step outside 0..3 does nothing at all.
  static void run(TutorialManager& m);
  static const std::vector<Row>& rows();

  // The delayed companions of Steps 3.6 and 4.2.
  static void showshapetoolbar();
  static void selectsourceandshowshapetoolbar();
};
