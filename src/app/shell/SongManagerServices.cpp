// SongManagerServices: forwards to MSongManager and reads UIController.
#include "app/shell/SongManagerServices.h"

#include "app/services/ControlsTutorialServices.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "platform/ui/Screen.h"
#include "stage/song/MSongManager.h"

void SongManagerServices::install() {
  // Both places get a plain pointer to this object, which gives them no ownership: call
  // uninstall() before the object is destroyed.
  AppServices::setSongs(this);
  MSongManager::setShellServices(this);
}

void SongManagerServices::uninstall() {
  // Each registration is cleared only while it still points here, so if another object has been
  // installed since, it stays in place. The two are checked separately because either may have
  // been replaced alone.
  if (AppServices::songs() == this) AppServices::setSongs(nullptr);
  // shell() gives a reference, hence the comparison of addresses.
  if (&MSongManager::shell() == this) MSongManager::setShellServices(nullptr);
}

std::string SongManagerServices::getFilePath(const std::string& filename) const {
  // The home page copies and removes song files: saves still queued land first.
  MSongManager::instance().waitforwrites();
  return MSongManager::getFilePath(filename);
}

std::string SongManagerServices::getInstantDateFileName() const {
  return MSongManager::instance().getInstantDateFileName();
}

bool SongManagerServices::songsislocked(const std::string& filename) const {
  return MSongManager::instance().songsislocked(filename);
}

void SongManagerServices::songslockedupdate(const std::string& filename, bool locked) {
  MSongManager::instance().songslockedupdate(filename, locked);
}

void SongManagerServices::songslockedremove(const std::string& filename) {
  MSongManager::instance().songslockedremove(filename);
}

bool SongManagerServices::song_setlocked(const std::string& path, bool locked) {
  return MSongManager::instance().song_setlocked(path, locked);
}

bool SongManagerServices::song_duplicate(const std::string& from, const std::string& to) {
  return MSongManager::instance().song_duplicate(from, to);
}

void SongManagerServices::saveneeded() {
  MSongManager::instance().saveneeded();
}

bool SongManagerServices::song_screenshotifmissing(const std::string& filename) {
  return MSongManager::instance().song_screenshotifmissing(filename);
}

MStage* SongManagerServices::currentstage() const {
  // A borrowed pointer, null when there is no stage. It holds no share in the stage, so it must
  // not be kept past the point where UIController drops it.
  return UIController::instance().stage.get();
}

double SongManagerServices::screenscale() const {
  return tarvo::Screen::scale();
}

double SongManagerServices::screenheight() const {
  const double h = UIController::instance().screensize.height;
  // A height of 0 or less, as before the screen size is set, is answered with 768, so callers
  // always get a positive height.
  return h > 0 ? h : 768;
}

float SongManagerServices::screenratio() const {
  return UIController::instance().screenratio;
}

int SongManagerServices::tutorialstep() const {
  const ControlsTutorialServices* t = AppServices::tutorial();
  // The tutorial is looked up at each call and may be null; 0 then stands for no step.
  return t ? t->currentstep() : 0;
}

int SongManagerServices::tutorialsubstep() const {
  const ControlsTutorialServices* t = AppServices::tutorial();
  return t ? t->currentsubstep() : 0;
}
