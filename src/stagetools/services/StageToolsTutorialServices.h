// What the stage tools use of the tutorial beyond the controls' gate and
// report: leaving it and moving it on. The tutorial implements it and
// registers it with StageToolsServices; until then the idle answers stand:
// not running, step -1, started from nowhere.
#pragma once

#include "app/services/ControlsTutorialServices.h"

class StageToolsTutorialServices : public ControlsTutorialServices {
 public:
  bool active() const override { return false; }
  bool toolsactionenabled(int) const override { return true; }
  void checktoolsaction(int) override {}
  // Ends the tutorial: step -1, not active.
  virtual void stop() {}
  virtual void stepnext() {}
  // 0..3 while running, -1 otherwise.
  int currentstep() const override { return -1; }
  // Where the running tutorial was started: 0 first new song, 1 home page, 2 stage page.
  virtual int frompage() const { return -1; }
};
