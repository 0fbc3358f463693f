// The app's shutdown: the device and its render thread stop before the graph
// and what the render thread reads go away; shutting down twice, or destroying
// the engine afterwards, does nothing more.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "audioengine/EngineFixture.h"
#include "platform/audio/AudioController.h"

using namespace enginetest;

namespace {

// What the threaded device reports after the engine dropped it.
struct DeviceLog {
  std::atomic<bool> closed{false};
  std::atomic<int> cyclesAfterClose{0};
  std::atomic<int> cycles{0};
};

// A device with a render thread of its own, like a sound card's: it renders
// buffer after buffer while started; close() stops it and joins the thread.
class ThreadedBackend : public tarvo::AudioBackend {
 public:
  explicit ThreadedBackend(std::shared_ptr<DeviceLog> log) : log_(std::move(log)) {}
  ~ThreadedBackend() override { close(); }
  const char* name() const override { return "threaded"; }
  bool open(tarvo::AudioController& c, std::string*) override {
    controller_ = &c;
    open_ = true;
    return true;
  }
  void close() override {
    stop();
    if (open_) log_->closed = true;
    open_ = false;
  }
  bool isOpen() const override { return open_; }
  bool start(std::string*) override {
    if (running_) return true;
    running_ = true;
    thread_ = std::thread([this] {
      std::vector<float> l(256), r(256);
      while (running_.load()) {
        if (log_->closed) log_->cyclesAfterClose.fetch_add(1);
        controller_->render(0, l.data(), r.data(), 256);
        log_->cycles.fetch_add(1);
        std::this_thread::yield();
      }
    });
    return true;
  }
  void stop() override {
    running_ = false;
    if (thread_.joinable()) thread_.join();
  }
  bool isRunning() const override { return running_; }

 private:
  std::shared_ptr<DeviceLog> log_;
  tarvo::AudioController* controller_ = nullptr;
  bool open_ = false;
  std::atomic<bool> running_{false};
  std::thread thread_;
};

}  // namespace

class EngineShutdown : public EngineTest {};

TEST_F(EngineShutdown, TheRenderThreadStopsBeforeTheGraphGoes) {
  auto log = std::make_shared<DeviceLog>();
  backendFactory = [log] { return std::make_unique<ThreadedBackend>(log); };
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  for (int i = 0; i < 40; ++i) e.playSound(0, 1, 1, 1, 0.5f, true, false);
  while (log->cycles.load() < 20) std::this_thread::yield();

  e.shutdown();
  EXPECT_TRUE(log->closed);
  EXPECT_EQ(log->cyclesAfterClose.load(), 0);
  EXPECT_EQ(e.audioController(), nullptr) << "the graph and the device are gone";
  EXPECT_EQ(e.mainGroup(), nullptr);
  EXPECT_FALSE(e.isRunning());
  e.shutdown();                  // a second time does nothing
  AudioEngine::resetForTests();  // nor does destroying it afterwards
}
