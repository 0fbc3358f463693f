// Takes across runs of the whole app: a take exported before a clean quit is
// never brought back and the quit leaves no run folder behind; a run killed
// mid-take (a forked child) gives its take back once, every frame it wrote,
// and the window says where it went. Leaving the stage mid-take (the back
// corner, Escape, the help popup's tutorial) keeps the take in Documents as a
// quit does and says where; closing the export popup on a take sent nowhere
// asks first, and no key drops it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "importexport/ImportExportNotifications.h"
#include "importexport/destinations/ExportDestinationsHandler.h"
#include "importexport/export/FakePreviewPlayer.h"
#include "importexport/export/StageToolsExportView.h"
#include "importexport/recording/RecordingInstaller.h"
#include "importexport/recording/TakeTestSupport.h"
#include "importexport/sharing/SoundSharing.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/RunFolderLock.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Strings.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/strips/SnapshotSupport.h"
#include "tutorial/help/HelpView.h"

namespace {

namespace N = ImportExportNotifications;

struct TakesApp : StageToolsAppFixture {
  void SetUp() override {
    StageToolsAppFixture::SetUp();
    startApp();
  }
  // A start of the app as main makes it, on a new song's stage page.
  void startApp(double scale = 1) {
    ASSERT_NO_FATAL_FAILURE(openNewSong(scale));
    StageToolsExportView::setPlayerFactory([](const std::string&) {
      auto p = std::make_shared<FakePreviewPlayer>();
      return StageToolsExportView::Preview{p, [p] { p->playing = false; }};
    });
    ASSERT_NE(mountedpopup<StageToolsExportView>(), nullptr);
  }
  // The end of a run as main ends it after the window closed.
  void quitCleanly() {
    app->applicationWillTerminate();
    bar.reset();
    app.reset();
  }
  // The next start of the app: a new run folder, a new sweep.
  void startAgain(double scale = 1) {
    bar.reset();
    app.reset();
    tarvo::AlertView::resetForTests();
    tarvo::AppPaths::resetForTests();
    startApp(scale);
  }
  // What a run that ended mid-take leaves: its folder, unlocked, with the take and its mark.
  static void leaveARunEndedMidTake() {
    int lock = -1;
    const std::string folder = tarvo::RunFolderLock::makeLockedFolder(tarvo::AppPaths::temporaryRoot(), &lock);
    ASSERT_FALSE(folder.empty());
    ASSERT_TRUE(testaudio::write(folder + "/" + LiveRecController::kTemporaryFileName,
                                 SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 4410, testaudio::sine(440, 44100)));
    std::ofstream(folder + "/" + LiveRecController::kTakeInProgressName);
    tarvo::RunFolderLock::release(lock);
  }
  // REC, `buffers` rendered buffers, REC again (the export popup opens on the finished take).
  void record(int buffers) {
    command().rec();
    ASSERT_TRUE(LiveRecController::instance().isRecording);
    pull(buffers);
    advance(0.05);
    command().rec();
    pull(1);
    advance(0.5);
  }
  static void pull(int buffers) {
    std::vector<float> l(512), r(512);
    for (int i = 0; i < buffers; ++i) AudioEngine::instance().offlineBackend()->pull(l.data(), r.data(), 512);
  }
  static std::vector<std::string> documentsFiles(const std::string& prefix) {
    return taketest::filesStartingWith(tarvo::AppPaths::documents(), prefix);
  }
};

TEST_F(TakesApp, ATakeExportedBeforeACleanQuitIsNeverBroughtBackAndNoRunFolderIsLeft) {
  record(40);
  ASSERT_TRUE(mountedpopup<StageToolsExportView>()->isopen());
  NotificationCenter::defaultCenter().post(N::kMbuttonTouchupExportDestination, tarvo::Value(4));
  advance(0.3);
  const std::vector<std::string> exported = documentsFiles("Tarvo_");
  ASSERT_EQ(exported.size(), 1u) << "the take went to Documents";
  NotificationCenter::defaultCenter().post(N::kMbuttonTouchupExportClose);
  advance(0.5);

  quitCleanly();
  EXPECT_TRUE(taketest::runFolders().empty()) << "a clean quit removes its run folder";
  startAgain();
  EXPECT_TRUE(documentsFiles("Recovered recording").empty()) << "the exported take is not brought back";
  EXPECT_EQ(documentsFiles("Tarvo_"), exported);
}

// Closing the window while the export popup offers a take: one sent nowhere
// is kept in Documents as a take the quit ended; one sent somewhere is not.
TEST_F(TakesApp, AQuitWithATakeThePopupStillOffersKeepsItUnlessItWasSent) {
  for (const bool sent : {false, true}) {
    SCOPED_TRACE(sent ? "sent to Documents" : "sent nowhere");
    record(40);
    ASSERT_TRUE(mountedpopup<StageToolsExportView>()->isopen());
    const sf_count_t frames = wavFrames(LiveRecController::instance().temporaryFilePath());
    ASSERT_GT(frames, 0);
    if (sent) {
      NotificationCenter::defaultCenter().post(N::kMbuttonTouchupExportDestination, tarvo::Value(4));
      advance(0.3);
      app->window()->pressKey("Return");  // the confirmation
      ASSERT_TRUE(mountedpopup<StageToolsExportView>()->takesent());
    }
    quitCleanly();
    const std::vector<std::string> kept = documentsFiles("Recovered recording");
    if (sent) {
      EXPECT_TRUE(kept.empty());
    } else {
      ASSERT_EQ(kept.size(), 1u);
      EXPECT_EQ(wavFrames(kept[0]), frames);
      std::filesystem::remove(kept[0]);
    }
    EXPECT_TRUE(taketest::runFolders().empty()) << "the quit removes its run folder";
    startAgain();
    EXPECT_TRUE(documentsFiles("Recovered recording").empty()) << "nothing is brought back twice";
  }
}

TEST_F(TakesApp, ARunKilledMidTakeGivesItBackOnceWithEveryFrameItWrote) {
  const taketest::KilledRun run = taketest::recordInAChildAndKillIt(
      [&] {
        command().rec();
        return LiveRecController::instance().isRecording.load();
      },
      [&] {
        pull(1);
        advance(0.001);
      },
      3);
  ASSERT_EQ(run.refreshes, 3) << "the child did not record";
  EXPECT_TRUE(run.killed);
  const std::vector<char> written = taketest::takeLeftByAnotherRun();
  ASSERT_GT(written.size(), 0u) << "the killed run left its take";

  startAgain();
  const std::vector<std::string> recovered = documentsFiles("Recovered recording");
  ASSERT_EQ(recovered.size(), 1u);
  EXPECT_EQ(wavFrames(recovered[0]), sf_count_t(written.size() / 4)) << "every whole frame written plays";
  EXPECT_TRUE(taketest::dataBytes(recovered[0]) == written);
  startAgain();
  EXPECT_EQ(documentsFiles("Recovered recording"), recovered) << "and it comes back once";
}

// The start that recovers a take says so in the window, once, naming the file.
TEST_F(TakesApp, ATakeRecoveredAtStartIsSaidInTheWindowNamingItsFile) {
  EXPECT_EQ(tarvo::AlertView::current(), nullptr) << "nothing recovered, nothing said";
  for (double scale : {1.0, 2.0}) {
    ASSERT_NO_FATAL_FAILURE(leaveARunEndedMidTake());
    startAgain(scale);
    const std::vector<std::string> recovered = documentsFiles("Recovered recording");
    ASSERT_EQ(recovered.size(), 1u);
    tarvo::AlertView* alert = tarvo::AlertView::current();
    ASSERT_NE(alert, nullptr) << "the window says it";
    EXPECT_NE(alert->message().find(recovered[0]), std::string::npos) << alert->message();
    EXPECT_EQ(alert->superview(), app->viewController()->mount(RootMount::Alerts));
    EXPECT_EQ(tarvo::AlertView::queuedCount(), 0u) << "one alert";
    advance(0.3);
    snapshottest::shoot(*app->window(), "recovered_recording_alert", scale);
    alert->dismiss(0);
    advance(0.3);
    EXPECT_EQ(tarvo::AlertView::current(), nullptr);
    std::filesystem::remove(recovered[0]);
  }
}

// Return closes that alert, as a click on its only button does.
TEST_F(TakesApp, ReturnClosesTheRecoveredTakeAlert) {
  ASSERT_NO_FATAL_FAILURE(leaveARunEndedMidTake());
  startAgain();
  const std::vector<std::string> recovered = documentsFiles("Recovered recording");
  ASSERT_EQ(recovered.size(), 1u);
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  advance(0.3);
  app->window()->pressKey("Return");
  advance(0.3);
  EXPECT_EQ(tarvo::AlertView::current(), nullptr);
  EXPECT_EQ(UIController::instance().currentpage, 1) << "the stage stays";
  std::filesystem::remove(recovered[0]);
}

// Leaving the stage page mid-take, each way a user does: the take is ended
// without the export popup, kept in Documents as a quit keeps it (the take's
// every frame, as "Recovered recording <date>.wav"), and the window says where.
TEST_F(TakesApp, ATakeThatLeavingTheStageEndsIsKeptInDocumentsAndSaid) {
  struct Leave {
    const char* name;
    std::function<void()> leave;
  };
  const Leave leaves[] = {
      {"the back corner", [&] { press(*bar->backbutton()); }},
      {"Escape with nothing open", [&] { app->window()->pressKey("Escape"); }},
      {"START THE TUTORIAL",
       [&] {
         NotificationCenter::defaultCenter().post(AppNotifications::kHelpShow);
         advance(0.5);
         ASSERT_EQ(UIController::instance().currentpopup, POPUP_HELP);
         press(*app.assembly->help()->tutorialbutton());
       }},
  };
  int buffers = 30;
  for (const Leave& l : leaves) {
    SCOPED_TRACE(l.name);
    buffers += 7;  // a length of its own for each take
    command().rec();
    ASSERT_TRUE(LiveRecController::instance().isRecording);
    pull(buffers);
    advance(0.05);
    ASSERT_NO_FATAL_FAILURE(l.leave());
    pull(2);  // the engine renders on
    advance(1.0);
    EXPECT_NE(UIController::instance().currentpopup, POPUP_EXPORT) << "no export popup";
    EXPECT_FALSE(LiveRecController::instance().isRecording);
    const std::vector<std::string> kept = documentsFiles("Recovered recording");
    ASSERT_EQ(kept.size(), 1u) << "the take is in Documents at once";
    tarvo::AlertView* alert = tarvo::AlertView::current();
    ASSERT_NE(alert, nullptr) << "the window says it";
    const std::string name = std::filesystem::path(kept[0]).filename().string();
    EXPECT_NE(alert->message().find(name), std::string::npos) << alert->message();
    EXPECT_EQ(alert->superview(), app->viewController()->mount(RootMount::Alerts));
    advance(0.3);
    snapshottest::shoot(*app->window(), std::string("take_kept_on_leaving_") + std::to_string(buffers), 1);
    app->window()->pressKey("Return");
    advance(0.3);
    EXPECT_EQ(tarvo::AlertView::current(), nullptr);

    quitCleanly();
    EXPECT_TRUE(taketest::runFolders().empty()) << "the quit removed its run folder";
    ASSERT_EQ(documentsFiles("Recovered recording"), kept) << "the quit left the take where it was";
    EXPECT_EQ(wavFrames(kept[0]), sf_count_t(buffers) * 512) << "every frame of the take";
    std::filesystem::remove(kept[0]);
    startAgain();
  }
}

// A take that cannot go into Documents when the stage's leaving ends it (no
// Documents folder can be made there) is said in the window, stays in the
// run's folder, and goes into Documents at the quit, every frame of it.
TEST_F(TakesApp, ATakeThatCouldNotBeKeptAtOnceIsSaidAndKeptAtTheQuit) {
  command().rec();
  ASSERT_TRUE(LiveRecController::instance().isRecording);
  pull(25);
  advance(0.05);
  MSongManager::instance().waitforwrites();
  const std::string docs = tarvo::AppPaths::documents();
  std::filesystem::rename(docs, docs + ".away");
  std::ofstream(docs) << "not a folder";
  NotificationCenter::defaultCenter().post(AppNotifications::kStageToolsRecCancel);  // as the tutorial's start
  advance(0.3);
  tarvo::AlertView* alert = tarvo::AlertView::current();
  std::filesystem::remove(docs);
  std::filesystem::rename(docs + ".away", docs);
  ASSERT_NE(alert, nullptr) << "the window says it";
  EXPECT_EQ(alert->message(), tarvo::Strings::localized("Export - Not kept on leaving"));
  EXPECT_TRUE(std::filesystem::exists(LiveRecController::instance().temporaryFilePath()));
  EXPECT_TRUE(documentsFiles("Recovered recording").empty());
  alert->dismiss(0);

  quitCleanly();
  const std::vector<std::string> kept = documentsFiles("Recovered recording");
  ASSERT_EQ(kept.size(), 1u) << "the quit kept it";
  EXPECT_EQ(wavFrames(kept[0]), sf_count_t(25) * 512);
  EXPECT_TRUE(taketest::runFolders().empty());
  startAgain();
}

// Closing the export popup on a take sent nowhere asks first: Escape and
// Return on the question keep the take (the popup stays on it), a click beside
// the popup closes nothing, and only Drop closes it. A take sent somewhere
// closes at once; the next take asks again.
TEST_F(TakesApp, ClosingTheExportPopupOnATakeSentNowhereAsksAndNoKeyDropsIt) {
  record(40);
  std::shared_ptr<StageToolsExportView> popup = mountedpopup<StageToolsExportView>();
  ASSERT_TRUE(popup->isopen());
  const std::string take = LiveRecController::instance().temporaryFilePath();
  uintmax_t size = std::filesystem::file_size(take);
  ASSERT_GT(size, 44u);
  auto key = [&](const char* name) {
    app->window()->pressKey(name);
    advance(0.5);
  };
  auto asked = [&]() -> tarvo::AlertView* {
    tarvo::AlertView* alert = tarvo::AlertView::current();
    EXPECT_NE(alert, nullptr) << "the close asks first";
    if (alert) {
      EXPECT_EQ(alert->title(), tarvo::Strings::localized("Export - Drop title"));
    }
    return alert;
  };
  auto kept = [&] {
    EXPECT_EQ(tarvo::AlertView::current(), nullptr);
    EXPECT_TRUE(popup->isopen()) << "the popup stays on the take";
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_EXPORT);
    EXPECT_EQ(std::filesystem::file_size(take), size);
  };
  const std::pair<const char*, std::function<void()>> closes[] = {
      {"Escape", [&] { key("Escape"); }},
      {"the close button", [&] { press(*popup->closebutton()); }},
  };
  for (const auto& [how, close] : closes) {
    for (const char* answer : {"Escape", "Return"}) {
      SCOPED_TRACE(std::string(how) + ", then " + answer);
      close();
      advance(0.5);
      ASSERT_NE(asked(), nullptr);
      key(answer);
      kept();
    }
  }
  tap({30, 400});  // beside the popup
  advance(0.5);
  kept();

  key("Escape");
  tarvo::AlertView* question = asked();
  ASSERT_NE(question, nullptr);
  snapshottest::shoot(*app->window(), "export_drop_question", 1);
  press(*question->buttonAt(1));  // Drop
  advance(0.5);
  EXPECT_EQ(tarvo::AlertView::current(), nullptr);
  EXPECT_FALSE(popup->isopen()) << "the deliberate answer closes it";

  // A take sent to Documents closes at once.
  record(20);
  ASSERT_TRUE(popup->isopen());
  NotificationCenter::defaultCenter().post(N::kMbuttonTouchupExportDestination, tarvo::Value(4));
  advance(0.3);
  ASSERT_EQ(documentsFiles("Tarvo_").size(), 1u);
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  key("Return");  // the confirmation
  EXPECT_TRUE(popup->takesent());
  key("Escape");
  EXPECT_EQ(tarvo::AlertView::current(), nullptr) << "nothing asked";
  EXPECT_FALSE(popup->isopen());

  // The next take is sent nowhere again.
  record(20);
  size = std::filesystem::file_size(take);
  key("Escape");
  EXPECT_NE(asked(), nullptr);
  key("Escape");
  kept();
}

}  // namespace
