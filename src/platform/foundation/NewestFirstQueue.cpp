// A stack of tasks under a mutex; every task queued here adds one runner to
// the workers' queue, and each runner takes the newest task left (or none,
// once abandon() emptied the stack).
#include "platform/foundation/NewestFirstQueue.h"

#include <mutex>
#include <utility>
#include <vector>

#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MemoryPolicy.h"

namespace tarvo {

struct NewestFirstQueue::State {
  std::function<void()> afterBurst;
  std::mutex mutex;
  std::vector<std::pair<Task, std::stop_token>> waiting;
  std::stop_source current;  // replaced at each abandon()
  size_t unfinished = 0;     // waiting or running

  void runNewest() {
    std::pair<Task, std::stop_token> next;
    {
      std::lock_guard lock(mutex);
      if (waiting.empty()) return;
      next = std::move(waiting.back());
      waiting.pop_back();
    }
    if (!next.second.stop_requested()) next.first(next.second);
    next.first = nullptr;  // its captures go with the task
    bool burstOver = false;
    {
      std::lock_guard lock(mutex);
      burstOver = --unfinished == 0;
    }
    if (burstOver && afterBurst) afterBurst();
  }
};

NewestFirstQueue::NewestFirstQueue(DispatchQueue& workers, std::function<void()> afterBurst)
    : workers_(workers), state_(std::make_shared<State>()) {
  state_->afterBurst = std::move(afterBurst);
}

NewestFirstQueue& NewestFirstQueue::pictures() {
  static NewestFirstQueue queue(DispatchQueue::global(), [] { MemoryPolicy::releaseFreedMemory(); });
  return queue;
}

void NewestFirstQueue::async(Task fn) {
  if (!fn) return;
  {
    std::lock_guard lock(state_->mutex);
    state_->waiting.emplace_back(std::move(fn), state_->current.get_token());
    ++state_->unfinished;
  }
  workers_.async([state = state_] { state->runNewest(); });
}

void NewestFirstQueue::abandon() {
  std::vector<std::pair<Task, std::stop_token>> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->current.request_stop();
    state_->current = std::stop_source();
    dropped.swap(state_->waiting);
    state_->unfinished -= dropped.size();
  }
  // The dropped tasks' captures go here, outside the lock.
}

}  // namespace tarvo
