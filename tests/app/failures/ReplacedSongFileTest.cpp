// Another program renames a file over the open song's, or removes it: going
// home leaves whatever is there alone, saves the stage beside it as a new song
// with its own tile, and an alert says so.
#include <cstdio>

#include "app/failures/FailuresFixture.h"
#include "stage/song/MSong.h"

namespace {

// Renamed over (true) or removed (false).
struct ReplacedSongFileTest : FailuresTest, ::testing::WithParamInterface<bool> {};

TEST_P(ReplacedSongFileTest, GoingHomeSavesTheStageBesideItAndSaysSo) {
  const bool renamedOver = GetParam();
  launch();
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  advance(0.5);
  MStage& stage = *UIController::instance().stage;
  const std::string name = MSongManager::instance().currentsongfilename();
  const std::string path = MSongManager::getFilePath(name);
  const size_t tiles = vc().homeview()->songfiles().size();
  stage.physic_shape_type = 0;
  tap({512, 300});
  const size_t objects = stage.objects().size();

  if (renamedOver) {
    writeBytes(songsDir() + "/.theirs", "their file");
    ASSERT_EQ(std::rename((songsDir() + "/.theirs").c_str(), path.c_str()), 0);
  } else {
    ASSERT_TRUE(fs::remove(path));
  }
  goHome();
  advance(0.5);
  EXPECT_EQ(UIController::instance().currentpage, 0);
  expectAlertOnMount("replaced or removed by another program");
  snapshotAlert(renamedOver ? "failures_song_renamed_over" : "failures_song_removed");
  closeAlert();
  if (renamedOver)
    EXPECT_EQ(bytesOf(path), "their file");
  else
    EXPECT_FALSE(fs::exists(path));
  // The new song's tile comes last.
  ASSERT_EQ(vc().homeview()->songfiles().size(), tiles + 1);
  const std::string now = vc().homeview()->tiles().back()->filename();
  ASSERT_NE(now, name);
  auto saved = MSongManager::readsong(MSongManager::getFilePath(now));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->mobjects.size(), objects);
  EXPECT_TRUE(fs::exists(shotsDir() + "/" + now + "@2x.jpg")) << "the new song's tile has its picture";
}

INSTANTIATE_TEST_SUITE_P(Changes, ReplacedSongFileTest, ::testing::Values(true, false));

}  // namespace
