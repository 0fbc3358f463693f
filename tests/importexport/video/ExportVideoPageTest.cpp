// The export popup's video page in the whole app: it stays hidden on a
// showing (the popup opens on the audio page); its choice starts the encoding
// once per showing and shows the progress, then the poster of the movie the
// stage's snapshots made; SHARE opens the movie with xdg-open; closing the
// popup stops the exporter and removes the poster. Pictures of the page.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "importexport/ImportExportNotifications.h"
#include "importexport/ImportExportSettingsKeys.h"
#include "importexport/export/AacTestSupport.h"
#include "importexport/export/ExportPopupClose.h"
#include "importexport/export/StageToolsExportView.h"
#include "importexport/recording/RecordingInstaller.h"
#include "importexport/video/MFrames.h"
#include "importexport/video/MovieOpener.h"
#include "importexport/video/MoviePosterView.h"
#include "importexport/video/VideoExportInstaller.h"
#include "platform/foundation/UserDefaults.h"
#include "stagetools/StageToolsAppFixture.h"

namespace {

namespace N = ImportExportNotifications;
namespace fs = std::filesystem;

struct ExportVideoPage : StageToolsAppFixture {
  std::vector<std::vector<std::string>> launched;
  int ends = 0;
  tarvo::ObserverToken endobserver;

  void SetUp() override {
    StageToolsAppFixture::SetUp();
    MovieOpener::setLauncher([this](const std::vector<std::string>& argv) {
      launched.push_back(argv);
      return true;
    });
  }
  void TearDown() override {
    MFrames::instance().recording_close();
    StageToolsAppFixture::TearDown();
    MovieOpener::setLauncher(nullptr);
  }
  void open(double scale) {
    openNewSong(scale);
    endobserver = NotificationCenter::defaultCenter().addObserver(
        N::kVideoexportEnd, [this](const tarvo::Notification&) { ++ends; });
  }
  std::shared_ptr<StageToolsExportView> popup() { return mountedpopup<StageToolsExportView>(); }
  static void post(const char* name) { NotificationCenter::defaultCenter().post(name); }
  // The stage plays a little while snapshots are kept, then the popup opens.
  void recordandshow() {
    aactest::writeChirp(LiveRecController::instance().temporaryFilePath(), 1.0);
    MFrames::instance().recording_start();
    advance(0.2);  // twelve physics steps: six snapshots
    MFrames::instance().recording_stop();
    post(AppNotifications::kStagetoolsexportShow);
    advance(0.5);
  }
  void waitforend() {
    for (int i = 0; i < 60000 && MFrames::instance().isencoding(); ++i) {
      advance(0.05);
      if (MFrames::instance().isencoding()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_FALSE(MFrames::instance().isencoding());
  }
};

TEST_F(ExportVideoPage, ChoosingItEncodesShowsThePosterAndSharesTheMovie) {
  open(1);
  recordandshow();
  auto p = popup();
  ASSERT_TRUE(p->isopen());
  EXPECT_TRUE(p->showaudio());
  EXPECT_TRUE(p->videoexportview()->isHidden());
  EXPECT_FALSE(p->audioexportview()->isHidden());
  EXPECT_FALSE(MFrames::instance().isencoding());

  post(N::kMbuttonTouchupExportVideo);
  EXPECT_FALSE(p->showaudio());
  EXPECT_TRUE(p->videoinited());
  EXPECT_TRUE(p->audioexportview()->isHidden());
  EXPECT_FALSE(p->videoexportview()->isHidden());
  EXPECT_FALSE(p->videoexportcacheview()->isHidden());
  EXPECT_TRUE(MFrames::instance().isencoding());
  EXPECT_EQ(p->videoexportprogresstext(), "ENCODING VIDEO 0%");
  EXPECT_EQ(p->videoexporttimelefttext(), "(REMAINING TIME 0 SECOND)");
  EXPECT_FALSE(tarvo::UserDefaults::standard().boolForKey(ImportExportSettingsKeys::kExportShowAudio, true));

  post(N::kMbuttonTouchupExportVideo);  // once per showing
  waitforend();
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(p->videoexportprogresstext(), "ENCODING VIDEO 100%");
  EXPECT_TRUE(p->videoexportcacheview()->isHidden());
  auto poster = MFrames::instance().movieplayer();
  ASSERT_NE(poster, nullptr);
  EXPECT_EQ(poster->superview(), p->videoexportview());
  advance(0.1);
  snapshot("export_video_page_1x.png");

  post(N::kMbuttonTouchupVideoExportDestination);
  ASSERT_EQ(launched.size(), 1u);
  EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", MFrames::moviepath()}));

  ASSERT_NO_FATAL_FAILURE(exporttest::closeDroppingTheTake());
  EXPECT_EQ(MFrames::instance().movieplayer(), nullptr);
  EXPECT_EQ(poster->superview(), nullptr);
  advance(0.5);
  EXPECT_EQ(p->videoexportprogresstext(), "");

  // The next showing opens on the audio page again and may encode again.
  recordandshow();
  EXPECT_TRUE(p->showaudio());
  EXPECT_FALSE(p->videoinited());
  EXPECT_TRUE(p->videoexportview()->isHidden());
}

TEST_F(ExportVideoPage, ClosingMidEncodeStopsTheExporter) {
  open(2);
  recordandshow();
  post(N::kMbuttonTouchupExportVideo);
  advance(0.15);
  EXPECT_TRUE(MFrames::instance().isencoding());
  snapshot("export_video_page_encoding_2x.png");
  ASSERT_NO_FATAL_FAILURE(exporttest::closeDroppingTheTake());
  EXPECT_FALSE(MFrames::instance().isencoding());
  EXPECT_FALSE(fs::exists(MFrames::snapshotfolder()));
  advance(2.0);
  EXPECT_EQ(ends, 0);
}

}  // namespace
