// Offline pass: see OfflinePass.h.
#include "audioengine/recording/OfflinePass.h"

#include <chrono>
#include <vector>

#include "platform/audio/AudioController.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadName.h"

OfflinePass::~OfflinePass() {
  end();
}

bool OfflinePass::begin(tarvo::AudioController& controller, std::function<bool()> mayPull) {
  if (running()) return true;
  auto offline = std::make_unique<tarvo::OfflineAudioBackend>();
  // Taken before the move hands the back end to the controller; the worker renders through this
  // raw pointer, so the back end must stay installed until end() has joined the worker.
  tarvo::OfflineAudioBackend* pull = offline.get();
  controller_ = &controller;
  device_ = controller.exchangeBackend(std::move(offline));
  std::string error;
  if (!controller.start(&error)) {
    TLOG("The offline pass could not start: %s", error.c_str());
    controller.exchangeBackend(std::move(device_));
    controller.start(nullptr);
    controller_ = nullptr;
    return false;
  }
  stop_ = false;
  worker_ = std::thread([this, pull, mayPull = std::move(mayPull)] {
    std::vector<float> left(kFrames), right(kFrames);
    while (!stop_.load(std::memory_order_acquire)) {
      // Asked before each pull. On a no the worker sleeps 500 microseconds and then looks at stop_
      // again, so a long wait does not hold up end().
      if (mayPull && !mayPull()) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        continue;
      }
      pull->pull(left.data(), right.data(), kFrames);
    }
  });
  tarvo::ThreadName::set(worker_, "offline-render");
  return true;
}

void OfflinePass::end() {
  if (!running()) return;
  // The flag comes before the join, or the loop would never leave; the join comes before the
  // exchange, which takes out the back end the worker pulls from.
  stop_ = true;
  worker_.join();
  controller_->exchangeBackend(std::move(device_));
  std::string error;
  if (!controller_->start(&error))
    TLOG("The device did not come back after the offline pass: %s", error.c_str());
  controller_ = nullptr;
}
