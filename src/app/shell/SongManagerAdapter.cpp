// Forwards to MSongManager::instance().
#include "app/shell/SongManagerAdapter.h"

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
void SongManagerAdapter::song_load(MStage& stage, const std::string& filename) {
  songs().song_load(stage, filename);
}
void SongManagerAdapter::song_save(MStage& stage) {
  songs().song_save(&stage);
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
