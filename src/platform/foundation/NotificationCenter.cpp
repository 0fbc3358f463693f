// Notification center: observers by name, each behind a shared pointer. A post
// takes a snapshot of the observers of its name under the lock and calls them
// outside it, skipping those removed since (their `alive` flag is cleared on
// removal). The snapshot keeps each function object alive during the post.
#include "platform/foundation/NotificationCenter.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace tarvo {

namespace {

struct Registration {
  std::uint64_t id;
  NotificationCenter::Observer fn;
  std::atomic<bool> alive{true};
};

using RegistrationList = std::vector<std::shared_ptr<Registration>>;

}  // namespace

struct NotificationCenter::State {
  mutable std::mutex mutex;
  std::unordered_map<std::string, RegistrationList> byName;
  std::uint64_t nextId = 1;

  void remove(const std::string& name, std::uint64_t id) {
    std::shared_ptr<Registration> removed;  // destroyed after the lock is released
    std::lock_guard lock(mutex);
    auto it = byName.find(name);
    if (it == byName.end()) return;
    auto& list = it->second;
    auto pos = std::find_if(list.begin(), list.end(), [id](const auto& r) { return r->id == id; });
    if (pos == list.end()) return;
    (*pos)->alive.store(false);
    removed = std::move(*pos);
    list.erase(pos);
    if (list.empty()) byName.erase(it);
  }

  void post(const Notification& note) {
    RegistrationList snapshot;
    {
      std::lock_guard lock(mutex);
      auto it = byName.find(note.name);
      if (it == byName.end()) return;
      snapshot = it->second;
    }
    for (const auto& r : snapshot) {
      if (r->alive.load() && r->fn) r->fn(note);
    }
  }
};

NotificationCenter::NotificationCenter() : state_(std::make_shared<State>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::defaultCenter() {
  static NotificationCenter* center = new NotificationCenter;
  return *center;
}

ObserverToken NotificationCenter::addObserver(const std::string& name, Observer observer) {
  auto reg = std::make_shared<Registration>();
  reg->fn = std::move(observer);
  {
    std::lock_guard lock(state_->mutex);
    reg->id = state_->nextId++;
    state_->byName[name].push_back(reg);
  }
  std::weak_ptr<State> weak = state_;
  return ObserverToken([weak, name, id = reg->id] {
    if (auto state = weak.lock()) state->remove(name, id);
  });
}

void NotificationCenter::post(const std::string& name, Value object) {
  state_->post(Notification{name, std::move(object)});
}

void NotificationCenter::postOnMain(const std::string& name, Value object) {
  std::weak_ptr<State> weak = state_;
  RunLoop::main().performOnMain([weak, note = Notification{name, std::move(object)}] {
    if (auto state = weak.lock()) state->post(note);
  });
}

size_t NotificationCenter::observerCount(const std::string& name) const {
  std::lock_guard lock(state_->mutex);
  auto it = state_->byName.find(name);
  return it == state_->byName.end() ? 0 : it->second.size();
}

void NotificationCenter::resetForTests() {
  std::unordered_map<std::string, RegistrationList> old;  // destroyed after the lock is released
  std::lock_guard lock(state_->mutex);
  for (auto& [name, list] : state_->byName) {
    for (auto& r : list) r->alive.store(false);
  }
  old.swap(state_->byName);
}

}  // namespace tarvo
