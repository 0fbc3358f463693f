// UI state: ratios per device class, tables, colours, free space, popup
// notifications and the shape image cache.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/AppNotifications.h"
#include "app/shell/UIController.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Window.h"

using namespace tarvo;

namespace {

// Builds controllers for made-up devices and checks, mostly from tables, what they derive from the
// platform number, the model name and the screen scale. Platform 0 gets a 1024 by 768 screen and
// any other number a 568 by 320 one. Notifications, alerts, the free space override and the
// resource folder are shared by the whole process, so the fixture and the tests put them back
// around each case.
DeviceSettings device(int plateform, const std::string& model, double scale = 1) {
  DeviceSettings s;
  s.plateform = plateform;
  s.model = model;
  s.screenScale = scale;
  s.screenBounds = plateform == 0 ? Size{1024, 768} : Size{568, 320};
  return s;
}

// Keeps the watched notifications in the order they were posted, so a test can compare whole
// sequences. The callbacks capture this, so a Recorder must stay where it was built and never be
// copied or moved.
struct Recorder {
  std::vector<std::string> names;
  std::vector<ObserverToken> tokens;
  explicit Recorder(std::initializer_list<const char*> watch) {
    for (const char* n : watch)
      tokens.push_back(NotificationCenter::defaultCenter().addObserver(
          n, [this](const Notification& note) { names.push_back(note.name); }));
  }
};

// Clears the shared observers, animations and alerts before each test. Afterwards it drops the
// shared controller and sets the free space override to -1, which means the real volume is
// measured again.
struct UIControllerFixture : ::testing::Test {
  void SetUp() override {
    NotificationCenter::defaultCenter().resetForTests();
    Animator::shared().resetForTests();
    AlertView::resetForTests();
  }
  void TearDown() override {
    UIController::resetForTests();
    UIController::setFreeSpaceOverrideForTests(-1);
    AlertView::resetForTests();
  }
};

}  // namespace

TEST_F(UIControllerFixture, RatiosPerDeviceTable) {
  // The ratios follow the platform alone, while the shape limit and light rendering also depend on
  // the model. The same "iPhone 4" allows 45 shapes on platform 0 and only 15, with light
  // rendering, on platform 1.
  struct Case {
    int plateform;
    std::string model;
    float screen, stage, home, ui, about, vgap;
    int countmax;
    bool light;
    Size size;
  } cases[] = {
      {0, "Desktop", 1, 1, 1, 1, 1, 20, 45, false, {1024, 768}},
      {0, "iPad 3", 1, 1, 1, 1, 1, 20, 35, false, {1024, 768}},
      {0, "iPhone 4", 1, 1, 1, 1, 1, 20, 45, false, {1024, 768}},  // a tablet is never light
      {1, "Desktop", 0.46875f, 0.5546875f, 0.44f, 0.74f, 0.6f, 0, 35, false, {568, 320}},
      {1, "iPhone 4", 0.46875f, 0.5546875f, 0.44f, 0.74f, 0.6f, 0, 15, true, {568, 320}},
      {1, "iPodTouch 4G", 0.46875f, 0.5546875f, 0.44f, 0.74f, 0.6f, 0, 15, true, {568, 320}},
      {1, "iPodTouch 5G", 0.46875f, 0.5546875f, 0.44f, 0.74f, 0.6f, 0, 15, true, {568, 320}},
      {1, "iPad 3", 0.46875f, 0.5546875f, 0.44f, 0.74f, 0.6f, 0, 35, false, {568, 320}},
  };
  for (const auto& c : cases) {
    UIController u(device(c.plateform, c.model));
    SCOPED_TRACE(c.model + " " + std::to_string(c.plateform));
    EXPECT_EQ(u.plateform, c.plateform);
    EXPECT_FLOAT_EQ(u.screenratio, c.screen);
    EXPECT_FLOAT_EQ(u.stageratio, c.stage);
    EXPECT_FLOAT_EQ(u.homeratio, c.home);
    EXPECT_FLOAT_EQ(u.uiratio, c.ui);
    EXPECT_FLOAT_EQ(u.aboutratio, c.about);
    EXPECT_FLOAT_EQ(u.popup_vgap, c.vgap);
    EXPECT_EQ(u.shapecountmax, c.countmax);
    EXPECT_EQ(u.lightrender(), c.light);
    EXPECT_EQ(u.screensize, c.size);
    EXPECT_TRUE(u.launching);
    EXPECT_EQ(u.currentpopup, 0);
  }
}

TEST_F(UIControllerFixture, TablesByIndex) {
  UIController u(device(0, "Desktop"));
  // Set indexes wrap after ten: 10 gives the same picture and colour as 0, and 13 the same as 3. A
  // negative index does not wrap and gives empty strings.
  struct Case {
    int i;
    const char* bg;
    const char* color;
  } cases[] = {
      {0, "bg_3", "8e111b"},  {3, "bg_11", "793b08"},  {9, "bg_13", "34375d"},
      {10, "bg_3", "8e111b"}, {13, "bg_11", "793b08"}, {-1, "", ""},
  };
  for (auto& c : cases) {
    EXPECT_EQ(u.getbgimgfilename(c.i), c.bg) << c.i;
    EXPECT_EQ(u.getbgcolor(c.i), c.color) << c.i;
  }
  // Track titles and note names are separate tables of different lengths. Index 5 is "A#" as a
  // title but "F" as a note, index 6 has a note and no title, and neither table wraps: 12 gives
  // two empty strings.
  struct Lookup {
    int i;
    const char* title;
    const char* note;
  } lookups[] = {
      {0, "C", "C"}, {3, "F#", "D#"}, {5, "A#", "F"}, {6, "", "F#"},
      {11, "", "B"}, {12, "", ""},    {-1, "", ""},
  };
  for (auto& l : lookups) {
    EXPECT_EQ(u.gettracktitle(l.i), l.title) << l.i;
    EXPECT_EQ(u.getnotename(l.i), l.note) << l.i;
  }
}

TEST_F(UIControllerFixture, HexColoursTable) {
  // The first character is dropped whatever it is. Without its '#', "8e111b" is therefore read as
  // e111b, which gives red 0x0e instead of 0x8e. Text with no digits left gives black, and the
  // alpha is the one passed in.
  struct Case {
    std::string text;
    int r, g, b;
  } cases[] = {
      {"#8e111b", 142, 17, 27},
      {"8e111b", 0x0e, 0x11, 0x1b},
      {"#FFFFFF", 255, 255, 255},
      {"#", 0, 0, 0},
      {"", 0, 0, 0},
  };
  for (auto& c : cases) {
    Color col = UIController::colorFromHexString(c.text, 0.5f);
    EXPECT_NEAR(col.r * 255, c.r, 1e-6) << c.text;
    EXPECT_NEAR(col.g * 255, c.g, 1e-6) << c.text;
    EXPECT_NEAR(col.b * 255, c.b, 1e-6) << c.text;
    EXPECT_DOUBLE_EQ(col.a, 0.5) << c.text;
  }
}

// Each character is followed by a carriage return, the last one too, so the four letters of "SKIP"
// make 8 bytes. An accented letter must not be split between its UTF-8 bytes.
TEST_F(UIControllerFixture, BreakText) {
  EXPECT_EQ(UIController::breaktext("SKIP"), "S\rK\rI\rP\r");
  EXPECT_EQ(UIController::breaktext("SKIP").size(), 8u);
  EXPECT_EQ(UIController::breaktext(""), "");
  EXPECT_EQ(UIController::breaktext("é"), "é\r");  // whole characters, not bytes
}

TEST_F(UIControllerFixture, DiskSpaceTable) {
  Window window;
  UIController u(device(0, "Desktop"));
  // The answer is true when space is lacking. Exactly the needed amount is enough (50 for 50), and
  // the fraction counts: 199.5 falls short of 200.
  struct Case {
    float free, needed;
    bool answer;
  } cases[] = {
      {100, 50, false},
      {50, 50, false},
      {49, 50, true},
      {199.5f, 200, true},
  };
  for (auto& c : cases) {
    UIController::setFreeSpaceOverrideForTests(c.free);
    EXPECT_EQ(u.diskspaceneeded(c.needed), c.answer) << c.free << " " << c.needed;
    // The alert and the answer go together: one is showing exactly when the call returned true.
    EXPECT_EQ(AlertView::current() != nullptr, c.answer);
    if (AlertView::current()) {
      EXPECT_EQ(AlertView::current()->message(),
                "There is not enough space on the disk: this needs at least " +
                    std::to_string(int(c.needed)) + " MB free.");
      EXPECT_EQ(AlertView::current()->buttonTitleAt(0), "OK");
      // Dismissed so that the next row starts with no alert showing; otherwise the check above
      // could pass or fail on this row's alert.
      AlertView::current()->dismiss(0);
    }
  }
  // The limit is strict: 501 MB counts as available and 500 does not.
  UIController::setFreeSpaceOverrideForTests(501);
  EXPECT_TRUE(u.freespaceavailable());
  UIController::setFreeSpaceOverrideForTests(500);
  EXPECT_FALSE(u.freespaceavailable());
  UIController::setFreeSpaceOverrideForTests(-1);
  EXPECT_GT(u.getfreespaceavailable(), 0);  // the real volume
}

TEST_F(UIControllerFixture, PopupHideTable) {
  UIController u(device(0, "Desktop"));
  // Only popups 1 to 5 and 11 have a hide notification among those watched; the other numbers, 0
  // included, post none of them.
  struct Case {
    int popup;
    const char* posted;
  } cases[] = {
      {1, AppNotifications::kStagetoolsetsHide},
      {2, AppNotifications::kStagetoolsmixerHide},
      {3, AppNotifications::kStagetoolsfxHide},
      {4, AppNotifications::kStagetoolssettingsHide},
      {5, AppNotifications::kStagetoolskitsHide},
      {11, AppNotifications::kStagetoolsscaleHide},
      {0, nullptr},
      {6, nullptr},
      {12, nullptr},
      {18, nullptr},
  };
  for (auto& c : cases) {
    // A new recorder for each row, so its list holds only what this popup posted.
    Recorder rec({AppNotifications::kStagetoolsetsHide, AppNotifications::kStagetoolsmixerHide,
                  AppNotifications::kStagetoolsfxHide, AppNotifications::kStagetoolssettingsHide,
                  AppNotifications::kStagetoolskitsHide, AppNotifications::kStagetoolsscaleHide});
    u.currentpopup = c.popup;
    u.popuphideifneeded();
    if (c.posted)
      EXPECT_EQ(rec.names, std::vector<std::string>{c.posted}) << c.popup;
    else
      EXPECT_TRUE(rec.names.empty()) << c.popup;
    // Asking a popup to hide leaves the current popup number as it was.
    EXPECT_EQ(u.currentpopup, c.popup);
  }
}

TEST_F(UIControllerFixture, FullScreenCheckAndRestore) {
  std::initializer_list<const char*> watched = {
      AppNotifications::kStagetoolsFullscreen, AppNotifications::kTutorialHideForPopups,
      AppNotifications::kMbuttonTouchupStageFullscreen, AppNotifications::kTutorialRestoreFromPopups};
  {
    // On a tablet neither call posts any of the watched notifications, even with the restore flag
    // set by hand. The block ends this recorder before the phone's begins.
    UIController tablet(device(0, "Desktop"));
    Recorder rec(watched);
    tablet.popupfullscreencheck();
    tablet.restorestagetools = true;
    tablet.popupfullscreenrestore();
    EXPECT_TRUE(rec.names.empty());
  }
  UIController phone(device(1, "Desktop"));
  Recorder rec(watched);
  phone.popupfullscreencheck();
  EXPECT_EQ(rec.names, (std::vector<std::string>{AppNotifications::kStagetoolsFullscreen,
                                                 AppNotifications::kTutorialHideForPopups}));
  // The flag remembers that the check itself hid the tools, so that the restore knows it has
  // something to undo.
  EXPECT_TRUE(phone.restorestagetools);
  // Set by hand, as the test has no top bar to answer the notification.
  phone.stagefullscreen = true;  // the top bar went full screen
  phone.popupfullscreencheck();  // second check: only clears the flag
  EXPECT_FALSE(phone.restorestagetools);
  EXPECT_EQ(rec.names.size(), 2u);
  phone.popupfullscreenrestore();
  EXPECT_EQ(rec.names.size(), 2u);  // nothing to restore
  phone.restorestagetools = true;
  phone.popupfullscreenrestore();
  EXPECT_EQ(rec.names, (std::vector<std::string>{AppNotifications::kStagetoolsFullscreen,
                                                 AppNotifications::kTutorialHideForPopups,
                                                 AppNotifications::kMbuttonTouchupStageFullscreen,
                                                 AppNotifications::kTutorialRestoreFromPopups}));
  // The restore uses up the flag.
  EXPECT_FALSE(phone.restorestagetools);
}

TEST_F(UIControllerFixture, SizeSetsTable) {
  // The scale decides as well as the model: at scale 2 the tablet keeps 800 and then skips to 50,
  // while at scale 1 it takes all seven sizes. A light phone stops at 200.
  struct Case {
    DeviceSettings d;
    std::vector<int> sizes;
  } cases[] = {
      {device(1, "iPhone 4", 2), {200, 100, 50, 25, 10}},
      {device(0, "iPad 3", 2), {400, 50, 25, 10}},
      {device(0, "Desktop", 2), {800, 50, 25, 10}},
      {device(0, "Desktop", 1), {800, 400, 200, 100, 50, 25, 10}},
      {device(1, "Desktop", 2), {800, 400, 200, 100, 50, 25, 10}},
  };
  for (auto& c : cases) {
    UIController u(c.d);
    EXPECT_EQ(u.shapesizes(), c.sizes) << c.d.model;
    auto names = u.shapescommonimgnames();
    // Seven names do not depend on size and forty come with each size, so four sizes give 167
    // names and seven give 287. Adding a picture to the set changes these numbers.
    EXPECT_EQ(names.size(), 7 + 40 * c.sizes.size()) << c.d.model;
    for (auto& n : names) EXPECT_EQ(n.find("lfo_sin"), std::string::npos);
  }
  UIController tablet2(device(0, "Desktop", 2));
  auto names = tablet2.shapescommonimgnames();
  // Captures the list by reference, so the same check reads the light device's names once they are
  // assigned below.
  auto has = [&](const std::string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  EXPECT_TRUE(has("bumper_800"));
  EXPECT_TRUE(has("bw_bumper_50"));
  EXPECT_FALSE(has("bumper_400"));
  EXPECT_TRUE(has("shapes_circle_static_25"));
  // The static shapes have no "bw_" variant, unlike the bumper above.
  EXPECT_FALSE(has("bw_shapes_circle_static_25"));
  UIController light(device(1, "iPodTouch 5G"));
  names = light.shapescommonimgnames();
  EXPECT_TRUE(has("shapes_circle_200"));
  EXPECT_FALSE(has("shapes_circle_800"));
  for (int skin : {0, 2, -1}) EXPECT_EQ(UIController::getskinprefix(skin), "");
  EXPECT_EQ(UIController::getskinprefix(1), "bw_");
}

TEST_F(UIControllerFixture, CacheSkipsMissingPictures) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("tarvo_cache_" + std::to_string(getpid()));
  fs::create_directories(dir);
  // Only these three pictures exist in the folder, so every other name the controller asks for is
  // missing.
  for (const char* n : {"bumper_50", "shapes_line", "shapes_circle_home"}) {
    auto img = Image::blank(4, 4);
    img->writePNG((dir / (std::string(n) + ".png")).string());
  }
  // The folder must be in place before the controller is built, because the home pictures are
  // loaded at creation.
  setenv("TARVO_RESOURCES", dir.c_str(), 1);
  AppPaths::resetForTests();
  UIController u(device(0, "Desktop", 2));
  EXPECT_NE(u.getcommonimg("shapes_circle_home"), nullptr);  // loaded at creation
  EXPECT_EQ(u.getcommonimg("shapes_square_home"), nullptr);
  u.initshapescommonimg();
  EXPECT_NE(u.getcommonimg("bumper_50"), nullptr);
  EXPECT_NE(u.getcommonimg("shapes_line"), nullptr);
  EXPECT_EQ(u.getcommonimg("bumper_800"), nullptr);
  // A missing picture leaves no empty entry behind: the count is just the three files. Each is 4
  // by 4 pixels at 4 bytes, so 64 bytes, 192 in all.
  EXPECT_EQ(u.commonimgs.size(), 3u);
  EXPECT_EQ(u.commonimgsMemoryBytes(), 3u * 64);
  // The real bundle comes back before the folder is deleted, so later tests do not look for
  // pictures in a folder that is gone.
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  AppPaths::resetForTests();
  fs::remove_all(dir);
}
