// The temporary folders of earlier runs: a run's folder sits beside Documents,
// is private and locked while the run lives; the start-up sweep moves an
// earlier run's take into Documents and removes its folder, and leaves a
// running instance's folder alone. A quit during a recording keeps a whole
// file; a child killed mid-recording leaves a take recovered with every whole
// frame it wrote.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audioengine/sequencer/RecorderRig.h"
#include "importexport/recording/RecordingInstaller.h"
#include "importexport/recording/RecordingRecovery.h"
#include "importexport/recording/TakeTestSupport.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/RunFolderLock.h"

namespace recoverytest {

using namespace recorderrig;
namespace fs = std::filesystem;

class Recovery : public RecorderRigTest {
 protected:
  std::vector<std::string> recoveredInDocuments() const {
    return taketest::filesStartingWith(tarvo::AppPaths::documents(), "Recovered recording ");
  }
  // The next start of the app: this run's folder is let go, a new one taken.
  void restart() {
    tarvo::AppPaths::resetForTests();
    RecordingRecovery::sweepEarlierRuns();
  }
};

TEST_F(Recovery, TheRunFolderIsPrivateLockedAndBesideDocuments) {
  const std::string tmp = tarvo::AppPaths::temporary();
  EXPECT_EQ(fs::path(tmp).parent_path(), fs::path(home) / "tmp");
  struct stat st {};
  ASSERT_EQ(stat(tmp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_LT(tarvo::RunFolderLock::tryLock(tmp), 0) << "held by this run";
  EXPECT_TRUE(tarvo::RunFolderLock::unlockedFolders(tarvo::AppPaths::temporaryRoot(), "").empty());
}

TEST_F(Recovery, AQuitDuringARecordingKeepsAWholeWaveRecoveredAtTheNextStart) {
  RecordingInstaller::install();
  RecController::setAlerts(&alerts);
  LiveRecController& live = LiveRecController::instance();
  plentyOfSpace(live);
  ASSERT_TRUE(live.start());
  for (int i = 0; i < 30; ++i) cycle();
  const std::string oldFolder = tarvo::AppPaths::temporary();
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kAppWillTerminate);
  EXPECT_FALSE(live.isRecording);
  RecordingInstaller::uninstall();
  restart();
  const auto found = recoveredInDocuments();
  ASSERT_EQ(found.size(), 1u);
  sf_count_t frames = 0;
  EXPECT_TRUE(isWholeWave(found[0], &frames));
  EXPECT_EQ(frames, 30 * sf_count_t(bufferFrames));
  EXPECT_FALSE(fs::exists(oldFolder)) << "the earlier run's folder is removed";
}

// What a clean quit leaves, by the state of the take: no run folder, and in
// Documents only a take the quit interrupted, once (a take that ended is the
// export popup's, and the next start brings nothing back).
TEST_F(Recovery, ACleanQuitLeavesNoRunFolderAndOnlyAnInterruptedTakeComesBackOnce) {
  struct Case {
    const char* take;
    int buffers;
    bool ended;
    size_t recovered;
  };
  for (const Case& c : {Case{"none", 0, false, 0}, {"ended", 30, true, 0}, {"in progress", 30, false, 1}}) {
    RecordingInstaller::install();
    RecController::setAlerts(&alerts);
    LiveRecController& live = LiveRecController::instance();
    plentyOfSpace(live);
    if (c.buffers > 0) {
      ASSERT_TRUE(live.start());
      for (int i = 0; i < c.buffers; ++i) cycle();
      if (c.ended) {
        live.stop();
        cycle();
      }
    }
    tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kAppWillTerminate);
    RecordingInstaller::uninstall();
    EXPECT_TRUE(taketest::runFolders().empty()) << c.take;
    restart();
    const auto found = recoveredInDocuments();
    EXPECT_EQ(found.size(), c.recovered) << c.take;
    sf_count_t frames = 0;
    if (c.recovered) {
      EXPECT_TRUE(isWholeWave(found[0], &frames) && frames == c.buffers * sf_count_t(bufferFrames));
    }
    for (const std::string& f : found) fs::remove(f);
    restart();
    EXPECT_TRUE(recoveredInDocuments().empty()) << c.take << ": nothing comes back twice";
  }
}

TEST_F(Recovery, ARunningInstancesFolderIsLeftAloneAndAnEmptyTakeIsNotRecovered) {
  const std::string root = tarvo::AppPaths::temporaryRoot();
  int otherLock = -1;
  const std::string other = tarvo::RunFolderLock::makeLockedFolder(root, &otherLock);
  ASSERT_FALSE(other.empty());
  std::ofstream(other + "/session.wav") << "a take in progress";
  int deadLock = -1;
  const std::string dead = tarvo::RunFolderLock::makeLockedFolder(root, &deadLock);
  std::ofstream(dead + "/session.wav");  // empty
  tarvo::RunFolderLock::release(deadLock);
  RecordingRecovery::sweepEarlierRuns();
  EXPECT_TRUE(fs::exists(other + "/session.wav")) << "a running instance keeps its folder";
  EXPECT_FALSE(fs::exists(dead));
  EXPECT_TRUE(recoveredInDocuments().empty());
  tarvo::RunFolderLock::release(otherLock);
}

// The take goes in under a name nothing has: an entry of that name that
// only seems free (a link to nowhere) is the user's and is never replaced.
TEST_F(Recovery, ARecoveredTakeNeverReplacesAnEntryOfItsName) {
  const std::string root = tarvo::AppPaths::temporaryRoot();
  int lock = -1;
  const std::string dead = tarvo::RunFolderLock::makeLockedFolder(root, &lock);
  ASSERT_FALSE(dead.empty());
  const std::string take = dead + "/" + LiveRecController::kTemporaryFileName;
  ASSERT_TRUE(
      testaudio::write(take, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 4410, testaudio::sine(440, 44100)));
  std::ofstream(dead + "/" + LiveRecController::kTakeInProgressName);
  tarvo::RunFolderLock::release(lock);
  struct stat st {};
  ASSERT_EQ(stat(take.c_str(), &st), 0);
  const std::string docs = tarvo::AppPaths::documents();
  const std::string name = RecordingRecovery::recoveredName(st.st_mtime);
  fs::create_directories(docs);
  fs::create_symlink(docs + "/nowhere.wav", docs + "/" + name);
  RecordingRecovery::sweepEarlierRuns();
  EXPECT_TRUE(fs::is_symlink(docs + "/" + name));
  EXPECT_FALSE(fs::exists(docs + "/nowhere.wav"));
  const std::string second = docs + "/" + name.substr(0, name.size() - 4) + " (2).wav";
  sf_count_t frames = 0;
  EXPECT_TRUE(isWholeWave(second, &frames) && frames == 4410) << second;
  EXPECT_FALSE(fs::exists(dead));
  fs::remove(docs + "/" + name);
  fs::remove(second);
}

TEST(RecoveryNames, DateInTheName) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 1;
  t.tm_mday = 1;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  t.tm_isdst = -1;
  EXPECT_EQ(RecordingRecovery::recoveredName(std::mktime(&t)), "Recovered recording 2026-02-01 09-05-03.wav");
}

// A child forked from this test records until it is killed; the next start
// recovers its take with every whole frame it wrote, and the header refreshes
// it reported on the way are all inside it.
TEST_F(Recovery, AChildKilledMidRecordingLeavesATakeRecoveredWithEveryFrameItWrote) {
  LiveRecController& live = LiveRecController::instance();
  const taketest::KilledRun run = taketest::recordInAChildAndKillIt(
      [&] {
        plentyOfSpace(live);
        return live.start();
      },
      [&] { cycle(); }, 3);
  ASSERT_EQ(run.refreshes, 3) << "the child did not record";
  EXPECT_TRUE(run.killed);
  const std::vector<char> written = taketest::takeLeftByAnotherRun();
  ASSERT_GT(written.size(), 0u);

  restart();
  const auto found = recoveredInDocuments();
  ASSERT_EQ(found.size(), 1u);
  SF_INFO info;
  const std::vector<float> data = readWav(found[0], &info);
  EXPECT_EQ(uint64_t(info.frames), written.size() / 4) << "every whole frame written plays";
  EXPECT_TRUE(taketest::dataBytes(found[0]) == written);
  EXPECT_GE(uint64_t(info.frames), run.refreshedTo);
  EXPECT_EQ(info.channels, 2);
  for (uint64_t i : {uint64_t{0}, run.refreshedTo / 2, run.refreshedTo - 1})
    EXPECT_NEAR(data[size_t(2 * i)], rampAt(i), 1.0 / 32768) << "frame " << i;
}

}  // namespace recoverytest
