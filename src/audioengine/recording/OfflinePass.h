// An offline pass over the engine's graph: the device's back end is set aside
// and an offline back end takes its place; a worker thread pulls buffers as
// fast as the graph renders (the output receiver writes them and silences the
// output), until end(), which joins the worker and gives the graph back to the
// device. Main thread.
//
// With nothing to keep real time for, the worker waits while `mayPull` says
// no (the recorder's file writer is a ring behind), rather than outrun it.
// With `everyStep`, the worker pulls kStepFrames at a time and after each
// hands the main thread its turn: `everyStep` runs there (the stage steps on
// what was rendered, its notes reach the voices) and only then does the worker
// render on, so the pass is as a live play whatever its speed.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

namespace tarvo {
class AudioBackend;
class AudioController;
}  // namespace tarvo

class OfflinePass {
 public:
  static constexpr uint32_t kFrames = 1024;      // the most one pull renders
  static constexpr uint32_t kStepFrames = 735;   // 1/60 s at 44,100 Hz

  ~OfflinePass();
  bool begin(tarvo::AudioController& controller, std::function<bool()> mayPull = {},
             std::function<void()> everyStep = {});
  void end();
  bool running() const { return worker_.joinable(); }

 private:
  // The worker and the main thread take turns through it; a step queued on
  // the main loop finds it gone once the pass has ended.
  struct Turn {
    std::atomic<bool> mainTurn{false};
    std::atomic<bool> stop{false};
    std::function<void()> everyStep;
  };
  static void handOver(const std::shared_ptr<Turn>& turn);

  tarvo::AudioController* controller_ = nullptr;
  std::unique_ptr<tarvo::AudioBackend> device_;
  std::thread worker_;
  std::shared_ptr<Turn> turn_;
};
