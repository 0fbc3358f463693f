// Offline pass: see OfflinePass.h.
#include "audioengine/recording/OfflinePass.h"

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
  pass_ = std::make_shared<Pass>();
  pass_->pull = pull;
  pass_->mayPull = std::move(mayPull);
  pass_->everyStep = std::move(everyStep);
  pass_->left.resize(kStepFrames);
  pass_->right.resize(kStepFrames);
  schedule(0);
  return true;
}

void OfflinePass::schedule(double delay) {
  std::weak_ptr<Pass> weak = pass_;
  auto batch = [this, weak] {
    if (!weak.expired() && weak.lock() == pass_) renderBatch();
  };
  // A hand-driven clock only moves when told: there the writer is waited for at once.
  tarvo::RunLoop& loop = tarvo::RunLoop::main();
  if (delay > 0 && !loop.manualClock())
    loop.performAfterDelay(delay, std::move(batch));
  else
    loop.performOnMain(std::move(batch));
}

void OfflinePass::renderBatch() {
  const std::shared_ptr<Pass> pass = pass_;
  const auto until = std::chrono::steady_clock::now() + kBatch;
  while (pass_ == pass && std::chrono::steady_clock::now() < until) {
    if (pass->mayPull && !pass->mayPull()) {
      schedule(0.0005);  // the writer catches up meanwhile
      return;
    }
    pass->pull->pull(pass->left.data(), pass->right.data(), kStepFrames);
    if (pass->everyStep) pass->everyStep();  // may end the pass
  }
  if (pass_ == pass) schedule(0);
}

void OfflinePass::end() {
  if (!running()) return;
  pass_.reset();
  controller_->exchangeBackend(std::move(device_));
  std::string error;
  if (!controller_->start(&error))
    TLOG("The device did not come back after the offline pass: %s", error.c_str());
  controller_ = nullptr;
}
