// An offline pass over the engine's graph: the device's back end is set aside
// and an offline back end takes its place, pulled on the main loop as fast as
// the graph renders (the output receiver writes the buffers and silences the
// output), until end(), which gives the graph back to the device. Main thread.
//
// The pass pulls kStepFrames (1/60 s) at a time and after each runs
// `everyStep` (the stage steps on what was rendered, its notes reach the
// voices before the next pull), so that the pass is as a live play whatever
// its speed. It renders in batches of at most kBatch of wall time, one per
// loop iteration, so that the window still draws meanwhile. With nothing to
// keep real time for, it waits while `mayPull` says no (the recorder's file
// writer is a ring behind), rather than outrun it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tarvo {
class AudioBackend;
class AudioController;
class OfflineAudioBackend;
}  // namespace tarvo

class OfflinePass {
 public:
  static constexpr uint32_t kFrames = 1024;     // the most one pull renders
  static constexpr uint32_t kStepFrames = 735;  // 1/60 s at 44,100 Hz
  static constexpr std::chrono::milliseconds kBatch{8};

  ~OfflinePass();
  bool begin(tarvo::AudioController& controller, std::function<bool()> mayPull = {},
             std::function<void()> everyStep = {});
  void end();
  bool running() const { return static_cast<bool>(pass_); }

 private:
  // What one pass renders with; a batch queued on the main loop finds it gone
  // once the pass has ended.
  struct Pass {
    tarvo::OfflineAudioBackend* pull = nullptr;
    std::function<bool()> mayPull;
    std::function<void()> everyStep;
    std::vector<float> left, right;
  };
  void schedule(double delay);
  void renderBatch();

  tarvo::AudioController* controller_ = nullptr;
  std::unique_ptr<tarvo::AudioBackend> device_;
  std::shared_ptr<Pass> pass_;
};
