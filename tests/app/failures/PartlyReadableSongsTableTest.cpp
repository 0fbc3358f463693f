// Songs that open with some of their objects, ropes, sampler slots or scales
// left out, each opened by a tap: the song opens locked with one alert naming
// it, is played, left for the home page and quit on, and its file stays byte
// for byte as it was, with no picture drawn over it.
#include "app/failures/FailuresFixture.h"
#include "stage/PartlyReadableSongs.h"

namespace {

using PartlyReadableSongsTest = FailuresTest;

TEST_F(PartlyReadableSongsTest, EachOpensLockedWithOneAlertAndItsFileStaysAsItWas) {
  launch();
  app.reset();
  const auto files = partsongs::writepartsongs("part");
  ASSERT_EQ(files.size(), partsongs::partdamages().size());
  launch();
  for (size_t i = 0; i < files.size(); ++i) {
    const auto& [name, bytes] = files[i];
    SCOPED_TRACE(partsongs::partdamages()[i].name);
    tapTile(name);
    ASSERT_EQ(UIController::instance().currentpage, 1);
    ASSERT_NE(UIController::instance().stage, nullptr);
    MStage& stage = *UIController::instance().stage;
    EXPECT_TRUE(stage.locked);
    expectAlertOnMount(name);
    expectAlertOnMount(" " + std::to_string(partsongs::partdamages()[i].unread) + " ");
    expectAlertOnMount("Duplicate");
    EXPECT_EQ(tarvo::AlertView::queuedCount(), 0u);
    closeAlert();
    EXPECT_EQ(alert(), nullptr);
    // Played for a few seconds.
    EXPECT_FALSE(stage.paused);
    advance(3);
    goHome();
    advance(11);
    EXPECT_EQ(UIController::instance().currentpage, 0);
    EXPECT_EQ(alert(), nullptr);
    EXPECT_EQ(bytesOf(songsDir() + "/" + name), bytes);
    EXPECT_FALSE(fs::exists(MSongManager::screenshotpath(name)));
  }
  // Quit on the stage page of one of them.
  tapTile(files.front().name);
  closeAlert();
  tap({600, 300});
  app->applicationWillTerminate();
  app.reset();
  for (const auto& [name, bytes] : files) EXPECT_EQ(bytesOf(songsDir() + "/" + name), bytes) << name;
}

}  // namespace
