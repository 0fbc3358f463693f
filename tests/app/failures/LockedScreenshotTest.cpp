// A locked song's tile picture stays the picture of the song as stored: the
// edits of a session on it are never drawn over it.
#include "app/failures/FailuresFixture.h"

TEST_F(FailuresTest, LockedSongScreenshotIsNeverRewritten) {
  launch();
  MSongManager& m = MSongManager::instance();
  // Installed demos are locked by the app's list even when the file's own flag is off.
  const std::string song = songsDir() + "/0004";
  ASSERT_TRUE(m.song_setlocked(song, false));
  ASSERT_TRUE(m.songsislocked("0004"));
  const std::string shot = MSongManager::screenshotpath("0004");
  writeBytes(shot, bytesOf(shotsDir() + "/0004@2x.jpg"));
  const std::string shotBytes = bytesOf(shot), songBytes = bytesOf(song);
  ASSERT_FALSE(shotBytes.empty());

  tapTile("0004");
  ASSERT_EQ(UIController::instance().currentpage, 1);
  MStage& stage = *UIController::instance().stage;
  for (int i = 0; i < 3; ++i) {
    stage.physic_shape_type = 0;
    tap({400.0 + 50 * i, 300});
  }
  advance(11);  // an autosave period
  goHome();
  advance(0.5);
  EXPECT_EQ(bytesOf(shot), shotBytes);
  EXPECT_EQ(bytesOf(song), songBytes);

  // Quitting on the stage page leaves it too.
  tapTile("0004");
  ASSERT_EQ(UIController::instance().currentpage, 1);
  tap({600, 300});
  app->applicationWillTerminate();
  EXPECT_EQ(bytesOf(shot), shotBytes);
  EXPECT_EQ(bytesOf(song), songBytes);
}
