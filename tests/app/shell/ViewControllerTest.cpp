// The root view controller: launch, page switches, saving on the way home,
// the tutorial entries, the rate prompt, tilt, touches and the host icon.
#include <gtest/gtest.h>

#include "app/AppNotifications.h"
#include "app/AppSettingsKeys.h"
#include "app/home/HomeSongView.h"
#include "app/home/HomeView.h"
#include "app/shell/ShellFakes.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/URLOpener.h"

namespace fs = std::filesystem;
using tarvo::UserDefaults;

namespace {
// Drives the root view controller through launch, taps and posted notifications, and judges it by
// its traces: the call log in manager, the page and stage in UIController, stored defaults, view
// alphas and Chipmunk gravity. Page 0 is home with its own stage, page 1 an opened song; advance()
// lets the fades between them run. Many tests clear manager.calls right before the step they
// examine, so an exact comparison covers that step alone, order included. UserDefaults decide
// whether a new song starts the tutorial and when the rate prompt shows.
struct ViewControllerTest : ShellFixture {
  // A synthetic tap on the song's tile (the strip takes touches once the launch fade is over).
  void openTile(const std::string& name) {
    if (ui().launching) advance(2.0);
    HomeSongView* t = vc->homeview()->showtile(name);
    // On failure this leaves the helper, not the test, which then goes on with the home page still
    // showing.
    ASSERT_NE(t, nullptr) << "no tile " << name;
    const tarvo::Rect b = t->bounds();
    // The tile sits inside other views, so its middle is converted to window coordinates, the ones
    // tap() takes; a null target means the window.
    window->tap(t->convertPointTo({b.midX(), b.midY()}, nullptr));
    advance(0.2);
  }
  UIController& ui() { return UIController::instance(); }
};
}  // namespace

TEST_F(ViewControllerTest, LaunchInstallsListsTheSongsAndPlaysTheHomeStage) {
  launch();
  ASSERT_EQ(vc->homeview()->songfiles().size(), 20u);
  HomeSongView* first = vc->homeview()->showtile("0000");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->index(), 0);
  EXPECT_TRUE(first->islocked());
  ASSERT_NE(vc->homestage(), nullptr);
  // The home stage runs in mode 1; an opened song gets mode 0.
  EXPECT_EQ(vc->homestage()->mode, 1);
  EXPECT_FALSE(vc->homestage()->paused);
  EXPECT_FLOAT_EQ(vc->homestage()->physic_speed_ratio, 0.025f);
  // The whole log: launching loads the home stage, opens no song and starts no autosave.
  EXPECT_EQ(manager.calls, std::vector<std::string>{"load homestage"});
  EXPECT_TRUE(accel->hasDelegate());
  EXPECT_EQ(ui().currentpage, 0);
  EXPECT_EQ(ui().controller, vc.get());
  // The launch itself brings the rate count to 1; the prompt tests count on from there.
  EXPECT_EQ(UserDefaults::standard().integerForKey(AppSettingsKeys::kRateItCount), 1);
  // The launch fade ends with the page shown.
  advance(2.0);
  EXPECT_FALSE(ui().launching);
  EXPECT_DOUBLE_EQ(vc->homeview()->stageview()->alpha(), 0.4);
}

TEST_F(ViewControllerTest, SecondLaunchChangesNothing) {
  launch();
  // Work still on the shared queue could write files after the times are taken and look like a
  // change made by the second launch.
  tarvo::DispatchQueue::global().waitIdle();
  vc.reset();
  // Path and write time together reveal a file that was added, removed or rewritten.
  std::map<std::string, fs::file_time_type> before;
  for (const auto& e : fs::recursive_directory_iterator(tarvo::AppPaths::documents()))
    before[e.path().string()] = fs::last_write_time(e.path());
  // Forgets the locks set by the first launch, so an entry afterwards would mean that the demo
  // songs were installed again.
  songs.locked.clear();
  launch();
  tarvo::DispatchQueue::global().waitIdle();
  std::map<std::string, fs::file_time_type> after;
  for (const auto& e : fs::recursive_directory_iterator(tarvo::AppPaths::documents()))
    after[e.path().string()] = fs::last_write_time(e.path());
  EXPECT_EQ(before, after);
  EXPECT_TRUE(songs.locked.empty());
  EXPECT_EQ(vc->homeview()->songfiles().size(), 20u);
}

TEST_F(ViewControllerTest, TapOnLockedTileOpensFullScreenWithoutAutosave) {
  launch();
  advance(2.0);
  // Must be set before the tap. The manager's lock decides here: "0003" opens without autosave,
  // while "0001", which has no entry in the other tests, is autosaved and saved.
  manager.locked["0003"] = true;
  NoteRecorder notes({AppNotifications::kStagetoolsetsUpdateset, AppNotifications::kStagetoolsShow,
                      AppNotifications::kStagetoolsFullscreen});
  openTile("0003");
  EXPECT_EQ(ui().currentpage, 1);
  ASSERT_NE(ui().stage, nullptr);
  EXPECT_EQ(ui().stage->mode, 0);
  EXPECT_FALSE(ui().stage->paused);
  // Opening a song releases the home stage and stops the tilt, so physics and accelerometer do not
  // work for a page out of sight.
  EXPECT_EQ(vc->homestage(), nullptr);
  EXPECT_FALSE(accel->hasDelegate());
  EXPECT_TRUE(manager.called("load 0003"));
  EXPECT_FALSE(manager.called("autosave start"));
  EXPECT_EQ(notes.names(), (std::vector<std::string>{AppNotifications::kStagetoolsetsUpdateset,
                                                     AppNotifications::kStagetoolsShow,
                                                     AppNotifications::kStagetoolsFullscreen}));
  advance(0.5);
  EXPECT_DOUBLE_EQ(vc->stageview()->alpha(), 1);
  EXPECT_DOUBLE_EQ(vc->homeview()->alpha(), 0);
  // Home again: a locked song is neither saved nor pictured.
  manager.calls.clear();
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kHomeShow);
  // An exact match, so an "autosave stop", a save or a screenshot would fail it.
  EXPECT_EQ(manager.calls, std::vector<std::string>{"load homestage"});
  EXPECT_EQ(ui().stage, nullptr);
  EXPECT_EQ(ui().currentpage, 0);
  ASSERT_NE(vc->homestage(), nullptr);
  EXPECT_TRUE(accel->hasDelegate());
}

TEST_F(ViewControllerTest, GoingHomeSavesAnUnlockedSongWithItsScreenshot) {
  launch();
  advance(2.0);
  openTile("0001");
  EXPECT_TRUE(manager.called("autosave start"));
  manager.calls.clear();
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kHomeShow);
  // Autosave stops before the final save, so the two cannot overlap, and the home stage loads
  // after the song is on disk. The "clean" picture belongs to going home; the tutorial and quit
  // paths log a plain one.
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"autosave stop", "save 0001", "screenshot 0001 clean",
                                                     "load homestage"}));
  advance(0.5);
  EXPECT_DOUBLE_EQ(vc->stageview()->alpha(), 0);
  EXPECT_DOUBLE_EQ(vc->homeview()->alpha(), 1);
}

TEST_F(ViewControllerTest, LowDiskKeepsTheHomePage) {
  launch();
  // With 49 reported as free space the tap is refused before anything changes: the page stays 0,
  // the home stage lives on and an alert explains it.
  UIController::setFreeSpaceOverrideForTests(49);
  openTile("0001");
  EXPECT_EQ(ui().currentpage, 0);
  EXPECT_EQ(ui().stage, nullptr);
  EXPECT_NE(vc->homestage(), nullptr);
  EXPECT_NE(tarvo::AlertView::current(), nullptr);
}

TEST_F(ViewControllerTest, FirstNewSongIsTheTutorialAndIsNotCounted) {
  launch();
  NoteRecorder notes({AppNotifications::kTutorialSkipUpdate});
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  ASSERT_EQ(tutorialmanager.starts.size(), 1u);
  // 0 marks a tutorial started from home; one started from an open stage gets 2 and the song's
  // name.
  EXPECT_EQ(tutorialmanager.starts[0].first, 0);
  EXPECT_TRUE(tutorialmanager.active);
  EXPECT_TRUE(ui().stage->locked);
  EXPECT_FLOAT_EQ(ui().stage->physic_transform_ratio, 4.0f);
  EXPECT_EQ(notes.notes.size(), 1u);
  // Still the 1 from the launch. The flag checked next is now set, so the next new song is a real
  // one.
  EXPECT_EQ(UserDefaults::standard().integerForKey(AppSettingsKeys::kRateItCount), 1);
  EXPECT_TRUE(UserDefaults::standard().boolForKey(AppSettingsKeys::kLaunchTutorial));
  // Leaving it for a real song: saved at once, autosaved, tile added.
  manager.calls.clear();
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kTutorialNew);
  // The song is saved before autosave starts, so it has a file from the beginning.
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"new", "save 2026100", "autosave start"}));
  EXPECT_FALSE(ui().stage->locked);
  EXPECT_EQ(vc->homeview()->tiles().back()->filename(), "2026100");
}

TEST_F(ViewControllerTest, NewSongIsSavedAddedAndCountedTowardsTheRatePrompt) {
  // With the tutorial marked as seen, the first kHomeNew already makes a song and counts.
  UserDefaults::standard().setBool(AppSettingsKeys::kLaunchTutorial, true);
  launch();
  struct Step {
    const char* answer;  // how the prompt is answered when it shows
    int64_t countAfter;
  };
  // Count 1 after launch: new songs 2, 3, 4, then 5 prompts.
  for (int i = 0; i < 3; ++i) {
    tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    EXPECT_EQ(tarvo::AlertView::current(), nullptr);
    tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kHomeShow);
  }
  manager.calls.clear();
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  // The entry between these two is not compared; in the tutorial test that place holds the save
  // under a generated name.
  EXPECT_EQ(manager.calls.front(), "new");
  EXPECT_EQ(manager.calls[2], "autosave start");
  // 20 demo songs plus the four made here.
  EXPECT_EQ(vc->homeview()->songfiles().size(), 24u);
  // True after a new song, so that the list can scroll to it; going home uses it up, as the check
  // further down shows.
  EXPECT_TRUE(vc->updatesongslistscrolloffset());
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  // No store page set: remind later and no thanks only.
  EXPECT_EQ(tarvo::AlertView::current()->numberOfButtons(), 2);
  tarvo::AlertView::current()->dismiss(0);  // remind me later
  // "Later" starts the count again at 1, so another four new songs lead to the next prompt.
  EXPECT_EQ(UserDefaults::standard().integerForKey(AppSettingsKeys::kRateItCount), 1);
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kHomeShow);
  EXPECT_FALSE(vc->updatesongslistscrolloffset());
  for (int i = 0; i < 4; ++i) {
    // Home comes first in this loop so that the last pass ends on kHomeNew, with the prompt still
    // up.
    tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kHomeShow);
    tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  }
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  tarvo::AlertView::current()->dismiss(1);  // no thanks
  // Refusing moves the count past 5, the value that prompts, and does not start it again.
  EXPECT_EQ(UserDefaults::standard().integerForKey(AppSettingsKeys::kRateItCount), 6);
}

TEST_F(ViewControllerTest, RatePromptWithStorePageOpensIt) {
  UserDefaults::standard().setBool(AppSettingsKeys::kLaunchTutorial, true);
  // From 4 the first new song makes 5 and prompts at once. The store address adds a button, so the
  // prompt has three.
  UserDefaults::standard().setInteger(AppSettingsKeys::kRateItCount, 4);
  UserDefaults::standard().setString(AppSettingsKeys::kRateStoreUrl, "https://example.org/tarvo");
  std::vector<std::string> opened;
  // The launcher is shared by the process and captures opened by reference, so it must be replaced
  // before this test returns, as the last line does.
  tarvo::URLOpener::shared().setLauncher([&](const std::vector<std::string>& argv) {
    opened.push_back(argv.back());
    return true;
  });
  launch();
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  EXPECT_EQ(tarvo::AlertView::current()->numberOfButtons(), 3);
  // With a store page, index 1 opens it; without one, the same index means no thanks.
  tarvo::AlertView::current()->dismiss(1);
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.org/tarvo"});
  EXPECT_EQ(UserDefaults::standard().integerForKey(AppSettingsKeys::kRateItCount), 6);
  tarvo::URLOpener::shared().setLauncher({});
}

TEST_F(ViewControllerTest, WithoutATutorialTheFirstNewSongIsASong) {
  // Launched without a tutorial, so kHomeNew falls through to a real song though the flag is
  // unset, and the flag stays unset.
  launch(false);
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  EXPECT_TRUE(manager.called("new"));
  EXPECT_FALSE(ui().stage->locked);
  EXPECT_FALSE(UserDefaults::standard().boolForKey(AppSettingsKeys::kLaunchTutorial));
}

TEST_F(ViewControllerTest, StageTutorialSavesAnUnlockedSongFirstAndReturnsToIt) {
  launch();
  openTile("0002");
  manager.calls.clear();
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kStageTutorial);
  // The song is stored and pictured before "new" replaces the stage; afterwards there would be
  // nothing left to save.
  EXPECT_EQ(manager.calls,
            (std::vector<std::string>{"autosave stop", "save 0002", "screenshot 0002", "new"}));
  ASSERT_EQ(tutorialmanager.starts.size(), 1u);
  // The name handed over here is what kTutorialLoad later loads again.
  EXPECT_EQ(tutorialmanager.starts[0], (std::pair<int, std::string>{2, "0002"}));
  EXPECT_TRUE(ui().stage->locked);
  manager.calls.clear();
  NoteRecorder notes({AppNotifications::kStagetoolsFullscreen});
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kTutorialLoad);
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"load 0002", "autosave start"}));
  // An unlocked song comes back with its tools; full screen is for locked songs.
  EXPECT_TRUE(notes.notes.empty());
}

TEST_F(ViewControllerTest, TiltSetsTheVisibleStagesGravity) {
  struct Case {
    int orientation;
    double gx;
  } cases[] = {{3, -2500}, {4, 2500}};
  // The orientation is stored before each launch, and the controller is destroyed after each row
  // so that the next one starts afresh.
  for (const auto& c : cases) {
    UserDefaults::standard().setInteger(AppSettingsKeys::kOrientation, c.orientation);
    launch();
    // Tilt along the device's y axis becomes pull along the stage's x axis, at 25000 per unit: 0.1
    // gives 2500, negative for orientation 3 and positive for 4.
    vc->accelerometer_didAccelerate({0, 0.1});
    cpVect g = cpSpaceGetGravity(vc->homestage()->space());
    EXPECT_DOUBLE_EQ(g.x, c.gx) << c.orientation;
    EXPECT_DOUBLE_EQ(g.y, 0);
    vc.reset();
  }
}

TEST_F(ViewControllerTest, TiltOffRestoresTheStagesOwnGravity) {
  launch();
  openTile("0001");
  MStage& stage = *ui().stage;
  // Opening a song detached the accelerometer; this switch attaches it again for the song's stage.
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kAccelerometerSwitch, tarvo::Value(true));
  EXPECT_TRUE(accel->hasDelegate());
  vc->accelerometer_didAccelerate({0.2, 0});
  // The same factor on the other axis: 0.2 times 25000, pointing to negative y.
  EXPECT_DOUBLE_EQ(cpSpaceGetGravity(stage.space()).y, -5000);
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kAccelerometerSwitch,
                                                  tarvo::Value(false));
  EXPECT_FALSE(accel->hasDelegate());
  cpVect g = cpSpaceGetGravity(stage.space());
  // Switching off must not leave the last tilt behind: gravity is computed again from the stage's
  // initial value and its ratio.
  EXPECT_DOUBLE_EQ(g.y, stage.physic_init_gravity.y * stage.physic_gravity_ratio);
}

TEST_F(ViewControllerTest, ArrowKeysTiltThroughTheAccelerometer) {
  launch();
  advance(2.0);
  const cpVect before = cpSpaceGetGravity(vc->homestage()->space());
  // Goes through the accelerometer and its delegate, unlike the direct calls in the tilt tests,
  // and is held for a second so that the simulated tilt can build up.
  accel->setArrow(tarvo::Accelerometer::Arrow::Left, true);
  advance(1.0);
  accel->setArrow(tarvo::Accelerometer::Arrow::Left, false);
  const cpVect g = cpSpaceGetGravity(vc->homestage()->space());
  EXPECT_NE(g.x, before.x);
  // A quarter turn to the left: the pull now points left, at the stage's own strength.
  EXPECT_NEAR(g.x, -8000, 300);
  EXPECT_NEAR(g.y, 0, 300);
}

TEST_F(ViewControllerTest, TouchesReachTheStageOnlyOnTheStagePage) {
  launch();
  advance(2.0);
  const size_t homeobjects = vc->homestage()->objects().size();
  // On the home page a tap must leave the number of objects on the home stage as it was.
  window->tap({5, 5});
  advance(0.5);
  EXPECT_EQ(vc->homestage()->objects().size(), homeobjects);
  openTile("0001");
  advance(0.5);
  MStage& stage = *ui().stage;
  stage.physic_shape_type = 0;
  const size_t before = stage.objects().size();
  window->tap({500, 400});
  advance(0.5);
  // Stops here if nothing was added, so that back() is not read from an empty list or from an
  // older object.
  ASSERT_EQ(stage.objects().size(), before + 1);
  EXPECT_EQ(stage.objects().back()->shape_type, 0);
  // A cancelled touch ends the gesture: no finger stays on the stage.
  window->touchBegan(2, {300, 300});
  window->touchCancelled(2);
  advance(0.5);
  // After the cancel no finger may still count as resting on the object made above.
  EXPECT_FALSE(stage.touchhandler()->checkiftapobject(*stage.objects().back()));
}

TEST_F(ViewControllerTest, HostIconShowsOnlyWithAnIcon) {
  launch();
  EXPECT_TRUE(vc->IAAView()->isHidden());
  // Being connected is not enough: the view stays hidden until the host has an icon too. Each
  // change to the host is followed by a post, which makes the controller read it again.
  host.connected = true;
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kIaaUpdateState);
  EXPECT_TRUE(vc->IAAView()->isHidden());
  host.icon = tarvo::Image::blank(41, 41);
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kIaaUpdateState);
  EXPECT_FALSE(vc->IAAView()->isHidden());
  EXPECT_EQ(vc->hostIconView()->image(), host.icon);
  // x = 984, y = 30 lies on the icon near the top right corner; the tap must reach the host once.
  window->tap({1024 - 40, 30});
  EXPECT_EQ(host.gotohost, 1);
  host.connected = false;
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kIaaUpdateState);
  EXPECT_TRUE(vc->IAAView()->isHidden());
  // host.icon is still set, so the image is cleared because the connection is gone.
  EXPECT_EQ(vc->hostIconView()->image(), nullptr);
}

TEST_F(ViewControllerTest, QuittingSavesTheOpenUnlockedSong) {
  launch();
  openTile("0001");
  manager.calls.clear();
  vc->savebeforequit();
  // No "load homestage" at the end: quitting stores the song without going through the home page.
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"autosave stop", "save 0001", "screenshot 0001"}));
  manager.locked["0002"] = true;
  // Back home first, since the next tile is tapped there. This saves "0001" again, which the clear
  // below drops from the log.
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kHomeShow);
  openTile("0002");
  manager.calls.clear();
  vc->savebeforequit();
  // Not even "autosave stop" appears, as a locked song started no autosave.
  EXPECT_TRUE(manager.calls.empty());
}
