// Cycle-counting deferred release (see header).
#include "platform/audio/DeferredReleaser.h"

#include <algorithm>

namespace tarvo {

void DeferredReleaser::retire(std::shared_ptr<const void> object) {
  if (!object) return;
  // The caller must have swapped the pointer out before this load, or a cycle numbered above the
  // tag could still read the object.
  pending_.push_back({started_.load(std::memory_order_seq_cst), std::move(object)});
  collect();
}

void DeferredReleaser::collect() {
  const uint64_t done = finished_.load(std::memory_order_acquire);
  // With `finished_` at 4, tag 4 goes and tag 5 stays.
  std::erase_if(pending_, [done](const Pending& p) { return p.tag <= done; });
}

void DeferredReleaser::releaseAll() { pending_.clear(); }

}  // namespace tarvo
