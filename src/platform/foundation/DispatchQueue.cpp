// Worker queues: a deque of tasks under a mutex, worker threads waiting on a
// condition variable. Each worker records its queue in a thread-local so that
// sync() and waitIdle() can tell when they are called from the queue itself.
// Workers are named after the label's last part, without a "Queue" ending
// ("org.tarvo.kq3.audioEngine" runs on "audioEngine" threads).
#include "platform/foundation/DispatchQueue.h"

#include <algorithm>
#include <exception>
#include <future>

#include "platform/foundation/Log.h"
#include "platform/foundation/ThreadName.h"

namespace tarvo {

namespace {

thread_local const DispatchQueue* currentQueue = nullptr;

void runGuarded(const DispatchQueue::Task& fn, const std::string& label) {
  try {
    fn();
  } catch (const std::exception& e) {
    TLOG("task on queue %s threw: %s", label.c_str(), e.what());
  } catch (...) {
    TLOG("task on queue %s threw", label.c_str());
  }
}

std::string workerName(const std::string& label) {
  std::string name = label.substr(label.rfind('.') + 1);
  const std::string suffix = "Queue";
  if (name.size() > suffix.size() && name.ends_with(suffix)) name.resize(name.size() - suffix.size());
  return name;
}

}  // namespace

DispatchQueue::DispatchQueue(std::string label, bool concurrent)
    : label_(std::move(label)),
      maxWorkers_(concurrent ? std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 4) : 1) {}

DispatchQueue::~DispatchQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workCv_.notify_all();
  for (auto& w : workers_) w.join();
  // Tasks queued by the last running tasks after the workers left.
  for (;;) {
    Task fn;
    {
      std::lock_guard lock(mutex_);
      if (queue_.empty()) break;
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    runGuarded(fn, label_);
  }
}

DispatchQueue& DispatchQueue::global() {
  static DispatchQueue queue("global", true);
  return queue;
}

bool DispatchQueue::onOwnWorker() const {
  return currentQueue == this;
}

void DispatchQueue::async(Task fn) {
  if (!fn) return;
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(fn));
  if (queue_.size() > idleWorkers_ && workers_.size() < maxWorkers_ && !stopping_) {
    workers_.emplace_back([this] { workerMain(); });
    ThreadName::set(workers_.back(), workerName(label_));
  } else {
    workCv_.notify_one();
  }
}

void DispatchQueue::sync(Task fn) {
  if (!fn) return;
  if (onOwnWorker()) {
    runGuarded(fn, label_);
    return;
  }
  std::promise<void> done;
  auto finished = done.get_future();
  async([&] {
    runGuarded(fn, label_);
    done.set_value();
  });
  finished.wait();
}

void DispatchQueue::waitIdle() {
  if (onOwnWorker()) {
    TLOG("waitIdle() from a task of queue %s would never return; ignored", label_.c_str());
    return;
  }
  std::unique_lock lock(mutex_);
  idleCv_.wait(lock, [this] { return queue_.empty() && running_ == 0; });
}

void DispatchQueue::workerMain() {
  currentQueue = this;
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idleWorkers_;
    workCv_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    --idleWorkers_;
    if (queue_.empty()) break;  // stopping, and nothing left to run
    Task fn = std::move(queue_.front());
    queue_.pop_front();
    ++running_;
    lock.unlock();
    runGuarded(fn, label_);
    fn = nullptr;  // captured state goes before the queue counts the task done
    lock.lock();
    --running_;
    if (queue_.empty() && running_ == 0) idleCv_.notify_all();
  }
}

}  // namespace tarvo
