// The song manager (MSongManager) as the root view controller uses it: new,
// load, save, screenshot and autosave of the current song, and Duplicate's
// copy of the open stage as a new song.
#pragma once

#include "app/services/ShellSongServices.h"

class SongManagerAdapter : public ShellSongServices {
 public:
  void song_new(MStage& stage) override;
  bool song_load(MStage& stage, const std::string& filename) override;
  bool song_save(MStage& stage) override;
  void song_screenshot(MStage& stage, const std::string& filename, bool cleanstage) override;
  void song_autosave_start() override;
  void song_autosave_stop() override;
  std::string currentsongfilename() const override;
  bool songchanged() const override;
  bool song_keepasnew(MStage& stage) override;
  std::string lastsavefailure() const override;
};
