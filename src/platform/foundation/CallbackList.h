// An ordered list of callbacks that may change while it is being called.
//
// Callbacks run in the order they were added. During a call():
//  - a callback removed (even the one running, even by itself) is not called
//    afterwards, and its function object stays alive until the call returns;
//  - a callback added is not called until the next call().
// Entries live behind pointers so that adding (which may grow the vector) never
// moves a function object that is running. Removed entries are only marked;
// the list is compacted once the outermost call() returns. Single-threaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace tarvo {

template <class... Args>
class CallbackList {
 public:
  using Id = std::uint64_t;
  using Function = std::function<void(Args...)>;

  // Ids start at 1; 0 is never handed out.
  Id add(Function fn) {
    const Id id = nextId_++;
    entries_.push_back(std::make_unique<Entry>(Entry{id, std::move(fn), true}));
    ++live_;
    return id;
  }

  bool remove(Id id) {
    for (auto& e : entries_) {
      if (e->id == id && e->alive) {
        e->alive = false;
        --live_;
        compactIfIdle();
        return true;
      }
    }
    return false;
  }

  void clear() {
    for (auto& e : entries_) e->alive = false;
    live_ = 0;
    compactIfIdle();
  }

  void call(Args... args) {
    ++depth_;
    // Only the entries present now; later additions wait for the next call.
    const std::size_t count = entries_.size();
    for (std::size_t i = 0; i < count; ++i) {
      Entry* e = entries_[i].get();
      if (e->alive && e->fn) e->fn(args...);
    }
    --depth_;
    compactIfIdle();
  }

  std::size_t size() const { return live_; }
  bool empty() const { return live_ == 0; }

 private:
  struct Entry {
    Id id;
    Function fn;
    bool alive;
  };

  void compactIfIdle() {
    if (depth_ > 0 || live_ == entries_.size()) return;
    std::erase_if(entries_, [](const std::unique_ptr<Entry>& e) { return !e->alive; });
  }

  std::vector<std::unique_ptr<Entry>> entries_;
  std::size_t live_ = 0;
  int depth_ = 0;
  Id nextId_ = 1;
};

}  // namespace tarvo
