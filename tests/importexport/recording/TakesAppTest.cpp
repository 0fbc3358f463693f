// Takes across runs of the whole app: a take exported before a clean quit is
// never brought back and the quit leaves no run folder behind; a run killed
// mid-take (a forked child) gives its take back once, every frame it wrote,
// and the window says where it went.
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
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/strips/SnapshotSupport.h"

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

}  // namespace
