// The output receiver and the live recorder through the offline back end: the
// recorded file holds exactly what was rendered; ending, cancelling and write
// failures end the recording cleanly on the main thread; the disk-space check
// is throttled; the dormant export branch writes its buffers and silences.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audioengine/EngineNotifications.h"
#include "audioengine/recording/AEExport.h"
#include "audioengine/recording/ExportRecController.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "platform/audio/AudioController.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {

struct FakeEngine : EngineRenderHost {
  bool running = true;
  int64_t bufferSize = 0;
  tarvo::AudioController* controller = nullptr;
  bool isRunning() const override { return running; }
  void setBufferSize(int64_t f) override { bufferSize = f; }
  void silenceOutput(uint32_t frames) override { controller->silenceOutputBlock(frames); }
};

// A test tone whose every sample is known: frame i of the run is (i % 1000) / 2000.
struct Ramp : tarvo::AudioChannel {
  uint64_t frame = 0;
  void render(uint64_t, float* l, float* r, uint32_t n) override {
    for (uint32_t i = 0; i < n; ++i, ++frame) {
      l[i] = static_cast<float>(frame % 1000) / 2000.0f;
      r[i] = -l[i];
    }
  }
};

// A second output receiver after the recorder's: keeps a copy of the last block it saw.
struct Watcher : tarvo::OutputReceiver {
  std::vector<float> left = std::vector<float>(512);
  void receive(uint64_t, const float* l, const float*, uint32_t n) override {
    std::copy(l, l + n, left.begin());
  }
};

struct OutputReceiverTest : ::testing::Test {
  std::string home;
  FakeEngine engine;
  Sequencer seq;
  std::unique_ptr<tarvo::AudioController> controller;
  tarvo::OfflineAudioBackend* offline = nullptr;
  std::shared_ptr<AEExport> receiver;
  std::vector<std::string> posted;
  std::vector<tarvo::ObserverToken> tokens;
  std::vector<float> left = std::vector<float>(512), right = std::vector<float>(512);

  void SetUp() override {
    char tmpl[] = "/tmp/tarvo_rec_XXXXXX";
    home = mkdtemp(tmpl);
    setenv("TARVO_HOME", home.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::AppPaths::makeFolders(tarvo::AppPaths::documents());
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    LiveRecController::resetForTests();
    ExportRecController::resetForTests();
    for (const char* n : {EngineNotifications::kLiveRecCancelled, EngineNotifications::kOutOfDiskSpace,
                          EngineNotifications::kExportProgress}) {
      tokens.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
          n, [this](const tarvo::Notification& note) { posted.push_back(note.name); }));
    }
    auto backend = std::make_unique<tarvo::OfflineAudioBackend>();
    offline = backend.get();
    controller = std::make_unique<tarvo::AudioController>(std::move(backend));
    engine.controller = controller.get();
    controller->addChannel(controller->rootGroup(), std::make_shared<Ramp>());
    receiver = std::make_shared<AEExport>(engine, seq, ExportRecController::instance(),
                                          LiveRecController::instance());
    controller->addOutputReceiver(receiver);
    ASSERT_TRUE(controller->start(nullptr));
  }
  void TearDown() override {
    controller->stop();
    controller.reset();
    tokens.clear();
    LiveRecController::resetForTests();
    ExportRecController::resetForTests();
    std::filesystem::remove_all(home);
  }
  // Renders one buffer, then lets the main thread carry out the receiver's requests.
  void cycle() {
    offline->pull(left.data(), right.data(), 512);
    receiver->drainEvents();
    tarvo::RunLoop::main().advance(0);
  }
  static std::vector<float> readWav(const std::string& path, SF_INFO* info) {
    *info = SF_INFO{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, info);
    if (!f) return {};
    std::vector<float> data(static_cast<size_t>(info->frames * info->channels));
    sf_readf_float(f, data.data(), info->frames);
    sf_close(f);
    return data;
  }
};

TEST_F(OutputReceiverTest, NothingArmedLeavesTheOutputAlone) {
  cycle();
  EXPECT_FLOAT_EQ(left[2], 2.0f / 2000.0f);
  EXPECT_EQ(engine.bufferSize, 0) << "the receiver returned before touching the engine";
  EXPECT_EQ(receiver->drainEvents(), 0u);
}

TEST_F(OutputReceiverTest, LiveRecordingIsAValidWavOfTheRenderedFrames) {
  LiveRecController& live = LiveRecController::instance();
  live.freeSpace = [] { return uint64_t{1} << 40; };
  ASSERT_TRUE(live.startRecording());
  const std::string path = live.temporaryFilePath();
  seq.play();  // a starting sequencer's cycle is not recorded
  cycle();
  seq.setIsStarting(false);
  const int buffers = 100;
  for (int i = 0; i < buffers; ++i) cycle();
  EXPECT_FLOAT_EQ(left[7], static_cast<float>((512 * 100 + 7) % 1000) / 2000.0f)
      << "the user hears what is recorded";
  live.requestEnd();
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

TEST_F(OutputReceiverTest, WriteFailureCancelsCleanly) {
  LiveRecController& live = LiveRecController::instance();
  live.freeSpace = [] { return uint64_t{1} << 40; };
  ASSERT_TRUE(live.startRecording());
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
  EXPECT_FALSE(std::filesystem::exists(path)) << "the temporary file is deleted";
  EXPECT_EQ(posted, std::vector<std::string>{EngineNotifications::kLiveRecCancelled});
  cycle();
  EXPECT_EQ(posted.size(), 1u);
}

TEST_F(OutputReceiverTest, CancelDeletesTheFile) {
  LiveRecController& live = LiveRecController::instance();
  live.freeSpace = [] { return uint64_t{1} << 40; };
  ASSERT_TRUE(live.startRecording());
  for (int i = 0; i < 5; ++i) cycle();
  live.requestCancel();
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
  for (const Case& c : {Case{100ull << 20, 3}, {(100ull << 20) + 1, 0}}) {
    controller->removeOutputReceiver(receiver);
    LiveRecController::resetForTests();
    receiver = std::make_shared<AEExport>(engine, seq, ExportRecController::instance(),
                                          LiveRecController::instance());
    controller->addOutputReceiver(receiver);
    LiveRecController& live = LiveRecController::instance();
    int checks = 0;
    live.freeSpace = [&] {
      ++checks;
      return c.free;
    };
    posted.clear();
    ASSERT_TRUE(live.startRecording());
    for (int i = 0; i < 200; ++i) cycle();  // 102,400 frames: checks at 0, 44,544 and 89,088
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(posted.size(), c.alerts) << c.free << " " << (posted.empty() ? "" : posted[0]);
    live.requestEnd();
    cycle();
  }
}

TEST_F(OutputReceiverTest, ExportWritesItsBuffersAndSilencesTheDevice) {
  ExportRecController& exp = ExportRecController::instance();
  exp.freeSpace = [] { return uint64_t{1} << 40; };
  const std::string path = home + "/export.wav";
  ASSERT_TRUE(exp.arm(path, 3, 100));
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
  EXPECT_EQ(exp.bufferIndex, 3u);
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
  ASSERT_TRUE(exp.arm(home + "/export.wav", 3, 0));
  seq.play();
  seq.setIsStarting(false);
  cycle();
  EXPECT_EQ(left[5], 0.0f) << "the device is silent during the export";
  EXPECT_FLOAT_EQ(watcher->left[5], 5.0f / 2000.0f) << "every receiver sees the mix as rendered";
  controller->removeOutputReceiver(watcher);
}

}  // namespace
