// Frees what the main thread replaced while the render thread may still read it.
//
// Algorithm (cycle counting): the render thread bumps `started` when a render cycle
// begins and copies it into `finished` when the cycle ends. An object retired after
// its pointer was swapped out is tagged with `started` at retirement; every cycle up
// to that number may still hold the old pointer, later cycles load the new one. It is
// freed once `finished` reaches the tag. With no cycle in flight (`finished` equals
// `started`) it is freed at once. Main thread only, except beginCycle/endCycle.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace tarvo {

class DeferredReleaser {
 public:
  // Render thread.
  void beginCycle() { started_.fetch_add(1, std::memory_order_seq_cst); }
  void endCycle() { finished_.store(started_.load(std::memory_order_relaxed), std::memory_order_release); }

  // Main thread: keep `object` alive until no render cycle can see it, then drop it.
  void retire(std::shared_ptr<const void> object);
  // Main thread: drop whatever is safe to drop now.
  void collect();
  // Main thread, with the render thread stopped: drop everything.
  void releaseAll();

  size_t pendingCount() const { return pending_.size(); }
  uint64_t finishedCycles() const { return finished_.load(std::memory_order_acquire); }

 private:
  struct Pending {
    uint64_t tag;
    std::shared_ptr<const void> object;
  };
  std::atomic<uint64_t> started_{0};
  std::atomic<uint64_t> finished_{0};
  std::vector<Pending> pending_;
};

}  // namespace tarvo
