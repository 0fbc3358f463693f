// The processing popup in the whole app: role 0 converts "session.wav" and
// leads to one AACDONE; role 3 stays open and posts AACDROPBOXDONE, then reads
// "Uploading" with the bar full; 0.5 shows "50%"; a show while open is
// ignored; a cancel half way leads to RESUME and leaves no file; a bad source
// shows the error and leads to RESUME. Pictured at 50 %.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "importexport/ImportExportNotifications.h"
#include "importexport/export/AacTestSupport.h"
#include "importexport/export/StageToolsProcessingView.h"
#include "importexport/recording/RecordingInstaller.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Strings.h"
#include "stagetools/StageToolsAppFixture.h"

namespace {

namespace N = ImportExportNotifications;
namespace fs = std::filesystem;

// Collects the three outcome notifications in order of arrival, so comparing the whole of `posted`
// checks which one came and that it came once.
struct ProcessingView : StageToolsAppFixture {
  std::vector<std::string> posted;
  std::vector<tarvo::ObserverToken> tokens;

  void SetUp() override {
    StageToolsAppFixture::SetUp();
    openNewSong(1);
    for (const char* n :
         {N::kStagetoolsexportAacdone, N::kStagetoolsexportResume, N::kStagetoolsexportAacdropboxdone})
      tokens.push_back(NotificationCenter::defaultCenter().addObserver(
          n, [this](const tarvo::Notification& note) { posted.push_back(note.name); }));
  }
  // The observers write to `posted` through `this`, so their tokens go before the base fixture
  // tears the app down.
  void TearDown() override {
    tokens.clear();
    StageToolsAppFixture::TearDown();
  }
  std::shared_ptr<StageToolsProcessingView> popup() { return mountedpopup<StageToolsProcessingView>(); }
  void show(int role) {
    NotificationCenter::defaultCenter().post(N::kStagetoolsprocessingShow, tarvo::Value(role));
  }
  // Runs the app until `done` or about a minute of conversion has passed.
  template <class Done>
  void runUntil(Done done) {
    // At most 6000 rounds, which ask advance() for 6000 x 0.05 = 300 seconds and sleep for at
    // least 6000 x 2 ms = 12 real seconds. Running out is no failure here; the caller's checks
    // afterwards have to notice it.
    for (int i = 0; i < 6000 && !done(); ++i) {
      advance(0.05);
      usleep(2000);
    }
  }
  std::string percentText() { return popup()->progresssliderbar()->valueofflabel()->text(); }
};

TEST_F(ProcessingView, RoleZeroConvertsAndLeadsToOneAacDone) {
  aactest::writeChirp(StageToolsProcessingView::sourcePath(), 10);
  show(0);
  EXPECT_TRUE(popup()->aacprocessing()) << "set when the conversion is asked for";
  // A different role is sent on purpose: had the popup taken it, role() would read 3 below.
  show(3);
  EXPECT_EQ(popup()->role(), 0) << "a show while open is ignored";
  runUntil([&] { return !posted.empty(); });
  // The wait ended at the first notification; one more second gives a second one the chance to
  // arrive and break the exact comparison.
  advance(1.0);
  EXPECT_EQ(posted, std::vector<std::string>{N::kStagetoolsexportAacdone});
  const aactest::Decoded d = aactest::decode(StageToolsProcessingView::destinationPath());
  EXPECT_EQ(d.rate, 44100);
  EXPECT_EQ(d.channels, 2);
  // The length may be off by one frame at most, that is 441000 frames give or take one.
  EXPECT_NEAR(d.duration, 10.0, 1.0 / 44100);
  EXPECT_FALSE(popup()->isopen());
}

TEST_F(ProcessingView, RoleThreeStaysOpenThenUploads) {
  aactest::writeChirp(StageToolsProcessingView::sourcePath(), 2);
  show(3);
  runUntil([&] { return !posted.empty(); });
  EXPECT_EQ(posted, std::vector<std::string>{N::kStagetoolsexportAacdropboxdone});
  EXPECT_TRUE(popup()->isopen());
  // `posted` already holds AACDROPBOXDONE, so from here the test itself plays the uploader: it
  // changes the role, then sends progress.
  NotificationCenter::defaultCenter().post(N::kStagetoolsprocessingRoleupdate, tarvo::Value(4));
  EXPECT_EQ(popup()->progresssliderbar()->titleofflabel()->text(),
            tarvo::Strings::localized("Export - Uploading"));
  EXPECT_EQ(percentText(), "100%") << "the bar stays full";
  NotificationCenter::defaultCenter().post(N::kStagetoolsprocessingProgress, tarvo::Value(0.5));
  advance(0.5);
  EXPECT_EQ(percentText(), "50%");
  snapshot("processing_popup_50.png");
  int cancels = 0;
  // The hook is static and captures the local `cancels` by reference, so it has to be cleared
  // before this test returns.
  StageToolsProcessingView::setUploadCancel([&] { ++cancels; });
  NotificationCenter::defaultCenter().post(N::kMbuttonTouchupProcessingCancel);
  advance(0.5);
  StageToolsProcessingView::setUploadCancel(nullptr);
  EXPECT_EQ(cancels, 1);
  // Only the last entry is compared, because AACDROPBOXDONE is still at the front of the list.
  EXPECT_EQ(posted.back(), N::kStagetoolsexportResume);
}

TEST_F(ProcessingView, ACancelHalfWayLeadsToResumeAndLeavesNoFile) {
  // A minute of sound keeps the conversion busy long enough to be caught in the middle.
  aactest::writeChirp(StageToolsProcessingView::sourcePath(), 60);
  show(0);
  // Progress is read from the drawn bar: the wait ends once the filled part is at least half as
  // wide as the whole.
  runUntil([&] {
    return popup()->progresssliderbar()->valueview()->frame().size.width >=
           0.5 * popup()->progresssliderbar()->bounds().size.width;
  });
  NotificationCenter::defaultCenter().post(N::kMbuttonTouchupProcessingCancel);
  advance(1.0);
  EXPECT_EQ(posted, std::vector<std::string>{N::kStagetoolsexportResume});
  EXPECT_FALSE(fs::exists(StageToolsProcessingView::destinationPath()));
  // The partial file beside the destination has to be gone too, not just the finished one.
  EXPECT_FALSE(fs::exists(StageToolsProcessingView::destinationPath() + ".part"));
}

TEST_F(ProcessingView, ABadSourceShowsTheErrorAndLeadsToResume) {
  std::ofstream(StageToolsProcessingView::sourcePath()) << "not a wave";
  show(0);
  runUntil([&] { return !posted.empty(); });
  EXPECT_EQ(posted, std::vector<std::string>{N::kStagetoolsexportResume});
  // A fatal check, since the next line dereferences the alert.
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  EXPECT_EQ(tarvo::AlertView::current()->message(), tarvo::Strings::localized("Export - Aac error"));
}

TEST_F(ProcessingView, AHideBeforeTheFadeEndsStartsNothing) {
  aactest::writeChirp(StageToolsProcessingView::sourcePath(), 1);
  // A file left by an earlier conversion would make the last check fail, so the destination is
  // cleared first.
  fs::remove(StageToolsProcessingView::destinationPath());
  show(0);
  // No advance() stands between show and hide, so the app gets no time to finish the fade in
  // between.
  NotificationCenter::defaultCenter().post(N::kStagetoolsprocessingHide);
  advance(1.0);
  EXPECT_EQ(posted, std::vector<std::string>{N::kStagetoolsexportResume}) << "no stale AACDONE";
  EXPECT_FALSE(fs::exists(StageToolsProcessingView::destinationPath()));
}

}  // namespace
