// An offline pass over the engine's graph: the device's back end is set aside
// and an offline back end takes its place; a worker thread pulls buffers of
// kFrames as fast as the graph renders (the output receiver writes them and
// silences the output), until end(), which joins the worker and gives the
// graph back to the device. Main thread.
//
// With nothing to keep real time for, the worker waits while `mayPull` says
// no (the recorder's file writer is a ring behind), rather than outrun it.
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
  static constexpr uint32_t kFrames = 1024;

  ~OfflinePass();
  bool begin(tarvo::AudioController& controller, std::function<bool()> mayPull = {});
  void end();
  bool running() const { return worker_.joinable(); }

 private:
  tarvo::AudioController* controller_ = nullptr;
  std::unique_ptr<tarvo::AudioBackend> device_;
  std::thread worker_;
  std::atomic<bool> stop_{false};
};
