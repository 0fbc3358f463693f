// Saves that cannot write: one alert per failure streak, "save needed" kept
// and retried until a write succeeds; a new song that cannot be written says
// so and adds no tile.
#include "app/failures/FailuresFixture.h"
#include "stage/song/MSong.h"

TEST_F(FailuresTest, FailedAutosavesAlertOncePerStreakAndRetry) {
  launch();
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  advance(0.5);
  ASSERT_EQ(UIController::instance().currentpage, 1);
  MSongManager& m = MSongManager::instance();
  const std::string name = m.currentsongfilename();
  ASSERT_FALSE(name.empty());
  MStage& stage = *UIController::instance().stage;
  // Autosaves are written on the song manager's queue: each pass's result is
  // taken back on the main thread before anything is checked.
  auto autosave = [&](double seconds) {
    advance(seconds);
    m.waitforwrites();
    advance(0.1);
  };

  replaceFolderByFile(songsDir());
  stage.physic_shape_type = 0;
  tap({512, 300});
  const size_t objects = stage.objects().size();
  m.saveneeded();
  autosave(10.5);  // one autosave pass fails
  EXPECT_TRUE(m.issaveneeded());
  expectAlertOnMount("could not be saved");
  snapshotAlert("failures_song_save");
  closeAlert();
  autosave(20);  // two more failing passes in the same streak: no new alert
  EXPECT_EQ(alert(), nullptr);
  EXPECT_TRUE(m.issaveneeded());

  restoreFolder(songsDir());
  autosave(10.5);  // the retry writes the song
  EXPECT_FALSE(m.issaveneeded());
  auto saved = MSongManager::readsong(m.getFilePath(name));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->mobjects.size(), objects);
  EXPECT_EQ(alert(), nullptr);

  // A new streak alerts again.
  replaceFolderByFile(songsDir());
  m.saveneeded();
  autosave(10.5);
  expectAlertOnMount("could not be saved");
  closeAlert();
  restoreFolder(songsDir());
}

TEST_F(FailuresTest, NewSongThatCannotBeWrittenSaysSoAndAddsNoTile) {
  launch();
  const size_t tiles = vc().homeview()->songfiles().size();
  replaceFolderByFile(songsDir());
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  advance(0.5);
  expectAlertOnMount("could not be created");
  snapshotAlert("failures_song_new");
  closeAlert();
  EXPECT_EQ(UIController::instance().currentpage, 0);
  EXPECT_EQ(UIController::instance().stage, nullptr);
  EXPECT_EQ(vc().homeview()->songfiles().size(), tiles);
  ASSERT_NE(vc().homestage(), nullptr);
  advance(12);
  EXPECT_EQ(alert(), nullptr);  // nothing left to retry
  restoreFolder(songsDir());
  EXPECT_EQ(HomeView::listsongfiles().size(), tiles);
}
