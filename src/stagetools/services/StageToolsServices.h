// Where the stage tools find the tutorial. Registering one also makes it the
// controls' tutorial (AppServices), so that the gates, the reports and the
// step control answer from one object. Main thread only.
#pragma once

class StageToolsTutorialServices;

class StageToolsServices {
 public:
  // The registered tutorial, or an idle one that is never active.
  static StageToolsTutorialServices& tutorial();
  // Null restores the idle tutorial.
  static void setTutorial(StageToolsTutorialServices* t);
};
