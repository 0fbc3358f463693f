// The command bar at the top of the stage page: play/pause, REC, FILE, the
// kit-set strip, MIXER, FX, SETTINGS and UNDO.
#pragma once

#include "stagetools/strips/StageToolsStrip.h"

class StageToolsCommandView : public StageToolsStrip {
 public:
  StageToolsCommandView();
  ~StageToolsCommandView() override;

  void show() override;
  void hide() override;
  // The play/pause picture from the stage's paused flag.
  void playpauseupdate();
};
