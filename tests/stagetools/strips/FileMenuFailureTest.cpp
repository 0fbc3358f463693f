// The FILE menu's duplicate when the songs folder cannot be written: it says
// so, adds no tile and the open song stays the one it was.
#include "platform/ui/AlertView.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "stagetools/strips/StageToolsFileMenu.h"

using tarvo::AlertView;

TEST_F(StageToolsAppFixture, DuplicateThatCannotWriteSaysSoAndAddsNoTile) {
  openNewSong(1);
  MSongManager& songs = MSongManager::instance();
  const std::string name = songs.currentsongfilename();
  ASSERT_FALSE(name.empty());
  const size_t tiles = vc().homeview()->songfiles().size();
  const std::string folder = songsDir();
  // The real songs wait under another name while a plain file takes the folder's path, so nothing
  // can be created below that path and the copy has to fail.
  fs::rename(folder, folder + ".away");
  std::ofstream(folder) << "not a folder";

  command().file();
  ASSERT_NE(AlertView::current(), nullptr);
  // Dismissing the alert with this index is how the menu entry is chosen. The 0.3 seconds that
  // follow come before the failure alert is looked for.
  AlertView::current()->dismiss(StageToolsFileMenu::kDuplicate);
  advance(0.3);
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_NE(AlertView::current()->message().find("could not be duplicated"), std::string::npos)
      << AlertView::current()->message();
  EXPECT_EQ(AlertView::current()->superview(), vc().mount(RootMount::Alerts));
  snapshot("failures_duplicate.png");
  AlertView::current()->dismiss(0);
  EXPECT_EQ(songs.currentsongfilename(), name);
  EXPECT_EQ(vc().homeview()->songfiles().size(), tiles);

  // The plain file has to go first, because a directory cannot be renamed onto a file.
  fs::remove(folder);
  fs::rename(folder + ".away", folder);
  goHome();
  advance(0.5);
  // Counted again with the real folder back, once as the home page's tiles and once as a fresh
  // listing, so a stray copy would show in either.
  EXPECT_EQ(vc().homeview()->songfiles().size(), tiles);
  EXPECT_EQ(HomeView::listsongfiles().size(), tiles);
}
