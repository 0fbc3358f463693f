// Named notifications between the app's objects.
//
// A notification is a name and one payload, its object (a number, a string, a
// dictionary, or an object pointer held in a Value). post() delivers
// synchronously on the calling thread to the observers of that name, in the
// order they registered. postOnMain() may be called from any thread except the
// render thread: the notification goes through the main run loop's lock-free
// task queue and is posted on the main thread when the loop next runs.
//
// Observers may be added and removed at any time, also from inside an observer
// and from other threads: a post calls the observers registered when it
// started, skipping any removed meanwhile. An observer's function object stays
// alive until the post that is calling it returns, so an observer may destroy
// its own token.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/foundation/ObserverToken.h"
#include "platform/foundation/Value.h"

namespace tarvo {

struct Notification {
  std::string name;
  Value object;
};

class NotificationCenter {
 public:
  using Observer = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The process-wide center. Never destroyed, so tokens may outlive main().
  static NotificationCenter& defaultCenter();

  // Registers `observer` for `name`. The registration lasts as long as the token.
  [[nodiscard]] ObserverToken addObserver(const std::string& name, Observer observer);

  void post(const std::string& name, Value object = {});
  void postOnMain(const std::string& name, Value object = {});

  // Number of observers of `name` (for tests and diagnostics).
  size_t observerCount(const std::string& name) const;

  // Forgets every observer; tokens still held become inert.
  void resetForTests();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace tarvo
