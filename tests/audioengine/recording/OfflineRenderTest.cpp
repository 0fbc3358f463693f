// The offline export render: exact frame counts whatever the buffer sizes,
// step counts of patterns and songs, the play state put back, a writer that
// cannot begin, a cancel that leaves no file and no descriptor, and one
// "EXPORT_END" per render.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audioengine/sequencer/RecorderRig.h"
#include "audioengine/session/Session.h"

namespace {

using namespace recorderrig;

struct FakeHost : ExportRenderHost {
  Sequencer& seq;
  std::shared_ptr<Session> current = std::make_shared<Session>("Demo");
  bool metronome = true;
  bool latency = true;
  int passes = 0, passEnds = 0, effectResets = 0;
  explicit FakeHost(Sequencer& s) : seq(s) {}
  Sequencer& sequencer() override { return seq; }
  void setMidiLatency(bool on) override { latency = on; }
  bool metronomeIsOn() const override { return metronome; }
  void setMetronome(bool on) override { metronome = on; }
  void resetEffects() override { ++effectResets; }
  void playCommon() override {
    seq.play();
    seq.setIsStarting(false);
  }
  std::shared_ptr<Session> session() const override { return current; }
  bool beginOfflinePass() override { return ++passes > 0; }
  void endOfflinePass() override { ++passEnds; }
};

class OfflineRender : public RecorderRigTest {
 protected:
  std::unique_ptr<FakeHost> host;
  int ends = 0;
  void SetUp() override {
    RecorderRigTest::SetUp();
    host = std::make_unique<FakeHost>(seq);
    seq.updateWithSession(host->current);
    ExportRecController::instance().setHost(host.get());
    plentyOfSpace(ExportRecController::instance());
    tokens.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
        EngineNotifications::kExportEnd, [this](const tarvo::Notification&) { ++ends; }));
  }
  void TearDown() override {
    ExportRecController::instance().setHost(nullptr);
    RecorderRigTest::TearDown();
  }
  // Starts a render and runs it to its end with buffers of the given sizes in turn.
  void renderPass(int64_t mode, const std::vector<uint32_t>& sizes, int maxBuffers = 2000) {
    ExportRecController& exp = ExportRecController::instance();
    exp.open();
    ASSERT_TRUE(exp.start(mode, 0, true));
    tarvo::RunLoop::main().advance(0.02);  // the recording starts 10 ms later
    ASSERT_TRUE(exp.isRecording);
    for (int i = 0; i < maxBuffers && exp.isRecording; ++i) {
      bufferFrames = sizes[size_t(i) % sizes.size()];
      cycle();
      EXPECT_EQ(left[0], 0.0f) << "the output stays silent";
    }
  }
  int openDescriptorsTo(const std::string& path) {
    int count = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d)) {
      char target[PATH_MAX] = {};
      const std::string link = std::string("/proc/self/fd/") + e->d_name;
      if (readlink(link.c_str(), target, sizeof target - 1) > 0 && path == target) ++count;
    }
    closedir(d);
    return count;
  }
};

TEST(OfflineRenderFrames, SixteenStepsAtOneHundredTwentyBpm) {
  EXPECT_EQ(ExportRecController::framesForSteps(16, 120), 88200u);
  EXPECT_EQ(ExportRecController::framesForSteps(0, 120), 0u);
  EXPECT_EQ(ExportRecController::framesForSteps(1'000'000, 60), 11'025'000'000ull) << "beyond 32 bits";
}

TEST_F(OfflineRender, StepCountsOfPatternsAndSongs) {
  ExportRecController& exp = ExportRecController::instance();
  struct Case {
    int stored, counted;
  };
  for (const Case& c : {Case{16, 16}, {0, 1}, {-3, 1}, {40, 32}}) {
    host->current->setPatternStepCount(0, c.stored);
    seq.setCurrentPatternIndex(0);
    EXPECT_EQ(exp.calculateStepsCount(0), c.counted) << c.stored;
  }
  host->current->setPatternStepCount(1, 16);
  host->current->setPatternStepCount(2, 32);
  host->current->initSong();
  while (host->current->getSongCount() > 0) host->current->removeSongPatternAtIndex(0);
  EXPECT_EQ(exp.calculateStepsCount(1), 0) << "an empty song";
  host->current->addSongPattern(1);
  host->current->addSongPattern(2);
  EXPECT_EQ(exp.calculateStepsCount(1), 48);
}

TEST_F(OfflineRender, ThePassIsExactWhateverTheBufferSizes) {
  seq.setBpm(120);
  host->current->setPatternStepCount(0, 16);
  for (const std::vector<uint32_t>& sizes :
       {std::vector<uint32_t>{1024}, std::vector<uint32_t>{512}, std::vector<uint32_t>{480, 512}}) {
    ends = 0;
    posted.clear();
    renderPass(0, sizes);
    ExportRecController& exp = ExportRecController::instance();
    EXPECT_FALSE(exp.isRecording);
    EXPECT_EQ(ends, 1) << "EXPORT_END once per render";
    sf_count_t frames = 0;
    ASSERT_TRUE(isWholeWave(exp.filePath, &frames)) << exp.filePath;
    EXPECT_EQ(frames, 88200) << sizes.size() << " " << sizes[0];
    EXPECT_EQ(std::filesystem::path(exp.filePath).filename(), "Demo_p1.wav");
    EXPECT_EQ(posted.back(), EngineNotifications::kExportProgress);
    exp.finish();
    exp.close();
  }
}

TEST_F(OfflineRender, AnEmptySongWritesNothingAndEnds) {
  host->current->initSong();
  while (host->current->getSongCount() > 0) host->current->removeSongPatternAtIndex(0);
  renderPass(1, {512}, 5);
  ExportRecController& exp = ExportRecController::instance();
  EXPECT_EQ(ends, 1);
  sf_count_t frames = -1;
  ASSERT_TRUE(isWholeWave(exp.filePath, &frames));
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(std::filesystem::path(exp.filePath).filename(), "Demo.wav");
}

TEST_F(OfflineRender, ThePlayStateIsPutBack) {
  seq.setLoopModeOn();
  seq.setSongModeOn();
  seq.setCurrentPatternIndex(3);
  seq.setCurrentSongIndex(0);
  host->metronome = true;
  renderPass(0, {1024});
  EXPECT_FALSE(host->latency) << "no MIDI latency during the pass";
  ExportRecController::instance().finish();
  EXPECT_TRUE(seq.loopModeIsOn());
  EXPECT_TRUE(seq.isSongMode());
  EXPECT_TRUE(host->metronome);
  EXPECT_TRUE(host->latency);
  EXPECT_EQ(seq.currentSongIndex(), 0);
}

TEST_F(OfflineRender, AWriterThatCannotBeginPutsThePlayStateBack) {
  seq.setLoopModeOn();
  host->metronome = true;
  ExportRecController& exp = ExportRecController::instance();
  exp.streamFormat = [] { return RecController::StreamFormat{}; };
  exp.open();
  EXPECT_FALSE(exp.start(0, 0, true));
  EXPECT_EQ(alerts.writeFailures, 1);
  EXPECT_TRUE(seq.loopModeIsOn());
  EXPECT_TRUE(host->metronome);
  tarvo::RunLoop::main().advance(0.05);
  EXPECT_FALSE(exp.isRecording);
  EXPECT_EQ(host->passes, 0);
}

TEST_F(OfflineRender, ACancelLeavesNoFileNoDescriptorAndNoEnd) {
  seq.setBpm(120);
  host->current->setPatternStepCount(0, 32);
  ExportRecController& exp = ExportRecController::instance();
  exp.open();
  ASSERT_TRUE(exp.start(0, 0, true));
  tarvo::RunLoop::main().advance(0.02);
  for (int i = 0; i < 10; ++i) cycle();
  const std::string path = exp.filePath;
  EXPECT_EQ(openDescriptorsTo(path), 1) << "the writer holds the file";
  exp.cancelFromUI();
  cycle();
  EXPECT_FALSE(exp.isRecording);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(openDescriptorsTo(path), 0);
  EXPECT_EQ(host->passEnds, 1);
  tarvo::RunLoop::main().advance(1.1);  // the clean-up
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(host->latency);
}

}  // namespace
