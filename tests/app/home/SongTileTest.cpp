// Song tile: the menu through the modal alert, delete and duplicate with
// their file checks, lock changes, screenshots by screen scale.
#include <cairo.h>
#include <cmath>
#include <set>

#include "HeldWorkers.h"
#include "HomeFakes.h"
#include "OpenedFiles.h"
#include "app/AppNotifications.h"
#include "app/home/HomeSongView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"

using namespace tarvo;

namespace {

struct TileFixture : HomeFixture {
  std::shared_ptr<HomeSongView> tile;
  void makeTile(const std::string& name, bool locked = false) {
    writeFile(songsDir() + "/" + name);
    tile = std::make_shared<HomeSongView>(0, name, Rect{287, 100, 470, 353}, locked);
    window->rootView().addSubview(tile);
  }
  // Opens the menu with the corner button and answers it.
  void menu(int answer) {
    window->tap({287 + 470 - 25, 125});
    ASSERT_NE(AlertView::current(), nullptr);
    AlertView::current()->dismiss(answer);
  }
  std::vector<std::string> menuTitles() {
    window->tap({287 + 470 - 25, 125});
    std::vector<std::string> out;
    AlertView* a = AlertView::current();
    if (!a) return out;
    for (int i = 0; i < a->numberOfButtons(); ++i) out.push_back(a->buttonTitleAt(i));
    a->dismiss(0);
    return out;
  }
  void writeShot(const std::string& name, const std::string& suffix, uint32_t rgb, int width = 40, int height = 30) {
    auto img = Image::blank(width, height);
    cairo_t* cr = cairo_create(img->surface());
    cairo_set_source_rgb(cr, ((rgb >> 16) & 255) / 255.0, ((rgb >> 8) & 255) / 255.0, (rgb & 255) / 255.0);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_TRUE(img->writeJPEG(HomeSongView::screenshotPath(name, suffix), 95));
  }
};

bool exists(const std::string& p) {
  return std::filesystem::exists(p);
}

}  // namespace

TEST_F(TileFixture, TapOnTheTileOpensTheSong) {
  makeTile("0000");
  NoteRecorder rec({AppNotifications::kSongLoadUpdate});
  window->tap({400, 300});
  ASSERT_EQ(rec.notes.size(), 1u);
  EXPECT_EQ(rec.notes[0].object.asString(), "0000");
}

TEST_F(TileFixture, MenuOffersLockOrUnlockByState) {
  makeTile("0000", true);
  EXPECT_DOUBLE_EQ(tile->getlockbutton()->alpha(), 1.0);
  EXPECT_EQ(menuTitles(),
            (std::vector<std::string>{
                Strings::localized("Common - Cancel"), Strings::localized("Common - Unlock"),
                Strings::localized("Common - Duplicate"), Strings::localized("Common - Delete")}));
  auto unlocked = std::make_shared<HomeSongView>(1, "0001", Rect{287, 100, 470, 353}, false);
  tile->removeFromSuperview();
  window->rootView().addSubview(unlocked);
  tile = unlocked;
  EXPECT_EQ(menuTitles()[1], Strings::localized("Common - Lock"));
}

TEST_F(TileFixture, NotEnoughSpaceShowsTheSpaceAlertInsteadOfTheMenu) {
  makeTile("0000");
  UIController::setFreeSpaceOverrideForTests(10);
  window->tap({287 + 470 - 25, 125});
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_NE(AlertView::current()->numberOfButtons(), 4);
}

TEST_F(TileFixture, DeleteAsksFirstAndRemovesSongScreenshotAndLockEntry) {
  makeTile("0000");
  writeShot("0000", "", 0xff0000);
  songs.locked["0000"] = true;
  NoteRecorder rec({AppNotifications::kHomeDeletesong});
  menu(3);
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_EQ(AlertView::current()->title(), Strings::localized("Common - Delete confirm"));
  AlertView::current()->dismiss(0);  // No
  EXPECT_TRUE(exists(songsDir() + "/0000"));
  EXPECT_TRUE(rec.notes.empty());
  menu(3);
  AlertView::current()->dismiss(1);  // Yes
  EXPECT_FALSE(exists(songsDir() + "/0000"));
  EXPECT_FALSE(exists(HomeSongView::screenshotPath("0000", "")));
  EXPECT_EQ(songs.removed, (std::vector<std::string>{"0000"}));
  ASSERT_EQ(rec.notes.size(), 1u);
  EXPECT_EQ(rec.notes[0].object.asString(), "0000");
}

TEST_F(TileFixture, FailedDeleteShowsAnAlertAndChangesNothing) {
  tile = std::make_shared<HomeSongView>(0, "0000", Rect{287, 100, 470, 353}, false);
  window->rootView().addSubview(tile);
  // A folder with content in the song's place cannot be removed as a file.
  std::filesystem::create_directories(songsDir() + "/0000/inner");
  songs.locked["0000"] = true;
  NoteRecorder rec({AppNotifications::kHomeDeletesong});
  menu(3);
  AlertView::current()->dismiss(1);
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_EQ(AlertView::current()->message(), Strings::localized("Home - Delete failed"));
  EXPECT_TRUE(exists(songsDir() + "/0000/inner"));
  EXPECT_TRUE(songs.locked["0000"]);
  EXPECT_TRUE(rec.notes.empty());
}

TEST_F(TileFixture, DuplicateOfALockedSongIsUnlockedAndAnnouncedLater) {
  makeTile("0000", true);
  writeShot("0000", "", 0x00ff00);
  NoteRecorder rec({AppNotifications::kHomeDuplicatesong});
  menu(2);
  menu(2);  // a second duplicate within the same second
  const std::string first = songsDir() + "/20240101120000", second = songsDir() + "/20240101120001";
  EXPECT_TRUE(exists(first));
  EXPECT_TRUE(exists(second));
  EXPECT_TRUE(exists(HomeSongView::screenshotPath("20240101120000", "")));
  EXPECT_TRUE(exists(HomeSongView::screenshotPath("20240101120001", "")));
  EXPECT_FALSE(songs.archiveLock.at(first));
  EXPECT_FALSE(songs.locked.at("20240101120000"));
  EXPECT_TRUE(rec.notes.empty());
  advance(0.11);
  ASSERT_EQ(rec.notes.size(), 2u);
  EXPECT_EQ(rec.notes[0].object.asString(), "20240101120000");
  EXPECT_EQ(rec.notes[1].object.asString(), "20240101120001");
}

// A song left on a window of any scale has its picture at scale 2 only: a
// duplicate made on a window of scale 1 takes it along.
TEST_F(TileFixture, DuplicateTakesThePictureOfEitherScale) {
  Screen::setScale(1);
  makeTile("0000");
  writeShot("0000", "@2x", 0x00ff00);
  menu(2);
  EXPECT_TRUE(exists(songsDir() + "/20240101120000"));
  EXPECT_TRUE(exists(HomeSongView::screenshotPath("20240101120000", "@2x")));
  EXPECT_FALSE(exists(HomeSongView::screenshotPath("20240101120000", "")));
}

TEST_F(TileFixture, FailedDuplicateRemovesThePartialCopy) {
  makeTile("0000");
  writeShot("0000", "", 0x00ff00);
  songs.failSetLocked = true;
  NoteRecorder rec({AppNotifications::kHomeDuplicatesong});
  menu(2);
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_EQ(AlertView::current()->message(), Strings::localized("Home - Duplicate failed"));
  EXPECT_FALSE(exists(songsDir() + "/20240101120000"));
  EXPECT_FALSE(exists(HomeSongView::screenshotPath("20240101120000", "")));
  EXPECT_EQ(songs.locked.count("20240101120000"), 0u);
  advance(0.2);
  EXPECT_TRUE(rec.notes.empty());
}

TEST_F(TileFixture, LockFromTheMenuFadesTheIconAndStoresTheFlag) {
  makeTile("0000");
  menu(1);
  EXPECT_TRUE(tile->islocked());
  EXPECT_TRUE(songs.archiveLock.at(songsDir() + "/0000"));
  EXPECT_TRUE(songs.locked.at("0000"));
  EXPECT_LT(tile->getlockbutton()->layer().presentation().opacity, 0.01);
  advance(0.5);
  EXPECT_DOUBLE_EQ(tile->getlockbutton()->layer().presentation().opacity, 1.0);
  songs.failSetLocked = true;
  menu(1);
  EXPECT_TRUE(tile->islocked());  // unchanged
  EXPECT_TRUE(songs.locked.at("0000"));
}

TEST_F(TileFixture, LockNotificationsActOnlyOnTheirOwnSong) {
  makeTile("0000");
  NotificationCenter::defaultCenter().post(AppNotifications::kLockUpdate, "0001");
  EXPECT_FALSE(tile->islocked());
  NotificationCenter::defaultCenter().post(AppNotifications::kLockUpdate, "0000");
  EXPECT_TRUE(tile->islocked());
  EXPECT_DOUBLE_EQ(tile->getlockbutton()->alpha(), 1);
  NotificationCenter::defaultCenter().post(AppNotifications::kUnlockUpdate, "0000");
  EXPECT_FALSE(tile->islocked());
  EXPECT_DOUBLE_EQ(tile->getlockbutton()->alpha(), 0);
}

TEST_F(TileFixture, ScreenshotsByScreenScaleAndPlaceholder) {
  struct Case {
    double scale;
    bool plain, hi;
    uint32_t expect;  // 0: the placeholder
  } cases[] = {{1, true, true, 0xff0000},
               {1, false, true, 0x0000ff},
               {3, true, true, 0x0000ff},
               {3, true, false, 0xff0000},
               {2, false, false, 0}};
  makeTile("0000");
  for (const auto& c : cases) {
    std::filesystem::remove(HomeSongView::screenshotPath("0000", ""));
    std::filesystem::remove(HomeSongView::screenshotPath("0000", "@2x"));
    if (c.plain) writeShot("0000", "", 0xff0000);
    if (c.hi) writeShot("0000", "@2x", 0x0000ff);
    Screen::setScale(c.scale);
    tile->unloadimg();
    tile->loadimg();
    waitForPictures();
    ASSERT_NE(tile->getimgview()->image(), nullptr) << c.scale;
    uint32_t px = tile->getimgview()->image()->pixel(5, 5) & 0xffffff;
    if (c.expect) {
      EXPECT_NEAR(int(px >> 16), int(c.expect >> 16), 8) << c.scale;
      EXPECT_NEAR(int(px & 255), int(c.expect & 255), 8) << c.scale;
    } else {
      EXPECT_GT(tile->getimgview()->image()->pixelWidth(), 100);  // the placeholder picture
    }
  }
  Screen::setScale(1);
}

// A song's picture is larger than its tile shows it (a demo song's is written
// for a large screen): the tile asks for it at the size it shows it, in the
// screen's pixels.
TEST_F(TileFixture, ThePictureIsAskedForAtTheSizeTheTileShowsIt) {
  makeTile("0000");
  const Size shown = tile->getimgview()->convertRectTo(tile->getimgview()->bounds(), nullptr).size;
  struct Case {
    double scale;
    const char* suffix;  // the picture the tile takes at that scale
  };
  for (const Case& c : {Case{1, ""}, Case{2, "@2x"}}) {
    SCOPED_TRACE(c.scale);
    std::filesystem::remove(HomeSongView::screenshotPath("0000", ""));
    std::filesystem::remove(HomeSongView::screenshotPath("0000", "@2x"));
    writeShot("0000", c.suffix, 0x336699, int(shown.width * c.scale * 2), int(shown.height * c.scale * 2));
    Screen::setScale(c.scale);
    tile->unloadimg();
    tile->loadimg();
    waitForPictures();
    const ImageRef picture = tile->getimgview()->image();
    ASSERT_NE(picture, nullptr);
    EXPECT_NEAR(picture->pixelWidth(), std::ceil(shown.width * c.scale), 1);
    EXPECT_NEAR(picture->pixelHeight(), std::ceil(shown.height * c.scale), 1);
    // Its size in points stays that of the whole picture, drawn into the tile as before.
    EXPECT_NEAR(picture->size().width, shown.width * 2, 1);
    EXPECT_NEAR(picture->size().height, shown.height * 2, 1);
  }
  Screen::setScale(1);
}

TEST_F(TileFixture, LoadTwiceLoadsOnceAndNewScreenshotsCrossFade) {
  makeTile("0000");
  writeShot("0000", "", 0xff0000);
  tile->loadimg();
  waitForPictures();
  auto first = tile->getimgview()->image();
  tile->loadimg();
  waitForPictures();
  EXPECT_EQ(tile->getimgview()->image(), first);
  tile->unloadimg();
  tile->unloadimg();
  EXPECT_FALSE(tile->imgloaded());
  EXPECT_EQ(tile->getimgview()->image(), nullptr);
  tile->loadimg();
  waitForPictures();
  first = tile->getimgview()->image();
  writeShot("0000", "", 0x00ff00);
  NotificationCenter::defaultCenter().post(StageNotifications::kScreenshotCreated, "0000");
  waitForPictures();
  EXPECT_EQ(tile->getswitchimgview()->image(), first);
  EXPECT_NE(tile->getimgview()->image(), first);
  EXPECT_DOUBLE_EQ(tile->getswitchimgview()->layer().presentation().opacity, 1);
  advance(1.05);
  EXPECT_DOUBLE_EQ(tile->getswitchimgview()->layer().presentation().opacity, 0);
}

TEST_F(TileFixture, DeleteRemovesTheScreenshotsOfBothScales) {
  for (double scale : {1.0, 2.0}) {
    if (tile) tile->removeFromSuperview();
    makeTile("0000");
    Screen::setScale(scale);
    writeShot("0000", "@2x", 0xff0000);
    writeShot("0000", "", 0xff0000);
    menu(3);
    AlertView::current()->dismiss(1);
    EXPECT_FALSE(exists(HomeSongView::screenshotPath("0000", "@2x"))) << scale;
    EXPECT_FALSE(exists(HomeSongView::screenshotPath("0000", ""))) << scale;
    Screen::setScale(1);
  }
}

TEST_F(TileFixture, PicturesAreDecodedOffTheMainThreadAndOnlyTheLatestIsShown) {
  makeTile("0000");
  writeShot("0000", "", 0xff0000);
  // Asked for, the picture is not decoded on the caller's thread: the tile
  // stays grey until the main loop takes the decoded picture.
  tile->loadimg();
  EXPECT_TRUE(tile->imgloaded());
  EXPECT_EQ(tile->getimgview()->image(), nullptr);
  waitForPictures();
  ASSERT_NE(tile->getimgview()->image(), nullptr);
  EXPECT_NEAR(int(tile->getimgview()->image()->pixel(5, 5) >> 16 & 255), 255, 8);

  // Let go before its picture came: the picture is dropped on arrival.
  tile->unloadimg();
  tile->loadimg();
  tile->unloadimg();
  waitForPictures();
  EXPECT_EQ(tile->getimgview()->image(), nullptr);

  // A new screenshot for a tile that holds none is read when the tile loads.
  writeShot("0000", "", 0x0000ff);
  NotificationCenter::defaultCenter().post(StageNotifications::kScreenshotCreated, "0000");
  waitForPictures();
  EXPECT_EQ(tile->getimgview()->image(), nullptr);
  tile->loadimg();
  waitForPictures();
  ASSERT_NE(tile->getimgview()->image(), nullptr);
  EXPECT_NEAR(int(tile->getimgview()->image()->pixel(5, 5) & 255), 255, 8);

  // A tile gone before its picture came takes nothing.
  tile->unloadimg();
  tile->loadimg();
  tile->removeFromSuperview();
  tile.reset();
  waitForPictures();
}

// A picture no longer wanted when a worker comes to it (its tile asked again,
// or let go of it) is not read at all: scrolled through a thousand songs, the
// workers would decode every picture passed before those in view.
TEST_F(TileFixture, PicturesOutOfDateBeforeTheirTurnAreNeverRead) {
  makeTile("0000");
  writeFile(songsDir() + "/0001");
  auto other = std::make_shared<HomeSongView>(1, "0001", Rect{287, 500, 470, 353}, false);
  window->rootView().addSubview(other);
  writeShot("0000", "", 0xff0000);
  writeShot("0001", "", 0x00ff00);
  writeShot("0000", "@2x", 0x0000ff);
  OpenedFiles opened(shotsDir());
  ASSERT_TRUE(opened.watching());
  {
    HeldWorkers held;
    tile->loadimg();
    tile->unloadimg();
    // Asked again on a screen of scale 2, for the other picture.
    Screen::setScale(2);
    tile->loadimg();
    other->loadimg();
    other->unloadimg();
  }
  waitForPictures();
  Screen::setScale(1);
  EXPECT_EQ(opened.take(), std::set<std::string>{"0000@2x.jpg"});
  ASSERT_NE(tile->getimgview()->image(), nullptr);
  EXPECT_NEAR(int(tile->getimgview()->image()->pixel(5, 5) & 255), 255, 8);
  EXPECT_EQ(other->getimgview()->image(), nullptr);
}

// The stage opens a song locked when its file or the list of locks says so;
// the tile shows it alike once it has read the file beside its picture, and
// the list takes in a locked file: a demo copied in under a new name is in no
// list.
TEST_F(TileFixture, ShowsTheLockTheSongFileOpensWith) {
  struct Case {
    const char* name;
    bool lockedDemoCopy;  // else a file that is no song: the list's lock stays
    bool listed;
    bool shown;
  };
  const Case cases[] = {{"20250101120000", true, false, true},
                        {"20250101120001", true, true, true},
                        {"0001", false, true, true},
                        {"0002", false, false, false}};
  const std::string demo = AppPaths::bundlePath("0007", "");
  ASSERT_FALSE(demo.empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = songsDir() + "/" + c.name;
    if (c.lockedDemoCopy)
      std::filesystem::copy_file(demo, path);
    else
      writeFile(path);
    if (c.listed) songs.locked[c.name] = true;
    auto t = std::make_shared<HomeSongView>(0, c.name, Rect{287, 100, 470, 353}, c.listed);
    window->rootView().addSubview(t);
    t->loadimg();
    waitForPictures();
    EXPECT_EQ(t->islocked(), c.shown);
    EXPECT_DOUBLE_EQ(t->getlockbutton()->alpha(), c.shown ? 1 : 0);
    EXPECT_EQ(songs.songsislocked(c.name), c.shown);
    t->removeFromSuperview();
  }
}
