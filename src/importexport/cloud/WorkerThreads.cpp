// A thread sets its flag as the last thing it does: joining it then waits
// for nothing but its return.
#include "importexport/cloud/WorkerThreads.h"

#include "platform/foundation/ThreadName.h"

WorkerThreads::~WorkerThreads() {
  joinAll();
}

void WorkerThreads::start(const char* name, std::function<void()> work) {
  reap();
  auto ended = std::make_shared<std::atomic<bool>>(false);
  std::thread thread([ended, work = std::move(work)] {
    work();
    *ended = true;
  });
  tarvo::ThreadName::set(thread, name);
  workers_.push_back({std::move(thread), std::move(ended)});
}

void WorkerThreads::reap() {
  for (auto it = workers_.begin(); it != workers_.end();) {
    if (it->ended->load()) {
      it->thread.join();
      it = workers_.erase(it);
    } else {
      ++it;
    }
  }
}

void WorkerThreads::joinAll() {
  for (Worker& w : workers_) w.thread.join();
  workers_.clear();
}
