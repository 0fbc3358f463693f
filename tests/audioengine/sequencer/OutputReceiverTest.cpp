// The output receiver and the live recorder through the offline back end: the
// recorded file holds exactly what was rendered; ending, cancelling and write
// failures end the recording cleanly on the main thread; the disk-space check
// is throttled; the dormant export branch writes its buffers and silences.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audioengine/sequencer/RecorderRig.h"

namespace {

using namespace recorderrig;

// A second output receiver after the recorder's: keeps a copy of the last block it saw.
struct Watcher : tarvo::OutputReceiver {
  std::vector<float> left = std::vector<float>(512);
  void receive(uint64_t, const float* l, const float*, uint32_t n) override {
    std::copy(l, l + n, left.begin());
  }
};

struct OutputReceiverTest : RecorderRigTest {};

TEST_F(OutputReceiverTest, NothingArmedLeavesTheOutputAlone) {
  cycle();
  EXPECT_FLOAT_EQ(left[2], 2.0f / 2000.0f);
  EXPECT_EQ(engine.bufferSize, 0) << "the receiver returned before touching the engine";
  EXPECT_EQ(receiver->drainEvents(), 0u);
}

TEST_F(OutputReceiverTest, LiveRecordingIsAValidWavOfTheRenderedFrames) {
  LiveRecController& live = LiveRecController::instance();
  live.freeSpace = [] { return uint64_t{1} << 40; };
  ASSERT_TRUE(live.start());
  const std::string path = live.temporaryFilePath();
  seq.play();  // a starting sequencer's cycle is not recorded
  cycle();
  seq.setIsStarting(false);
  const int buffers = 100;
  for (int i = 0; i < buffers; ++i) cycle();
  EXPECT_FLOAT_EQ(left[7], static_cast<float>((512 * 100 + 7) % 1000) / 2000.0f)
      << "the user hears what is recorded";
  live.stop();
  cycle();
  EXPECT_FALSE(live.isRecording);
  EXPECT_FALSE(live.isUp);
  EXPECT_FALSE(live.isEnding);
  cycle();  // a repeated end only clears flags
  EXPECT_EQ(live.lastFramesWritten(), static_cast<uint64_t>(buffers * 512));

  SF_INFO info;
  const std::vector<float> data = readWav(path, &info);
  ASSERT_EQ(info.frames, buffers * 512);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.samplerate, 44100);
  EXPECT_EQ(info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_WAV);
  // The file starts with the second rendered buffer (frame 512 of the run).
  for (int i : {0, 1, 511, 25000, buffers * 512 - 1}) {
    const float want = static_cast<float>((512 + i) % 1000) / 2000.0f;
    EXPECT_NEAR(data[static_cast<size_t>(2 * i)], want, 1.0 / 32768) << i;
    EXPECT_NEAR(data[static_cast<size_t>(2 * i + 1)], -want, 1.0 / 32768) << i;
  }
  EXPECT_TRUE(posted.empty());
}

TEST_F(OutputReceiverTest, WriteFailureEndsAndKeepsTheFile) {
  LiveRecController& live = LiveRecController::instance();
  live.freeSpace = [] { return uint64_t{1} << 40; };
  ASSERT_TRUE(live.start());
  const std::string path = live.temporaryFilePath();
  cycle();
  live.failWritesForTests();
  // The writer thread notices the failure on its next write; the next append
  // after that reports it. Bounded, not timed.
  for (int i = 0; i < 20000 && live.isRecording; ++i) {
    cycle();
    if (live.isRecording) usleep(100);
  }
  EXPECT_FALSE(live.isRecording);
  EXPECT_FALSE(live.isUp);
  EXPECT_FALSE(live.hasFileWriter());
  EXPECT_TRUE(isWholeWave(path)) << "what was written is kept, with a valid header";
  EXPECT_TRUE(posted.empty()) << "nothing was cancelled";
  EXPECT_EQ(alerts.stoppedWrite, 1);
  cycle();
  EXPECT_EQ(alerts.stoppedWrite, 1);
}

TEST_F(OutputReceiverTest, CancelDeletesTheFile) {
  LiveRecController& live = LiveRecController::instance();
  live.freeSpace = [] { return uint64_t{1} << 40; };
  ASSERT_TRUE(live.start());
  for (int i = 0; i < 5; ++i) cycle();
  live.cancelFromUI();
  cycle();
  EXPECT_FALSE(live.isRecording);
  EXPECT_FALSE(live.isCancelling);
  EXPECT_FALSE(std::filesystem::exists(live.temporaryFilePath()));
  EXPECT_EQ(posted, std::vector<std::string>{EngineNotifications::kLiveRecCancelled});
}

TEST_F(OutputReceiverTest, DiskSpaceCheckIsThrottledWithTheSameThreshold) {
  struct Case {
    uint64_t free;
    size_t alerts;
  };
  for (const Case& c : {Case{100ull << 20, 1}, {(100ull << 20) + 1, 0}}) {
    LiveRecController::resetForTests();
    makeReceiver();
    LiveRecController& live = LiveRecController::instance();
    int checks = 0;
    live.freeSpace = [&] {
      ++checks;
      return c.free;
    };
    posted.clear();
    ASSERT_TRUE(live.start());
    for (int i = 0; i < 200; ++i) cycle();  // 102,400 frames: checks at 0, 44,544 and 89,088
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(posted.size(), c.alerts) << c.free << " " << (posted.empty() ? "" : posted[0]);
    live.stop();
    cycle();
  }
}

TEST_F(OutputReceiverTest, ExportWritesItsBuffersAndSilencesTheDevice) {
  ExportRecController& exp = ExportRecController::instance();
  exp.freeSpace = [] { return uint64_t{1} << 40; };
  const std::string path = home + "/export.wav";
  ASSERT_TRUE(exp.arm(path, 2 * 512 + 100));
  seq.play();
  seq.setIsStarting(false);
  for (int i = 0; i < 3; ++i) {
    cycle();
    EXPECT_EQ(left[5], 0.0f);
    EXPECT_EQ(right[99], 0.0f);
  }
  EXPECT_FLOAT_EQ(left[100], static_cast<float>((1024 + 100) % 1000) / 2000.0f)
      << "the last buffer silences only its frames";
  cycle();  // every buffer written: ends
  EXPECT_FALSE(exp.isRecording);
  EXPECT_EQ(exp.framesDone, 2u * 512u + 100u);
  EXPECT_EQ(exp.bufferIndex, 0u) << "the end starts the count again";
  EXPECT_EQ(posted, (std::vector<std::string>{EngineNotifications::kExportProgress,
                                              EngineNotifications::kExportProgress,
                                              EngineNotifications::kExportProgress}));
  SF_INFO info;
  readWav(path, &info);
  EXPECT_EQ(info.frames, 512 * 2 + 100);
}

TEST_F(OutputReceiverTest, ExportLeavesTheMixItReceivesUntouched) {
  auto watcher = std::make_shared<Watcher>();
  controller->addOutputReceiver(watcher);
  ExportRecController& exp = ExportRecController::instance();
  exp.freeSpace = [] { return uint64_t{1} << 40; };
  ASSERT_TRUE(exp.arm(home + "/export.wav", 3 * 512));
  seq.play();
  seq.setIsStarting(false);
  cycle();
  EXPECT_EQ(left[5], 0.0f) << "the device is silent during the export";
  EXPECT_FLOAT_EQ(watcher->left[5], 5.0f / 2000.0f) << "every receiver sees the mix as rendered";
  controller->removeOutputReceiver(watcher);
}

}  // namespace
