// Offline pass: see OfflinePass.h.
#include "audioengine/recording/OfflinePass.h"

#include <chrono>
#include <vector>

#include "platform/audio/AudioController.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"

OfflinePass::~OfflinePass() {
  end();
}

bool OfflinePass::begin(tarvo::AudioController& controller, std::function<bool()> mayPull,
                        std::function<void()> everyStep) {
  if (running()) return true;
  auto offline = std::make_unique<tarvo::OfflineAudioBackend>();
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
  turn_ = std::make_shared<Turn>();
  turn_->everyStep = std::move(everyStep);
  worker_ = std::thread([turn = turn_, pull, mayPull = std::move(mayPull)] {
    const uint32_t frames = turn->everyStep ? kStepFrames : kFrames;
    std::vector<float> left(frames), right(frames);
    while (!turn->stop.load()) {
      if (mayPull && !mayPull()) {
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        continue;
      }
      pull->pull(left.data(), right.data(), frames);
      if (turn->everyStep) handOver(turn);
    }
  });
  return true;
}

// Worker: gives the main thread its turn and waits for it to be over, or for
// the pass to end (sequentially consistent: an end() between the two may not
// go unseen, or it would wait for a join that waits for it).
void OfflinePass::handOver(const std::shared_ptr<Turn>& turn) {
  turn->mainTurn.store(true);
  std::weak_ptr<Turn> weak = turn;
  tarvo::RunLoop::main().performOnMain([weak] {
    std::shared_ptr<Turn> t = weak.lock();
    if (!t || t->stop.load()) return;
    t->everyStep();
    t->mainTurn.store(false);
    t->mainTurn.notify_one();
  });
  while (turn->mainTurn.load() && !turn->stop.load()) turn->mainTurn.wait(true);
}

void OfflinePass::end() {
  if (!running()) return;
  turn_->stop.store(true);
  turn_->mainTurn.store(false);
  turn_->mainTurn.notify_one();
  worker_.join();
  turn_.reset();
  controller_->exchangeBackend(std::move(device_));
  std::string error;
  if (!controller_->start(&error))
    TLOG("The device did not come back after the offline pass: %s", error.c_str());
  controller_ = nullptr;
}
