// Forwards to MSongManager::instance().
#include "app/shell/SongManagerAdapter.h"

#include "app/shell/SongSaveFailureAlert.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/StageNotifications.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"

namespace {
MSongManager& songs() {
  return MSongManager::instance();
}
}  // namespace

void SongManagerAdapter::song_new(MStage& stage) {
  songs().song_new(stage);
}
bool SongManagerAdapter::song_load(MStage& stage, const std::string& filename) {
  return songs().song_load(stage, filename);
}
bool SongManagerAdapter::song_save(MStage& stage) {
  // A write finished off the main thread reports its failure when its result is applied.
  bool failed = false;
  tarvo::ObserverToken token = tarvo::NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kSongSaveFailed, [&failed](const tarvo::Notification&) { failed = true; });
  const bool saved = songs().song_save(&stage);
  songs().waitforwrites();
  return saved && !failed;
}
void SongManagerAdapter::song_screenshot(MStage& stage, const std::string& filename, bool cleanstage) {
  songs().song_screenshot(stage, filename, cleanstage);
}
void SongManagerAdapter::song_autosave_start() {
  songs().song_autosave_start();
}
void SongManagerAdapter::song_autosave_stop() {
  songs().song_autosave_stop();
}
std::string SongManagerAdapter::currentsongfilename() const {
  return songs().currentsongfilename();
}
bool SongManagerAdapter::songchanged() const {
  return songs().ischanged();
}
bool SongManagerAdapter::song_keepasnew(MStage& stage) {
  MSongManager& m = songs();
  const bool waslocked = stage.locked;
  const std::string previous = m.currentsongfilename(), previousname = m.getsongname();
  stage.locked = false;
  m.setnewcurrentsongfilename();
  // Written at once: a copy that cannot be written gets no tile.
  bool saved = false;
  {
    SongSaveFailureAlert::Quiet quiet;  // the caller says so, as a copy that could not be made
    saved = song_save(stage);
  }
  if (!saved) {
    stage.locked = waslocked;
    m.setCurrentsongfilename(previous);
    m.setsongname(previousname);
    return false;
  }
  // The song's own tile shows the stage as it is now, as its copy's will (a
  // locked song keeps the picture it has).
  if (!previous.empty()) m.song_screenshot(stage, previous, false);
  if (waslocked) m.song_autosave_start();
  m.songslockedupdate(m.currentsongfilename(), false);
  return true;
}
std::string SongManagerAdapter::lastsavefailure() const {
  return songs().lastsavefailure();
}
