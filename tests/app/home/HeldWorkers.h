// The shared queue's workers all kept busy, and whatever is queued after
// waiting behind them, until the end of the scope: what a test asks of the
// workers meanwhile waits there, in order, whatever the timing.
#pragma once

#include <future>

#include "platform/foundation/DispatchQueue.h"

class HeldWorkers {
 public:
  HeldWorkers() {
    const std::shared_future<void> go = release_.get_future().share();
    // More tasks than the queue has workers (four at most).
    for (int i = 0; i < 8; ++i) tarvo::DispatchQueue::global().async([go] { go.wait(); });
  }
  ~HeldWorkers() { release_.set_value(); }
  HeldWorkers(const HeldWorkers&) = delete;
  HeldWorkers& operator=(const HeldWorkers&) = delete;

 private:
  std::promise<void> release_;
};
