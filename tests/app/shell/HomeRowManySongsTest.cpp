// The home row of a big library: among 3,000 songs a tile's menu duplicates
// and deletes, the tiles after a deleted one move up, and a tap far along the
// row opens its song, while the row holds views only for the tiles near view.
#include "app/shell/WholeAppFixture.h"
#include "platform/ui/Strings.h"

namespace {

struct HomeRowManySongsTest : WholeAppTest {
  static constexpr size_t kMostTiles = 12;
  // Opens the tile's menu with its corner button.
  void openMenu(HomeSongView& tile) {
    const tarvo::Rect b = tile.getplusbutton()->bounds();
    tap(tile.getplusbutton()->convertPointTo({b.midX(), b.midY()}, nullptr));
  }
};

TEST_F(HomeRowManySongsTest, TileMenuAndTapAmongThreeThousandSongs) {
  launch();
  addSongCopies(3000);
  app.reset();
  launch();
  HomeView& home = *vc().homeview();
  ASSERT_EQ(home.songfiles().size(), 3020u);
  EXPECT_LE(home.tiles().size(), kMostTiles);
  const std::string middle = home.songfiles()[1500], next = home.songfiles()[1501];

  // Duplicate: the copy comes last; the row stays on the song the user was
  // at, and an alert says where the copy is.
  HomeSongView* tile = home.showtile(middle);
  ASSERT_NE(tile, nullptr);
  const double place = home.songsscrollview()->contentOffset().x;
  openMenu(*tile);
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  {
    tarvo::Button* duplicate = tarvo::AlertView::current()->buttonAt(2);
    ASSERT_NE(duplicate, nullptr);
    ASSERT_EQ(duplicate->title(), tarvo::Strings::localized("Common - Duplicate"));
    advance(0.3);
    const tarvo::Rect b = duplicate->bounds();
    tap(duplicate->convertPointTo({b.midX(), b.midY()}, nullptr));
  }
  advance(1.5);
  ASSERT_EQ(home.songfiles().size(), 3021u);
  const std::string copy = home.songfiles().back();
  EXPECT_TRUE(fs::exists(songsDir() + "/" + copy));
  EXPECT_DOUBLE_EQ(home.songsscrollview()->contentOffset().x, place);
  bool stays = false;
  for (HomeSongView* t : home.tiles()) stays = stays || t->filename() == middle;
  EXPECT_TRUE(stays) << "the duplicated song's tile is still there";
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  EXPECT_EQ(tarvo::AlertView::current()->message(), tarvo::Strings::localized("Home - Duplicate at end"));
  app->window()->pressKey("Return");
  advance(0.3);
  EXPECT_EQ(tarvo::AlertView::current(), nullptr);
  EXPECT_LE(home.tiles().size(), kMostTiles);

  // Delete, confirmed: the next song takes the deleted one's place.
  tile = home.showtile(middle);
  ASSERT_NE(tile, nullptr);
  openMenu(*tile);
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  tarvo::AlertView::current()->dismiss(3);
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  tarvo::AlertView::current()->dismiss(1);
  advance(0.5);
  EXPECT_FALSE(fs::exists(songsDir() + "/" + middle));
  ASSERT_EQ(home.songfiles().size(), 3020u);
  EXPECT_EQ(home.songfiles()[1500], next);
  bool seen = false;
  for (HomeSongView* t : home.tiles()) {
    EXPECT_DOUBLE_EQ(t->frame().minX(), home.leftgap() + home.step() * t->index()) << t->filename();
    EXPECT_EQ(t->filename(), home.songfiles()[size_t(t->index())]);
    seen = seen || t->filename() == next;
  }
  EXPECT_TRUE(seen);
  EXPECT_LE(home.tiles().size(), kMostTiles);

  // A tap far along the row opens that song.
  const std::string far = home.songfiles()[2500];
  tapTile(far);
  ASSERT_EQ(UIController::instance().currentpage, 1);
  EXPECT_EQ(MSongManager::instance().currentsongfilename(), far);
  goHome();
  advance(0.5);
  EXPECT_EQ(UIController::instance().currentpage, 0);
  EXPECT_LE(home.tiles().size(), kMostTiles);
}

}  // namespace
