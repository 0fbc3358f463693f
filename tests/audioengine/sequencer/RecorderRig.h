// A test rig for the recorders: an offline back end whose one channel plays a
// known ramp, the output receiver (AEExport) over fresh recorder singletons, a
// fake engine, a manual run loop, and the recorder notifications collected.
// cycle() renders one buffer and carries out the receiver's requests.
#pragma once

#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
#include "platform/foundation/UserDefaults.h"

namespace recorderrig {

struct FakeEngine : EngineRenderHost {
  bool running = true;
  int64_t bufferSize = 0;
  tarvo::AudioController* controller = nullptr;
  bool isRunning() const override { return running; }
  void setBufferSize(int64_t f) override { bufferSize = f; }
  void silenceOutput(uint32_t frames) override { controller->silenceOutputBlock(frames); }
};

// A test tone whose every sample is known: frame i of the run is
// amplitude × (i % 1000) / 1000 on the left and its negative on the right.
struct Ramp : tarvo::AudioChannel {
  uint64_t frame = 0;
  float amplitude = 0.5f;
  void render(uint64_t, float* l, float* r, uint32_t n) override {
    for (uint32_t i = 0; i < n; ++i, ++frame) {
      l[i] = amplitude * static_cast<float>(frame % 1000) / 1000.0f;
      r[i] = -l[i];
    }
  }
};

// Records what the recorders ask of the user; answers are kept for the test.
struct FakeAlerts : RecorderAlerts {
  std::vector<std::function<void(bool)>> questions;
  int startFailures = 0, writeFailures = 0, stoppedWrite = 0, stoppedSize = 0;
  void askKeepOnLowDiskSpace(std::function<void(bool)> answer) override { questions.push_back(answer); }
  void recordingCouldNotStart() override { ++startFailures; }
  void exportFileCouldNotBeWritten() override { ++writeFailures; }
  void recordingStoppedAndKept(StopReason r) override {
    ++(r == StopReason::SizeLimit ? stoppedSize : stoppedWrite);
  }
};

class RecorderRigTest : public ::testing::Test {
 protected:
  std::string home;
  FakeEngine engine;
  Sequencer seq;
  std::unique_ptr<tarvo::AudioController> controller;
  tarvo::OfflineAudioBackend* offline = nullptr;
  std::shared_ptr<Ramp> ramp = std::make_shared<Ramp>();
  std::shared_ptr<AEExport> receiver;
  FakeAlerts alerts;
  std::vector<std::string> posted;
  std::vector<tarvo::ObserverToken> tokens;
  uint32_t bufferFrames = 512;
  std::vector<float> left = std::vector<float>(4096), right = std::vector<float>(4096);

  void SetUp() override {
    char tmpl[] = "/tmp/tarvo_rec_XXXXXX";
    home = mkdtemp(tmpl);
    setenv("TARVO_HOME", home.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();  // the recorders read their settings in this home
    tarvo::AppPaths::makeFolders(tarvo::AppPaths::documents());
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    LiveRecController::resetForTests();
    ExportRecController::resetForTests();
    RecController::setAlerts(&alerts);
    for (const char* n : {EngineNotifications::kLiveRecCancelled, EngineNotifications::kOutOfDiskSpace,
                          EngineNotifications::kExportProgress}) {
      tokens.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
          n, [this](const tarvo::Notification& note) { posted.push_back(note.name); }));
    }
    auto backend = std::make_unique<tarvo::OfflineAudioBackend>();
    offline = backend.get();
    controller = std::make_unique<tarvo::AudioController>(std::move(backend));
    engine.controller = controller.get();
    controller->addChannel(controller->rootGroup(), ramp);
    makeReceiver();
    ASSERT_TRUE(controller->start(nullptr));
  }
  void TearDown() override {
    controller->stop();
    controller.reset();
    tokens.clear();
    RecController::setAlerts(nullptr);
    LiveRecController::resetForTests();
    ExportRecController::resetForTests();
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    std::filesystem::remove_all(home);
  }
  // A new receiver over the current recorder singletons.
  void makeReceiver() {
    if (receiver) controller->removeOutputReceiver(receiver);
    receiver = std::make_shared<AEExport>(engine, seq, ExportRecController::instance(),
                                          LiveRecController::instance());
    controller->addOutputReceiver(receiver);
  }
  static void plentyOfSpace(RecController& r) {
    r.freeSpace = [] { return uint64_t{1} << 40; };
  }
  // Renders one buffer, then lets the main thread carry out the receiver's requests.
  void cycle() {
    render();
    drain();
  }
  void render() { offline->pull(left.data(), right.data(), bufferFrames); }
  void drain() {
    receiver->drainEvents();
    tarvo::RunLoop::main().advance(0);
  }
  // The expected left sample of run frame i.
  float rampAt(uint64_t i) const { return ramp->amplitude * static_cast<float>(i % 1000) / 1000.0f; }
  static std::vector<float> readWav(const std::string& path, SF_INFO* info) {
    *info = SF_INFO{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, info);
    if (!f) return {};
    std::vector<float> data(static_cast<size_t>(info->frames * info->channels));
    sf_readf_float(f, data.data(), info->frames);
    sf_close(f);
    return data;
  }
  // A whole 16-bit stereo WAVE: its header announces exactly the bytes on disk.
  static bool isWholeWave(const std::string& path, sf_count_t* frames = nullptr) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return false;
    sf_close(f);
    if (frames) *frames = info.frames;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return !ec && info.channels == 2 && size == 44 + static_cast<uintmax_t>(info.frames) * 4;
  }
};

}  // namespace recorderrig
