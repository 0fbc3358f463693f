// A song file that cannot be read keeps the user on the home page with an
// alert naming it; nothing is written for it, and the home stage's song never
// lands in the songs folder.
#include "app/failures/FailuresFixture.h"

TEST_F(FailuresTest, TruncatedSongStaysHomeWithAnAlertAndWritesNothing) {
  launch();
  const std::string good = bytesOf(songsDir() + "/0003");
  const std::string name = "20260101120000";
  writeBytes(songsDir() + "/" + name, good.substr(0, good.size() / 2));
  app.reset();
  launch();
  const auto before = documentsSnapshot();

  tapTile(name);
  EXPECT_EQ(UIController::instance().currentpage, 0);
  EXPECT_EQ(UIController::instance().stage, nullptr);
  ASSERT_NE(vc().homestage(), nullptr);
  EXPECT_FALSE(vc().homestage()->objects().empty());
  expectAlertOnMount(name);
  snapshotAlert("failures_song_load");
  closeAlert();

  // Going home as the stage's back button would, and an autosave period, write nothing.
  goHome();
  advance(12);
  EXPECT_EQ(changedPaths(before, documentsSnapshot()), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(songsDir() + "/homestage"));

  // The page still works: a good song opens.
  tapTile("0003");
  EXPECT_EQ(UIController::instance().currentpage, 1);
  ASSERT_NE(UIController::instance().stage, nullptr);
  EXPECT_FALSE(UIController::instance().stage->objects().empty());
}

TEST_F(FailuresTest, HomeStageSongIsNeverWrittenIntoTheSongsFolder) {
  launch();
  // The home stage's song is the current one until a song opens: no save may name it.
  MSongManager& m = MSongManager::instance();
  ASSERT_EQ(m.currentsongfilename(), "homestage");
  m.saveneeded();
  EXPECT_FALSE(m.song_save(vc().homestage()));
  m.song_autosave_start();
  advance(12);
  m.song_autosave_stop();
  EXPECT_FALSE(fs::exists(songsDir() + "/homestage"));
  EXPECT_FALSE(fs::exists(MSongManager::screenshotpath("homestage")));
}
