// Requests of which the latest matter most (the pictures of what is on screen
// now), run on a DispatchQueue's workers the most recently queued first: in
// the order asked, the requests a scroll left behind would all be served
// before the ones it came to.
//
// Each async() puts one task on the workers' queue that runs the newest task
// waiting here, so that waiting for that queue (waitIdle, its destructor)
// waits for these too. A task is given a stop token, which abandon() sets:
// the tasks waiting then are dropped, the running ones are told to give up
// (a quit does not wait for them), and those queued afterwards run as before.
// When the last task of a burst is done (none left waiting or running), the
// queue's `afterBurst` runs on that worker.
#pragma once

#include <functional>
#include <memory>
#include <stop_token>

namespace tarvo {

class DispatchQueue;

class NewestFirstQueue {
 public:
  using Task = std::function<void(std::stop_token)>;

  explicit NewestFirstQueue(DispatchQueue& workers, std::function<void()> afterBurst = {});
  NewestFirstQueue(const NewestFirstQueue&) = delete;
  NewestFirstQueue& operator=(const NewestFirstQueue&) = delete;

  // Pictures for the screen, on the global queue. After a burst of them the
  // memory their decoding freed goes back to the system: the allocator keeps
  // it otherwise (MemoryPolicy), hundreds of megabytes after large pictures.
  static NewestFirstQueue& pictures();

  void async(Task fn);
  void abandon();

 private:
  struct State;
  DispatchQueue& workers_;
  // Shared with the tasks on the workers' queue, which may outlive this.
  std::shared_ptr<State> state_;
};

}  // namespace tarvo
