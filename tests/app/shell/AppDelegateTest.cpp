// The application delegate: launch order and the URL-scheme guard, the
// cloud-storage login routing, background and termination.
#include <gtest/gtest.h>

#include "app/AppNotifications.h"
#include "app/AppSettingsKeys.h"
#include "app/home/HomeView.h"
#include "app/services/CloudStorageSession.h"
#include "app/services/SoundSharingClient.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/ShellFakes.h"

using tarvo::NotificationCenter;
using tarvo::UserDefaults;

namespace {
// Launches a real AppDelegate on the shell fixture's song manager, with callbacks in place of the
// engine hooks that write to order, so the sequence of launch and background steps can be
// compared. Each test calls start() itself, because the URL scheme, the app key and the
// stage-tools hook must be set before the launch reads them. After that the tests act through
// URLs, notifications, key events and lifecycle calls, and read the outcome from order, from
// recorded notifications or from the manager's list of calls.
struct AppDelegateTest : ShellFixture {
  std::unique_ptr<AppDelegate> app;
  std::vector<std::string> order;
  std::function<void(ViewController&)> installStageTools;
  void SetUp() override {
    ShellFixture::SetUp();
    // The fixture's window is not the app's: the delegate makes its own.
    window->detachFromRunLoop();
    CloudStorageSession::resetForTests();
  }
  void TearDown() override {
    // The delegate goes first: it was given a pointer to the fixture's manager and callbacks that
    // capture the fixture, so both must outlive it.
    app.reset();
    CloudStorageSession::resetForTests();
    ShellFixture::TearDown();
  }
  bool start() {
    // Stored in the member before launching, because the initEngine callback reaches the view
    // controller through app while didFinishLaunching is still running.
    app = std::make_unique<AppDelegate>();
    AppDelegate::LaunchOptions o;
    o.window = tarvo::Window::Options{{1024, 768}, 1, true, "test"};
    o.services.songs = &manager;
    o.services.fillimagecache = false;
    o.initEngine = [this] {
      // The home stage already plays when the engine starts.
      auto* vc = app->viewController();
      // Records the longer text only if the home stage exists and is not paused at this moment, so
      // a launch that started the engine too early would leave a plain "engine" in the list.
      order.push_back(vc && vc->homestage() && !vc->homestage()->paused ? "engine after home stage"
                                                                        : "engine");
    };
    o.engineBackground = [this](bool bg) { order.push_back(bg ? "background" : "foreground"); };
    // Empty unless the test assigned it before calling start(); the launch has to cope with having
    // no hook.
    o.installStageTools = installStageTools;
    return app->didFinishLaunching(o);
  }
};
}  // namespace

TEST_F(AppDelegateTest, LaunchBuildsTheHomePageThenStartsTheEngine) {
  ASSERT_TRUE(start());
  EXPECT_EQ(order, std::vector<std::string>{"engine after home stage"});
  ASSERT_NE(app->window(), nullptr);
  EXPECT_EQ(app->viewController()->homeview()->songfiles().size(), 20u);
  // No credentials set: both services are off and the app runs.
  EXPECT_FALSE(CloudStorageSession::shared().enabled());
  AppDelegate::initialize();
  EXPECT_FALSE(SoundSharingClient::shared().enabled());
  // The redirect address is set even though the service is off for want of credentials.
  EXPECT_EQ(SoundSharingClient::shared().redirect(), "tarvo://oauth2");
}

TEST_F(AppDelegateTest, StageToolsInstallOnTheLoadedRootViewBeforeTheEngine) {
  ViewController* installedOn = nullptr;
  installStageTools = [&](ViewController& vc) {
    installedOn = &vc;
    order.push_back("tools");
    // Checked inside the hook, because the mounts must exist when the tools are installed and not
    // merely once the launch is over.
    for (RootMount m : kRootMounts) EXPECT_NE(vc.mount(m), nullptr) << static_cast<int>(m);
    EXPECT_NE(vc.popupbgview(), nullptr);
  };
  ASSERT_TRUE(start());
  EXPECT_EQ(installedOn, app->viewController());
  EXPECT_EQ(order, (std::vector<std::string>{"tools", "engine after home stage"}));
}

TEST_F(AppDelegateTest, PlaceholderSchemeEndsTheLaunchBeforeTheWindow) {
  // A scheme whose key was never filled in. The launch returns false before making a window or
  // starting the engine, so order stays empty.
  UserDefaults::standard().setString(AppSettingsKeys::kUrlScheme, "db-<APP_KEY>");
  EXPECT_FALSE(start());
  EXPECT_EQ(app->window(), nullptr);
  EXPECT_TRUE(order.empty());
}

TEST_F(AppDelegateTest, LoginRedirectsGoToTheWaitingPopup) {
  UserDefaults::standard().setString(AppSettingsKeys::kCloudStorageAppKey, "abc123def456ghi");
  ASSERT_TRUE(start());
  const std::string ok = "db-abc123def456ghi://2/token#access_token=T&uid=1";
  const std::string denied = "db-abc123def456ghi://2/token#error=access_denied";
  const std::string failed = "db-abc123def456ghi://2/token#error=server_error";
  const std::string cancel = "db-abc123def456ghi://1/cancel";
  struct Case {
    std::string url;
    // The popup open when the address arrives chooses who is told: 9 gets the import notifications
    // and 15 the export ones. With 0 nobody is waiting, so nothing is posted.
    int popup;
    // Whether the address was recognised as the app's own. That depends on the scheme and not on
    // the popup, so a login address with popup 0 still answers true.
    bool answer;
    std::vector<std::string> posted;
  } cases[] = {
      {ok, 9, true, {AppNotifications::kDropboxImportGetfiles}},
      {ok, 15, true, {AppNotifications::kStagetoolsexportDropboxConnected}},
      {ok, 0, true, {}},
      {denied, 9, true, {AppNotifications::kDropboxImportLogincancel}},
      {denied, 15, true, {AppNotifications::kStagetoolsexportDropboxConnectedcancel}},
      {failed,
       9,
       true,
       {AppNotifications::kDropboxImportLogincancel}},  // an error frees the popup like a cancel
      {failed, 15, true, {AppNotifications::kStagetoolsexportDropboxConnectedcancel}},
      {cancel, 9, true, {AppNotifications::kDropboxImportLogincancel}},
      {cancel, 0, true, {}},
      {"tarvo://oauth2?code=1", 9, false, {}},
      {"db-otherkey://2/token#access_token=T", 9, false, {}},
  };
  for (const auto& c : cases) {
    // A new recorder for each case, so notifications from an earlier address cannot count towards
    // this one.
    NoteRecorder notes({AppNotifications::kDropboxImportGetfiles, AppNotifications::kDropboxImportLogincancel,
                        AppNotifications::kStagetoolsexportDropboxConnected,
                        AppNotifications::kStagetoolsexportDropboxConnectedcancel});
    UIController::instance().currentpopup = c.popup;
    EXPECT_EQ(app->handleOpenURL(c.url), c.answer) << c.url << " popup " << c.popup;
    EXPECT_EQ(notes.names(), c.posted) << c.url << " popup " << c.popup;
  }
}

TEST_F(AppDelegateTest, WithoutAKeyNoAddressIsOurs) {
  ASSERT_TRUE(start());
  // A waiting popup is set so that a refusal can only come from the address itself.
  UIController::instance().currentpopup = 9;
  // With no key configured, a bare "db-" prefix must not count as a match, although it is what
  // joining the prefix to an empty key would give.
  EXPECT_FALSE(app->handleOpenURL("db-://1/cancel"));
  EXPECT_FALSE(app->handleOpenURL("db-abc://2/token#access_token=T"));
}

TEST_F(AppDelegateTest, BackgroundStopsARecordingOnlyOnTheStagePage) {
  ASSERT_TRUE(start());
  NoteRecorder notes({AppNotifications::kStageToolsRecStop});
  app->applicationDidEnterBackground();
  // On the home page going to the background posts no stop, though the engine is still told, as
  // the final order list shows.
  EXPECT_TRUE(notes.notes.empty());
  app->applicationWillEnterForeground();
  // Loading a song moves the app from the home page to the stage page, where a recording may be
  // running.
  NotificationCenter::defaultCenter().post(AppNotifications::kSongLoadUpdate, std::string("0001"));
  // The same change arriving through the window: true means hidden and leads to the background,
  // false brings the app back.
  app->window()->sendVisibility(true);
  EXPECT_EQ(notes.names(), std::vector<std::string>{AppNotifications::kStageToolsRecStop});
  EXPECT_TRUE(app->inBackground());
  app->window()->sendVisibility(false);
  EXPECT_EQ(order, (std::vector<std::string>{"engine after home stage", "background", "foreground",
                                             "background", "foreground"}));
}

TEST_F(AppDelegateTest, ClosingSavesTheSong) {
  ASSERT_TRUE(start());
  NotificationCenter::defaultCenter().post(AppNotifications::kSongLoadUpdate, std::string("0001"));
  EXPECT_EQ(UIController::instance().currentpage, 1);
  // Drops the calls made while the song was loading, so the list compared below holds only what
  // termination does, in order: autosave stops before the song is saved, and the screenshot comes
  // last.
  manager.calls.clear();
  app->applicationWillTerminate();
  EXPECT_EQ(manager.calls, (std::vector<std::string>{"autosave stop", "save 0001", "screenshot 0001"}));
}

// Escape is the back button's key: pressed only where the button can be.
TEST_F(AppDelegateTest, EscapePressesTheStageBackButton) {
  ASSERT_TRUE(start());
  NoteRecorder backs{AppNotifications::kMbuttonTouchupStageBack};
  app->window()->sendKeyEvent("Escape", true);  // home page: no back button
  EXPECT_TRUE(backs.notes.empty());
  NotificationCenter::defaultCenter().post(AppNotifications::kSongLoadUpdate, std::string("0001"));
  // Now on the stage page, but an open popup blocks the key.
  UIController::instance().currentpopup = POPUP_MIXER;
  app->window()->sendKeyEvent("Escape", true);
  EXPECT_TRUE(backs.notes.empty());
  // The popup is cleared so that the running tutorial is the only thing left to block the key.
  UIController::instance().currentpopup = POPUP_NONE;
  FakeTutorial running;
  running.on = true;
  AppServices::setTutorial(&running);
  app->window()->sendKeyEvent("Escape", true);
  EXPECT_TRUE(backs.notes.empty());
  // Lifts the last block, and also takes back the pointer to running, a local that ends with this
  // test.
  AppServices::setTutorial(nullptr);
  // The release of the key, with nothing blocking it any more: only a press counts.
  app->window()->sendKeyEvent("Escape", false);
  EXPECT_TRUE(backs.notes.empty());
  app->window()->sendKeyEvent("Escape", true);
  EXPECT_EQ(backs.notes.size(), 1u);
}
