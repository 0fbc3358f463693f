// Worker queues on std::thread.
//
// A serial queue runs its tasks one at a time in the order queued, on one
// worker thread. A concurrent queue starts tasks in the order queued on two to
// four workers (as many as there are hardware threads), started as work
// arrives: the app's background work is decoding and file writing, which more
// workers would not finish sooner at launch, only take from the main thread.
// The destructor runs every task still queued, then joins the workers; so a
// queue must not be destroyed by one of its own tasks.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvo {

class DispatchQueue {
 public:
  using Task = std::function<void()>;

  explicit DispatchQueue(std::string label, bool concurrent = false);
  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  // The shared concurrent queue for background work.
  static DispatchQueue& global();

  void async(Task fn);
  // Runs fn on the queue and waits for it. Called from a task of this same
  // queue, fn runs at once on the calling thread (waiting would deadlock).
  void sync(Task fn);
  // Waits until nothing is queued or running. Ignored (logged) from a task of this queue.
  void waitIdle();

  const std::string& label() const { return label_; }
  bool concurrent() const { return maxWorkers_ > 1; }

 private:
  void workerMain();
  bool onOwnWorker() const;

  std::string label_;
  std::size_t maxWorkers_;
  std::mutex mutex_;
  std::condition_variable workCv_;
  std::condition_variable idleCv_;
  std::deque<Task> queue_;
  std::size_t running_ = 0;
  std::size_t idleWorkers_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace tarvo
