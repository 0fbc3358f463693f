// A song whose file nobody may write (mode 0444), in the whole app, in a
// window of 1280 x 900 and of 2560 x 1600 pixels: it opens locked with an
// alert that lies inside the window, its words whole, and that names the
// padlock, as the screen shows it; the padlock's menu and the song's tile
// offer no Unlock, only a copy to change; the tile shows the padlock.
// Duplicate gives an editable copy; the file stays as it was, mode included.
#include <sys/stat.h>

#include "platform/foundation/DispatchQueue.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Strings.h"
#include "stage/objects/ObjectKind.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "stagetools/strips/StageToolsFileMenu.h"

namespace {

using tarvo::AlertView;
using tarvo::Strings;

struct WriteProtectedSongTest : StageToolsAppFixture, ::testing::WithParamInterface<tarvo::Size> {
  // The scale the window draws at for its size in pixels, as a real window picks it.
  static double scaleFor(tarvo::Size pixels) {
    return tarvo::Window::letterbox({1024, 768}, pixels).size.width / 1024;
  }
  static std::vector<std::string> titles(const AlertView& alert) {
    std::vector<std::string> t;
    for (int i = 0; i < alert.numberOfButtons(); ++i) t.push_back(alert.buttonTitleAt(i));
    return t;
  }
  // The alert's box lies inside the window and its text is drawn whole.
  void expectInsideTheWindowAndWhole(AlertView& alert) {
    const tarvo::Rect window = app->window()->rootView().bounds();
    std::vector<tarvo::View*> parts{alert.textScrollView()};
    for (int i = 0; i < alert.numberOfButtons(); ++i) parts.push_back(alert.buttonAt(i));
    for (tarvo::View* v : parts) {
      const tarvo::Rect r = v->convertRectTo(v->bounds(), nullptr);
      EXPECT_TRUE(window.contains({r.minX(), r.minY()}) && window.contains({r.maxX() - 1, r.maxY() - 1}))
          << "a part of the alert lies outside the window";
    }
    for (const auto& v : alert.textScrollView()->subviews())
      if (auto label = std::dynamic_pointer_cast<tarvo::Label>(v); label && !label->text().empty()) {
        EXPECT_FALSE(label->truncatedWhenDrawn()) << label->text();
        EXPECT_EQ(label->drawnFontSize(), label->font().pointSize()) << label->text();
      }
  }
  void goHome() {
    NotificationCenter::defaultCenter().post(AppNotifications::kMbuttonTouchupStageBack);
    advance(1.0);
    tarvo::DispatchQueue::global().waitIdle();  // the tiles' pictures and lock flags
    advance(0);
    ASSERT_EQ(UIController::instance().currentpage, 0);
  }
};

TEST_P(WriteProtectedSongTest, OpensLockedSaysSoInsideTheWindowAndOffersOnlyACopy) {
  // One of the user's songs, unlocked, named as the app names them, then write-protected.
  const std::string name = "20251218093012";
  launchWithTools(1);
  {
    MSongManager& songs = MSongManager::instance();
    songs.songslockedupdate("0002", false);
    ASSERT_TRUE(songs.song_setlocked(songs.getFilePath("0002"), false));
    fs::rename(songs.getFilePath("0002"), songs.getFilePath(name));
    ASSERT_EQ(::chmod(songs.getFilePath(name).c_str(), 0444), 0);
  }
  bar.reset();
  app.reset();
  launchWithTools(scaleFor(GetParam()));
  MSongManager& songs = MSongManager::instance();
  const std::string bytes = read(songs.getFilePath(name));

  ASSERT_NO_FATAL_FAILURE(openLockedWithAlert(name));
  MStage& stage = *UIController::instance().stage;
  const std::string said = AlertView::current()->message();
  EXPECT_NE(said.find("is write-protected"), std::string::npos) << said;
  EXPECT_NE(said.find("padlock"), std::string::npos) << "names the button as the screen shows it: " << said;
  EXPECT_EQ(said.find("FILE"), std::string::npos) << "no button is called FILE: " << said;
  advance(0.3);
  app->window()->render();
  expectInsideTheWindowAndWhole(*AlertView::current());
  snapshot("write_protected_song_" + std::to_string(int(GetParam().width)) + ".png");
  AlertView::current()->dismiss(0);
  advance(0.1);

  // The padlock's menu: a copy, no Unlock.
  command().file();
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_EQ(titles(*AlertView::current()),
            (std::vector<std::string>{Strings::localized("Common - Cancel"),
                                      Strings::localized("Common - Duplicate")}));
  AlertView::current()->dismiss(0);
  advance(0.1);
  // Asked all the same, it stays locked and says why.
  command().filemenu().answer(StageToolsFileMenu::kLockOrUnlock);
  EXPECT_TRUE(stage.locked);
  EXPECT_FALSE(songs.doautosave());
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_NE(AlertView::current()->message().find("write-protected"), std::string::npos);
  EXPECT_NE(AlertView::current()->message().find("Duplicate"), std::string::npos);
  AlertView::current()->dismiss(0);
  advance(0.1);

  // Home: its tile shows the padlock, and its menu offers no lock either.
  goHome();
  HomeSongView* tile = vc().homeview()->showtile(name);
  ASSERT_NE(tile, nullptr);
  advance(0.1);
  tarvo::DispatchQueue::global().waitIdle();
  advance(0);
  EXPECT_TRUE(tile->islocked());
  EXPECT_DOUBLE_EQ(tile->getlockbutton()->alpha(), 1);
  EXPECT_FALSE(songs.songsislocked(name)) << "shown by its file's mode, not taken into the list of locks";
  tile->plus();
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_EQ(titles(*AlertView::current()), (std::vector<std::string>{Strings::localized("Common - Cancel"),
                                                                     Strings::localized("Common - Duplicate"),
                                                                     Strings::localized("Common - Delete")}));
  AlertView::current()->dismiss(0);
  advance(0.1);

  // The padlock's Duplicate: an editable copy; the file stays as it was.
  tapTile(name);
  ASSERT_EQ(UIController::instance().currentpage, 1);
  if (AlertView::current()) AlertView::current()->dismiss(0);
  advance(0.1);
  MStage& again = *UIController::instance().stage;
  const size_t opened = again.objects().size();
  command().file();
  ASSERT_NE(AlertView::current(), nullptr);
  AlertView::current()->dismiss(1);
  advance(0.3);
  const std::string copy = songs.currentsongfilename();
  ASSERT_NE(copy, name);
  EXPECT_FALSE(again.locked);
  EXPECT_TRUE(songs.doautosave());
  again.physic_shape_type = kindcode(ObjectKind::Planet);
  tap({400, 300});
  goHome();
  songs.waitforwrites();
  auto written = MSongManager::readsong(songs.getFilePath(copy));
  ASSERT_TRUE(written);
  EXPECT_EQ(written->mobjects.size(), opened + 1);
  EXPECT_EQ(read(songs.getFilePath(name)), bytes);
  struct stat st {};
  ASSERT_EQ(::stat(songs.getFilePath(name).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, WriteProtectedSongTest,
                         ::testing::Values(tarvo::Size{1280, 900}, tarvo::Size{2560, 1600}),
                         [](const auto& info) {
                           return std::to_string(int(info.param.width)) + "x" +
                                  std::to_string(int(info.param.height));
                         });

}  // namespace
