// SongManagerServices: the song manager as the interface sees it (the home
// page's SongServices) and the app shell as the song manager sees it (the
// current stage, the screen, the tutorial's step). install() registers it
// with AppServices and MSongManager; uninstall() takes it out again. Main
// thread only.
#pragma once

#include <string>

#include "app/services/SongServices.h"
#include "stage/song/SongShellServices.h"

class SongManagerServices : public SongServices, public SongShellServices {
 public:
  void install();
  void uninstall();

  // SongServices
  std::string getFilePath(const std::string& filename) const override;
  std::string getInstantDateFileName() const override;
  bool songsislocked(const std::string& filename) const override;
  void songslockedupdate(const std::string& filename, bool locked) override;
  void songslockedremove(const std::string& filename) override;
  bool song_setlocked(const std::string& path, bool locked) override;
  bool song_duplicate(const std::string& from, const std::string& to) override;
  void saveneeded() override;
  bool song_screenshotifmissing(const std::string& filename) override;

  // SongShellServices
  MStage* currentstage() const override;
  double screenscale() const override;
  double screenheight() const override;
  float screenratio() const override;
  // The running tutorial's step and substep (0 without a tutorial).
  int tutorialstep() const override;
  int tutorialsubstep() const override;
};
