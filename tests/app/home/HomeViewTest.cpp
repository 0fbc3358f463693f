// Home page: tile layout from the song folder, scrolling to the last tile,
// deletion and duplication, screenshots held by position, launch fades.
#include <algorithm>

#include "HomeFakes.h"
#include "app/AppNotifications.h"
#include "app/home/HomeView.h"
#include "platform/ui/Image.h"

using namespace tarvo;

namespace {

struct HomeViewFixture : HomeFixture {
  std::shared_ptr<HomeView> page;
  // The song files are written before the page is built. Tiles are not requested here: a test that
  // needs them calls updatesongs() or launchsequence() next. A test that makes several pages takes
  // the old one out of the window itself.
  void makePage(std::initializer_list<const char*> names) {
    for (const char* n : names) writeFile(songsDir() + "/" + n);
    page = std::make_shared<HomeView>();
    window->rootView().addSubview(page);
  }
  std::vector<std::string> tileNames() const {
    std::vector<std::string> out;
    for (auto* t : page->tiles()) out.push_back(t->filename());
    return out;
  }
  // Gives nullptr when no tile has that name, so a test that is not sure of the tile must check
  // before using it.
  HomeSongView* tile(const std::string& name) const {
    for (auto* t : page->tiles())
      if (t->filename() == name) return t;
    return nullptr;
  }
};

}  // namespace

TEST_F(HomeViewFixture, TabletTileGeometryFromTheSongFolder) {
  // Named out of order on purpose: the tiles must come out sorted by name, not in the order of
  // writing.
  makePage({"0001", "0000", "20240101120000"});
  page->updatesongs();
  // The gap is (1024 - 470 + 20) / 2 = 287 and the step is a 470 wide tile plus a space of 40, so
  // the tiles start at 287, 797 and 1307.
  EXPECT_DOUBLE_EQ(page->leftgap(), 287);
  EXPECT_DOUBLE_EQ(page->step(), 510);
  ASSERT_EQ(tileNames(), (std::vector<std::string>{"0000", "0001", "20240101120000"}));
  const double xs[] = {287, 797, 1307};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(page->tiles()[size_t(i)]->frame(), (Rect{xs[i], 0, 470, 353})) << i;
    EXPECT_EQ(page->tiles()[size_t(i)]->index(), i);
  }
  // The width is the left gap, three steps and the right margin less the last space: 287 + 1530 +
  // 277 - 40 = 2054.
  EXPECT_EQ(page->songscontentview()->frame().size, (Size{2054, 380}));
  EXPECT_EQ(page->songsscrollview()->contentSize(), (Size{2054, 380}));
  page->updatescrolloffset(false);
  // The furthest the strip can go: 2054 less the 1024 of the screen.
  EXPECT_DOUBLE_EQ(page->songsscrollview()->contentOffset().x, 1030);
  // The last tile's left edge sits at 277 on screen, so the tile is centred.
  EXPECT_DOUBLE_EQ(page->tiles()[2]->frame().minX() - 1030, 277);
}

TEST_F(HomeViewFixture, CompatibleAppsCacheGetsNoTile) {
  // A folder among the song files. Had it been given a tile, the width below would be one step of
  // 510 larger than the expected 1544.
  std::filesystem::create_directories(songsDir() + "/CompatibleAppsCache");
  makePage({"0000", "0001"});
  page->updatesongs();
  EXPECT_EQ(tileNames(), (std::vector<std::string>{"0000", "0001"}));
  EXPECT_EQ(page->songscontentview()->frame().size.width, 287 + 510 * 2 + 277 - 40);
  page->getsongfileslist();  // the dormant listing sees the folder the same way
  EXPECT_EQ(page->songfiles(), (std::vector<std::string>{"0000", "0001"}));
}

TEST_F(HomeViewFixture, EmptyOrMissingFolderGivesAnEmptyStrip) {
  // makePage({}) writes no file, so the folder is still missing when updatesongs() reads it. The
  // strip keeps its margins: 287 + 277 - 40 = 524.
  std::filesystem::remove_all(songsDir());
  makePage({});
  page->updatesongs();
  EXPECT_TRUE(page->tiles().empty());
  EXPECT_DOUBLE_EQ(page->songscontentview()->frame().size.width, 287 + 277 - 40);
}

TEST_F(HomeViewFixture, LockedSongsShowTheirLockIcon) {
  // The tile's lock state comes from the song service by name, not from the file's contents, and
  // must be set before updatesongs() builds the tiles.
  songs.locked["0001"] = true;
  makePage({"0000", "0001"});
  page->updatesongs();
  EXPECT_DOUBLE_EQ(tile("0000")->getlockbutton()->alpha(), 0);
  EXPECT_DOUBLE_EQ(tile("0001")->getlockbutton()->alpha(), 1);
  EXPECT_DOUBLE_EQ(tile("0001")->getplusbutton()->alpha(), 0.5);
}

TEST_F(HomeViewFixture, DeletingTheMiddleTileMovesTheLastLeftAfterTheAnimation) {
  makePage({"0000", "0001", "0002"});
  page->updatesongs();
  // The post is handled before it returns: the tile list, index and content width are checked
  // below without advancing the clock.
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeDeletesong, "0001");
  ASSERT_EQ(tileNames(), (std::vector<std::string>{"0000", "0002"}));
  EXPECT_EQ(tile("0002")->index(), 1);
  // One step less than before: 2054 - 510 = 1544.
  EXPECT_EQ(page->songscontentview()->frame().size, (Size{1544, 380}));
  // The model moves at once; on screen the tile waits 0.1 s, then slides for 0.3 s.
  advance(0.05);
  // The layer position is the tile's centre, hence the left edge plus half of 470. At 0.05 s the
  // tile is still inside its delay; after 0.45 s in all, the slide, which ends at 0.4 s, is over.
  EXPECT_DOUBLE_EQ(tile("0002")->layer().presentation().position.x, 1307 + 235);
  advance(0.4);
  EXPECT_DOUBLE_EQ(tile("0002")->layer().presentation().position.x, 797 + 235);
  EXPECT_DOUBLE_EQ(tile("0002")->frame().minX(), 797);
  // A name without a tile must change neither the tiles nor the width.
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeDeletesong, "nothere");
  EXPECT_EQ(tileNames().size(), 2u);
  EXPECT_EQ(page->songscontentview()->frame().size, (Size{1544, 380}));
}

// Deleting a song while the row shows the last tile: the row, a tile shorter,
// comes to rest on the tile that is then the last, never past it.
TEST_F(HomeViewFixture, DeletingAtTheEndOfTheRowRestsOnTheNewLastTile) {
  // Either the tile in view goes, or the one before it, which pulls the last tile a step to the
  // left. Both leave two tiles and the same resting place.
  struct Case {
    const char* deleted;
    std::vector<std::string> left;
  } cases[] = {{"0002", {"0000", "0001"}}, {"0001", {"0000", "0002"}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.deleted);
    // The folder is rebuilt so that each case starts from its own three songs only.
    std::filesystem::remove_all(songsDir());
    std::filesystem::create_directories(songsDir());
    makePage({"0000", "0001", "0002"});
    page->updatesongs();
    page->updatescrolloffset(false);
    ASSERT_DOUBLE_EQ(page->songsscrollview()->contentOffset().x, 1030) << "on the third tile";
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeDeletesong, c.deleted);
    ASSERT_EQ(tileNames(), c.left);
    advance(1.0);
    ScrollView& row = *page->songsscrollview();
    // With two tiles the content is 1544 wide, so the largest offset is 1544 - 1024 = 520. The old
    // offset of 1030 would lie past the end of the row.
    EXPECT_DOUBLE_EQ(row.contentOffset().x, 520) << "on the second tile";
    EXPECT_DOUBLE_EQ(row.contentOffset().x, row.maxContentOffset().x);
    // The resting place is also one of the row's own stops, so snapping would not move it again.
    EXPECT_DOUBLE_EQ(row.nearestStop(row.contentOffset().x), row.contentOffset().x);
    // The last tile stands where the row shows it, whole.
    const Rect last = page->tiles().back()->frame();
    // The last tile spans 797 to 1267, inside the 520 to 1544 that the row shows.
    EXPECT_GE(last.minX(), row.contentOffset().x);
    EXPECT_LE(last.maxX(), row.contentOffset().x + row.bounds().size.width);
    page->removeFromSuperview();
  }
}

// The copy's tile comes last; the row stays where the user was, and an
// alert says where the copy is when its tile is out of view.
TEST_F(HomeViewFixture, DuplicateAppendsATileAndKeepsThePlace) {
  // At offset 0 the row shows 0 to 1024, so the copy's centre is out of sight; at 520 it shows up
  // to 1544, which just takes in 1542. Only the first case expects the alert.
  struct Case {
    double offset;
    bool said;
  } cases[] = {{0, true}, {520, false}};  // the copy's centre, 1542, out of and in view
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    std::filesystem::remove_all(songsDir());
    std::filesystem::create_directories(songsDir());
    makePage({"0000", "0001"});
    page->updatesongs();
    page->songsscrollview()->setContentOffset({c.offset, 0});
    // No file of this name is written: the new tile is made from the name the notification
    // carries.
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeDuplicatesong, "20240101120000");
    ASSERT_EQ(tileNames().back(), "20240101120000");
    EXPECT_EQ(page->tiles().back()->frame(), (Rect{1307, 0, 470, 353}));
    EXPECT_EQ(page->songscontentview()->frame().size, (Size{2054, 380}));
    advance(1.0);
    // Checked after a second, so that a delayed or animated scroll would show up as a changed
    // offset.
    EXPECT_DOUBLE_EQ(page->songsscrollview()->contentOffset().x, c.offset);
    AlertView* alert = AlertView::current();
    // A missing alert is turned into a text, so a wrong case fails with a readable message instead
    // of reading through a null pointer.
    EXPECT_EQ(alert ? alert->message() : "(none)",
              c.said ? "The copy is the last song of the list, at the end of the row." : "(none)");
    // Cleared so that the alert of the first case is not taken for one in the second.
    AlertView::resetForTests();
    page->removeFromSuperview();
  }
}

TEST_F(HomeViewFixture, TilesHoldScreenshotsOnlyNearTheVisibleStrip) {
  makePage({"0000", "0001", "0002", "0003"});
  page->updatesongs();
  page->updatescreenshots();
  // Centres 522, 1032, 1542 lie within (-1024, 2048); 2052 does not.
  std::vector<bool> loaded;
  // The test writes no screenshot files, so the flag speaks of the tile's distance from the strip,
  // not of a picture found on disk.
  for (auto* t : page->tiles()) loaded.push_back(t->imgloaded());
  EXPECT_EQ(loaded, (std::vector<bool>{true, true, true, false}));
  // At 1030 the fourth tile's centre is 2052 - 1030 = 1022 on screen, and the first is at 522 -
  // 1030 = -508, so all four are near enough.
  page->songsscrollview()->setContentOffset({1030, 0});
  page->show();  // starts the 0.1 s timer
  // Long enough for one tick of the timer, which does the check that updatescreenshots() was
  // called for by hand above.
  advance(0.15);
  loaded.clear();
  for (auto* t : page->tiles()) loaded.push_back(t->imgloaded());
  EXPECT_EQ(loaded, (std::vector<bool>{true, true, true, true}));
  page->songsscrollview()->setContentOffset({0, 0});
  // Moved far to the right, to 3200 with the row at 0, so that the next tick has a loaded tile to
  // let go.
  page->tiles()[3]->setCenter({3200, 176});
  advance(0.15);
  EXPECT_FALSE(page->tiles()[3]->imgloaded());
  EXPECT_EQ(page->tiles()[3]->getimgview()->image(), nullptr);
  page->hide();
  EXPECT_FALSE(page->timerrunning());
}

// The clock passes three stages: at 0.9 s the intro title shows, at 1.35 s the page is fading in,
// and at 1.85 s the launch is over. about() must do nothing in the first two and post only in the
// third.
TEST_F(HomeViewFixture, IntroThenLaunchFadesInOrderAndAboutWaitsForThem) {
  makePage({"0000", "0001", "0002"});
  NoteRecorder rec({AppNotifications::kHomeaboutShow});
  EXPECT_TRUE(UIController::instance().launching);
  page->launchsequence();
  EXPECT_DOUBLE_EQ(page->overlayimgview()->alpha(), 0.25);
  EXPECT_EQ(page->tiles().size(), 3u);
  EXPECT_DOUBLE_EQ(page->songsscrollview()->contentOffset().x, 1030);
  advance(0.9);  // the intro title still shows
  // presentation() is what the screen shows at this moment, while alpha() is the value the view is
  // set to. During the fade the two differ, as the checks on the logo at 1.35 s show.
  EXPECT_DOUBLE_EQ(page->introtitleview()->layer().presentation().opacity, 0.95);
  EXPECT_DOUBLE_EQ(page->titleimgview()->layer().presentation().opacity, 0);
  page->about();
  EXPECT_TRUE(rec.notes.empty());
  advance(0.45);  // intro gone; the page fades in, touches still off
  EXPECT_DOUBLE_EQ(page->introtitleview()->alpha(), 0);
  EXPECT_FALSE(page->songsscrollview()->isUserInteractionEnabled());
  EXPECT_DOUBLE_EQ(page->titleimgview()->alpha(), 0.9);
  EXPECT_LT(page->titleimgview()->layer().presentation().opacity, 0.9);
  EXPECT_TRUE(UIController::instance().launching);
  page->about();
  EXPECT_TRUE(rec.notes.empty());
  advance(0.5);
  EXPECT_FALSE(UIController::instance().launching);
  EXPECT_TRUE(page->songsscrollview()->isUserInteractionEnabled());
  EXPECT_DOUBLE_EQ(page->stageview()->alpha(), 0.4);
  EXPECT_DOUBLE_EQ(page->songsscrollview()->alpha(), 0.95);
  EXPECT_DOUBLE_EQ(page->buttonsview()->alpha(), 0.9);
  EXPECT_TRUE(page->timerrunning());
  page->about();
  EXPECT_EQ(rec.names(), (std::vector<std::string>{AppNotifications::kHomeaboutShow}));
  EXPECT_DOUBLE_EQ(page->titleimgview()->alpha(), 0.9);  // the logo stays for the about popup
  EXPECT_DOUBLE_EQ(page->songsscrollview()->alpha(), 0);
}

// While the page fades in, the strip and bar show but take no touches yet: a
// click there is kept and goes through once they do, where it landed.
TEST_F(HomeViewFixture, AClickWhileThePageFadesInGoesThroughWhenTheFadeEnds) {
  makePage({"0000", "0001", "0002"});
  NoteRecorder rec({AppNotifications::kSongLoadUpdate, AppNotifications::kHomeNew});
  page->launchsequence();
  advance(1.35);  // the intro title is gone; the page fades in, touches still off
  ASSERT_FALSE(page->songsscrollview()->isUserInteractionEnabled());
  // The launch scrolls to the last tile, so this is the one centred on screen and its middle can
  // be tapped.
  HomeSongView* shown = tile("0002");
  ASSERT_NE(shown, nullptr);
  // With nullptr as the target the point is given in window coordinates, which is what tap()
  // takes.
  const Point centre = shown->convertPointTo({shown->bounds().size.width / 2, shown->bounds().size.height / 2}, nullptr);
  window->tap(centre);
  EXPECT_TRUE(rec.notes.empty());
  advance(0.5);
  ASSERT_FALSE(UIController::instance().launching);
  EXPECT_EQ(rec.names(), (std::vector<std::string>{AppNotifications::kSongLoadUpdate}));
  // Only the last click is kept, and only one on the strip or the bar.
  rec.notes.clear();
  // Another second passes to show that the kept click is used once and not sent again.
  advance(1);
  EXPECT_TRUE(rec.notes.empty());
}

// A click beside the strip and the bar during the fade is not kept.
TEST_F(HomeViewFixture, AClickBesideTheStripWhileThePageFadesInIsNotKept) {
  makePage({"0000"});
  NoteRecorder rec({AppNotifications::kSongLoadUpdate, AppNotifications::kHomeNew});
  page->launchsequence();
  advance(1.35);
  // The top left corner, well above the strip, which starts at y 200.
  window->tap({5, 5});
  advance(0.5);
  ASSERT_FALSE(UIController::instance().launching);
  EXPECT_TRUE(rec.notes.empty());
}

TEST_F(HomeViewFixture, ButtonsPostTheirRequestsAndShowUIFadesBackIn) {
  makePage({"0000"});
  AppServices::setHelpAvailable(true);
  NoteRecorder rec(
      {AppNotifications::kHomeNew, AppNotifications::kHelpShow, AppNotifications::kHomeoptionsShow});
  auto tapButton = [&](View* b) {
    Point p = b->convertPointTo({b->bounds().size.width / 2, b->bounds().size.height / 2}, nullptr);
    window->tap(p);
  };
  // The launch fades are not run here, so the bar is made opaque by hand before it is tapped.
  page->buttonsview()->setAlpha(1);
  tapButton(page->newbutton());
  tapButton(page->helpbutton());
  EXPECT_EQ(rec.names(), (std::vector<std::string>{AppNotifications::kHomeNew, AppNotifications::kHelpShow}));
  EXPECT_DOUBLE_EQ(page->buttonsview()->alpha(), 0);
  EXPECT_TRUE(page->settingsbutton()->isHidden());
  // The settings button is hidden, so its request is made by posting the notification instead of
  // by a tap.
  NotificationCenter::defaultCenter().post(AppNotifications::kMbuttonTouchupHomeSettings, 0);
  EXPECT_EQ(rec.names().back(), AppNotifications::kHomeoptionsShow);
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeShowui);
  EXPECT_DOUBLE_EQ(page->buttonsview()->alpha(), 1);
  EXPECT_DOUBLE_EQ(page->titleimgview()->alpha(), 1);
}

TEST_F(HomeViewFixture, HelpChangesNothingUntilTheHelpPopupExists) {
  makePage({"0000"});
  NoteRecorder rec({AppNotifications::kHelpShow});
  page->buttonsview()->setAlpha(1);
  page->titleimgview()->setAlpha(1);
  page->songsscrollview()->setAlpha(0.95);
  const View* b = page->helpbutton();
  window->tap(b->convertPointTo({b->bounds().size.width / 2, b->bounds().size.height / 2}, nullptr));
  // Gives a late post or a fade the time to show before the checks that nothing changed.
  advance(0.5);
  EXPECT_TRUE(rec.notes.empty());
  EXPECT_DOUBLE_EQ(page->buttonsview()->alpha(), 1);
  EXPECT_DOUBLE_EQ(page->songsscrollview()->alpha(), 0.95);
  EXPECT_DOUBLE_EQ(page->titleimgview()->alpha(), 1);
}

TEST_F(HomeViewFixture, HelpAvailabilityIsOffUntilSetAndAfterAReset) {
  EXPECT_FALSE(AppServices::helpavailable());
  // The flag outlives a page, so both resetForTests() and shutdown() must clear it; otherwise one
  // test's setting would reach the next.
  AppServices::setHelpAvailable(true);
  EXPECT_TRUE(AppServices::helpavailable());
  AppServices::resetForTests();
  EXPECT_FALSE(AppServices::helpavailable());
  AppServices::setHelpAvailable(true);
  AppServices::shutdown();
  EXPECT_FALSE(AppServices::helpavailable());
}

TEST_F(HomeViewFixture, NewButtonMovesByLanguage) {
  makePage({});
  const double enX = page->newbutton()->getlabel()->frame().minX();
  // Set before the second page is built, as the button is placed during construction. The first
  // page keeps its English place and serves as the reference, so the pages differ by 4 to the left
  // in both label and picture.
  UIController::instance().language = "de";
  auto de = std::make_shared<HomeView>();
  EXPECT_DOUBLE_EQ(de->newbutton()->getlabel()->frame().minX(), enX - 4);
  EXPECT_DOUBLE_EQ(de->newbutton()->getimgview()->center().x,
                   page->newbutton()->getimgview()->center().x - 4);
}

TEST_F(HomeViewFixture, PhoneTileGeometry) {
  struct Case {
    double width;
    // The wide phone's page is 693 across against a base width of 568; half the difference, 62.5,
    // is taken off the offset to keep the last tile centred.
    double scrollShift;
  } cases[] = {{568, 0}, {812, 62.5}};
  for (const auto& c : cases) {
    DeviceSettings phone = tabletDevice();
    phone.plateform = 1;
    phone.screenBounds = {c.width, 375};
    // Must come before makePage(), since the page takes its sizes from the device in force when it
    // is built. The window itself stays at the tablet size.
    UIController::resetForTests(phone);
    makePage({"0000", "0001", "0002"});
    page->updatesongs();
    // Here sw stays 568 for both phones. A tile is 470 * 0.44 = 206.8 wide, the step is 206.8 +
    // 29.6 = 236.4 and the left gap is 185, so the content W comes to 1045.2.
    const double hr = 0.44, u = 0.74, sw = 568;
    const double step = 470 * hr + 40 * u, leftgap = (sw - 470 * hr + 20 * hr) / 2;
    EXPECT_NEAR(page->step(), step, 1e-4);
    EXPECT_NEAR(page->leftgap(), leftgap, 1e-4);
    const Rect r = page->tiles()[1]->frame();
    EXPECT_NEAR(r.minX(), leftgap + step, 1e-4);
    EXPECT_NEAR(r.size.width, 470 * hr, 1e-4);
    EXPECT_NEAR(r.size.height, 353 * hr, 1e-4);
    const double W = leftgap + 3 * step + (sw - 470 * hr) / 2 - 40 * u;
    EXPECT_NEAR(page->songscontentview()->frame().size.width, W, 1e-4);
    page->updatescrolloffset(false);
    // On the narrow phone this is 477.2, which puts the third tile, at 657.8, 180.6 from the left:
    // (568 - 206.8) / 2, the centre. On the wide one it is 414.7, and 243.1 is the centre of 693.
    const double x =
        W - (470 * hr + 40 * u + leftgap + (sw - 470 * hr - 20 * hr) / 2) + 40 * u - c.scrollShift;
    EXPECT_NEAR(page->songsscrollview()->contentOffset().x, x, 1e-4);
    if (c.width == 812) {
      EXPECT_DOUBLE_EQ(page->frame().size.width, 693);
      EXPECT_DOUBLE_EQ(page->songsscrollview()->frame().size.width, 693);
      EXPECT_FALSE(page->songsscrollview()->clipsToBounds());
    }
    page->removeFromSuperview();
    for (const char* n : {"0000", "0001", "0002"}) std::filesystem::remove(songsDir() + "/" + n);
  }
}

TEST_F(HomeViewFixture, DragAcrossATileScrollsTheStripWithoutOpeningTheSong) {
  makePage({"0000", "0001", "0002"});
  page->updatesongs();
  page->songsscrollview()->setAlpha(1);
  NoteRecorder rec({AppNotifications::kSongLoadUpdate});
  int pressed = 0;
  // Counts presses that reach the tile's own button, so the test can tell a touch the strip kept
  // from one that was passed on and later cancelled.
  page->tiles()[0]->getloadbutton()->addTarget(ControlEvent::TouchDown, [&](Control&) { ++pressed; });
  // Strip at y 200; the first tile spans x 287..757 on screen.
  window->touchBegan(1, {500, 350});
  window->touchMoved(1, {496, 350});  // moving, still under the drag threshold
  advance(0.2);                       // the content delay ends while the touch moves
  window->touchMoved(1, {300, 350});
  window->touchEnded(1, {300, 350});
  EXPECT_EQ(pressed, 0);  // the tile never saw the touch
  EXPECT_TRUE(rec.notes.empty());
  // The finger moved 200 in all; the looser bound leaves room for the part spent before the drag
  // was recognised.
  EXPECT_GT(page->songsscrollview()->contentOffset().x, 150);
  // Back to the start, so that the tap lands on the first tile again. It shows that the tile does
  // answer a touch, so the zero above came from the drag.
  page->songsscrollview()->setContentOffset({0, 0});
  window->tap({500, 350});
  EXPECT_EQ(pressed, 1);
  ASSERT_EQ(rec.notes.size(), 1u);
  EXPECT_EQ(rec.notes[0].object.asString(), "0000");
}
