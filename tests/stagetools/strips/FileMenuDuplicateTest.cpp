// FILE → Duplicate in the whole app: a song that opened with parts left out
// (past the object limit or the ball count, or damaged) cannot be unlocked
// but duplicates into an editable copy of what opened, its own file staying
// byte for byte as it was; the song's tile and its copy's both show the stage
// as it was.
#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Image.h"
#include "stage/PartlyReadableSongs.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "stagetools/strips/StageToolsFileMenu.h"

namespace {

using tarvo::AlertView;

struct FileMenuDuplicateTest : StageToolsAppFixture {
  void menu(int answer) {
    command().file();
    ASSERT_NE(AlertView::current(), nullptr);
    AlertView::current()->dismiss(answer);
    advance(0.3);
  }
  void closeAlert() {
    if (AlertView::current()) AlertView::current()->dismiss(0);
    advance(0.1);
  }
  // What the stage's back button posts (the button itself hides in full
  // screen; Escape would first clear a selection).
  void goHome() {
    NotificationCenter::defaultCenter().post(AppNotifications::kMbuttonTouchupStageBack);
    advance(1.0);
    // The tiles' pictures, decoded on the shared queue, shown by the main loop.
    tarvo::DispatchQueue::global().waitIdle();
    advance(0);
    ASSERT_EQ(UIController::instance().currentpage, 0);
  }
};

TEST_F(FileMenuDuplicateTest, APartlyReadableSongDuplicatesIntoAnEditableCopy) {
  launchWithTools(1);
  app.reset();
  bar.reset();
  const auto files = partsongs::writepartsongs("part");
  ASSERT_EQ(files.size(), partsongs::partdamages().size());
  launchWithTools(1);
  for (size_t i = 0; i < files.size(); ++i) {
    MSongManager& songs = MSongManager::instance();  // this launch's
    const std::string damage = partsongs::partdamages()[i].name;
    if (damage != "objects past the limit" && damage != "two objects and a rope" &&
        damage != "balls past the stage's ball count")
      continue;
    SCOPED_TRACE(damage);
    const auto& [name, bytes] = files[i];
    ASSERT_NO_FATAL_FAILURE(openLockedWithAlert(name));
    MStage& stage = *UIController::instance().stage;
    closeAlert();
    EXPECT_EQ(AlertView::current(), nullptr);

    // Unlock keeps it locked and says why.
    menu(StageToolsFileMenu::kLockOrUnlock);
    EXPECT_TRUE(stage.locked);
    EXPECT_FALSE(songs.doautosave());
    ASSERT_NE(AlertView::current(), nullptr);
    EXPECT_NE(AlertView::current()->message().find("Duplicate"), std::string::npos)
        << AlertView::current()->message();
    closeAlert();

    // Duplicate: what opened, under a new name, unlocked and written at once.
    const size_t tiles = vc().homeview()->songfiles().size();
    const size_t opened = stage.objects().size();
    menu(StageToolsFileMenu::kDuplicate);
    const std::string copy = songs.currentsongfilename();
    ASSERT_NE(copy, name);
    EXPECT_FALSE(stage.locked);
    EXPECT_TRUE(songs.doautosave());
    EXPECT_EQ(vc().homeview()->songfiles().size(), tiles + 1);
    auto written = MSongManager::readsong(songs.getFilePath(copy));
    ASSERT_TRUE(written);
    EXPECT_EQ(written->mobjects.size(), opened);

    // Editable: an object taken away and a planet placed are saved into the copy on going home.
    {
      const std::shared_ptr<MObject> last = stage.objects().back();
      stage.removeobject(last);
    }
    stage.physic_shape_type = kindcode(ObjectKind::Planet);
    tap({400, 300});
    ASSERT_EQ(stage.objects().size(), opened);
    goHome();
    songs.waitforwrites();
    written = MSongManager::readsong(songs.getFilePath(copy));
    ASSERT_TRUE(written);
    ASSERT_EQ(written->mobjects.size(), opened);
    EXPECT_EQ(written->mobjects.back().intFor("shape_type"), kindcode(ObjectKind::Planet));
    EXPECT_EQ(read(songs.getFilePath(name)), bytes);

    // The copy opens whole: unlocked, without an alert.
    tapTile(copy);
    ASSERT_EQ(UIController::instance().currentpage, 1);
    EXPECT_FALSE(UIController::instance().stage->locked);
    EXPECT_EQ(AlertView::current(), nullptr);
    EXPECT_EQ(UIController::instance().stage->objects().size(), opened);
    app->applicationWillTerminate();
    EXPECT_EQ(read(songs.getFilePath(name)), bytes);
    app.reset();
    bar.reset();
    launchWithTools(1);
  }
  for (const auto& [name, bytes] : files)
    EXPECT_EQ(read(MSongManager::instance().getFilePath(name)), bytes) << name;
}

// FILE → Duplicate with an object selected: back home, the song's tile and
// its copy's both show the stage as it was, without the selection frame (the
// stage is paused, so nothing moves in between).
TEST_F(FileMenuDuplicateTest, BothTilesShowTheStageAsItWasWithoutTheSelection) {
  openNewSong(1);
  MSongManager& songs = MSongManager::instance();
  MStage& stage = *UIController::instance().stage;
  const std::string original = songs.currentsongfilename();
  ASSERT_FALSE(original.empty());
  stage.objectsadd(MObjectBasic::make(&stage, 0, 1, cpv(500, 400), 1.0f));
  stage.pause();
  advance(0.5);
  // The stage's picture with nothing selected, under a name no tile shows.
  ASSERT_TRUE(songs.song_screenshot(stage, "unselected", false));
  const std::string unselected = read(MSongManager::screenshotpath("unselected"));
  ASSERT_FALSE(unselected.empty());
  stage.setselectionobject(stage.objects().back());
  stage.objectselectionview.updateframe();
  stage.objectselectionview.updatedisplay();

  menu(StageToolsFileMenu::kDuplicate);
  const std::string copy = songs.currentsongfilename();
  ASSERT_NE(copy, original);
  goHome();
  for (const std::string& name : {original, copy}) {
    SCOPED_TRACE(name);
    const std::string shot = MSongManager::screenshotpath(name);
    EXPECT_TRUE(read(shot) == unselected);
    HomeSongView* tile = nullptr;
    for (HomeSongView* t : vc().homeview()->tiles())
      if (t->filename() == name) tile = t;
    ASSERT_NE(tile, nullptr);
    const tarvo::ImageRef shown = tile->getimgview()->image();
    ASSERT_TRUE(shown);
    // Decoded as the tile decodes it: at the size it is shown at.
    const tarvo::ImageRef picture =
        tarvo::Image::fromFile(shot, 1, {double(shown->pixelWidth()), double(shown->pixelHeight())});
    ASSERT_TRUE(picture);
    EXPECT_EQ(shown->pixel(235, 176), picture->pixel(235, 176)) << "the tile shows the placeholder";
  }
}

}  // namespace
