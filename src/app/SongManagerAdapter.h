// The song manager (MSongManager) behind the interface's two views of it: the
// root view controller's (new, load, save, screenshot, autosave) and the home
// page's (paths, names, lock flags).
#pragma once

#include "app/SongManagerServices.h"
#include "app/SongServices.h"

class SongManagerAdapter : public SongManagerServices, public SongServices {
 public:
  // SongManagerServices
  void song_new(MStage& stage) override;
  void song_load(MStage& stage, const std::string& filename) override;
  void song_save(MStage& stage) override;
  void song_screenshot(MStage& stage, const std::string& filename, bool cleanstage) override;
  void song_autosave_start() override;
  void song_autosave_stop() override;
  std::string currentsongfilename() const override;

  // SongServices
  std::string getFilePath(const std::string& filename) const override;
  std::string getInstantDateFileName() const override;
  bool songsislocked(const std::string& filename) const override;
  void songslockedupdate(const std::string& filename, bool locked) override;
  void songslockedremove(const std::string& filename) override;
  bool song_setlocked(const std::string& path, bool locked) override;
  void saveneeded() override;
};
