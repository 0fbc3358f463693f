// Worker threads that are let go rather than waited for: a transfer that was
// cancelled or replaced ends on its own (its cancel flag is checked at least
// once a second), and its thread is joined once it has ended, so the main
// thread never waits on the network to start the next one. Destroying the
// set waits for every thread. Owned and used on one thread.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class WorkerThreads {
 public:
  WorkerThreads() = default;
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Runs `work` on a new thread with that name (joining the ended ones first).
  void start(const char* name, std::function<void()> work);
  // Joins the threads that have ended; never waits for a running one.
  void reap();
  // Waits for every thread (tests and shutdown).
  void joinAll();

 private:
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::vector<Worker> workers_;
};
