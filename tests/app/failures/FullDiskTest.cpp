// The disk fills while a song is edited: going home keeps the stage open with
// its edits and an alert naming the system's reason; the autosave goes on
// trying; closing the window with the song still unsaved asks first.
#include <cerrno>

#include "app/failures/FailuresFixture.h"
#include "platform/foundation/AtomicFile.h"
#include "stage/song/MSong.h"

namespace {

struct FullDiskTest : FailuresTest {
  // Every song write fails as on a full disk.
  static void fillDisk() {
    tarvo::AtomicFile::setBeforeRenameHookForTests([](const std::string& temp) {
      if (temp.find("/.data/tarvo/") == std::string::npos) return true;
      errno = ENOSPC;
      return false;
    });
  }
  static void freeDisk() { tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr); }
  void TearDown() override {
    freeDisk();
    FailuresTest::TearDown();
  }
  // A new song with a ball placed on it, on a full disk.
  MStage& editOnAFullDisk() {
    launch();
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(0.5);
    MStage& stage = *UIController::instance().stage;
    fillDisk();
    stage.physic_shape_type = 0;
    tap({512, 300});
    return stage;
  }
  void tryToQuit() {
    app->window()->requestClose();
    advance(0.3);
  }
};

TEST_F(FullDiskTest, GoingHomeKeepsTheStageAndItsEditsAndSaysWhy) {
  MStage& stage = editOnAFullDisk();
  const size_t objects = stage.objects().size();
  const std::string name = MSongManager::instance().currentsongfilename();
  goHome();
  advance(0.5);
  EXPECT_EQ(UIController::instance().currentpage, 1);
  ASSERT_EQ(UIController::instance().stage.get(), &stage);
  EXPECT_EQ(stage.objects().size(), objects);
  EXPECT_FALSE(stage.paused);
  EXPECT_FALSE(app.assembly->stageTools()->isHidden());
  expectAlertOnMount("No space left on device");
  EXPECT_EQ(alert()->message().find("cannot be written"), std::string::npos) << alert()->message();
  snapshotAlert("failures_full_disk_home");
  closeAlert();
  EXPECT_EQ(alert(), nullptr);

  // Once there is room again, the autosave writes the edits and home is one tap away.
  freeDisk();
  advance(10.5);
  MSongManager::instance().waitforwrites();
  auto saved = MSongManager::readsong(MSongManager::getFilePath(name));
  ASSERT_NE(saved, nullptr);
  EXPECT_EQ(saved->mobjects.size(), objects);
  goHome();
  advance(0.5);
  EXPECT_EQ(UIController::instance().currentpage, 0);
  EXPECT_EQ(alert(), nullptr);
  tryToQuit();
  EXPECT_TRUE(app->window()->closing());
}

// The answer to the question: stay (0) or quit anyway (1).
struct QuitOnAFullDisk : FullDiskTest, ::testing::WithParamInterface<int> {};

TEST_P(QuitOnAFullDisk, AsksFirstAndDoesAsAnswered) {
  const int button = GetParam();
  MStage& stage = editOnAFullDisk();
  const size_t objects = stage.objects().size();
  tryToQuit();
  EXPECT_FALSE(app->window()->closing());
  expectAlertOnMount("No space left on device");
  ASSERT_NE(alert(), nullptr);
  EXPECT_NE(alert()->message().find("If you quit now"), std::string::npos) << alert()->message();
  ASSERT_EQ(alert()->numberOfButtons(), 2);
  if (button == 0) snapshotAlert("failures_full_disk_quit");
  tryToQuit();  // asked once, however often the window is closed
  EXPECT_EQ(tarvo::AlertView::queuedCount(), 0u);
  alert()->dismiss(button);
  advance(0.1);
  EXPECT_EQ(app->window()->closing(), button == 1);
  EXPECT_EQ(UIController::instance().currentpage, 1);
  EXPECT_EQ(stage.objects().size(), objects);
}

INSTANTIATE_TEST_SUITE_P(Answers, QuitOnAFullDisk, ::testing::Values(0, 1));

}  // namespace
