// Unbounded lock-free queue for many producer threads and one consumer thread.
//
// Carries main-queue tasks and notifications posted from worker threads to the
// run loop. Producers never block and never take a lock: a push allocates its
// node (so it is not for the render thread, which uses SpscRing) and links it
// with one atomic exchange.
//
// Algorithm: Dmitry Vyukov's node-based MPSC queue. `head_` is the last node
// pushed, `tail_` a consumed sentinel whose `next` is the oldest element.
// push: exchange head with the new node, then link the previous head to it.
// A producer stopped between those two steps leaves a short gap: pop() then
// answers empty until the link is stored, and the element arrives on a later
// pop. Elements of one producer come out in the order it pushed them.
#pragma once

#include <atomic>
#include <optional>
#include <utility>

namespace tarvo {

template <class T>
class MpscQueue {
 public:
  MpscQueue() : head_(&stub_), tail_(&stub_) {}
  MpscQueue(const MpscQueue&) = delete;
  MpscQueue& operator=(const MpscQueue&) = delete;
  ~MpscQueue() {
    T discard;
    while (pop(discard)) {
    }
    if (tail_ != &stub_) delete tail_;
  }

  // Any thread.
  void push(T value) {
    Node* node = new Node;
    node->value.emplace(std::move(value));
    Node* prev = head_.exchange(node, std::memory_order_acq_rel);
    // seq_cst so that a consumer that announces it is going to sleep and then
    // checks hasPending() cannot miss this element (see RunLoop's wake-up).
    prev->next.store(node, std::memory_order_seq_cst);
  }

  // Consumer thread only. False when nothing is (yet) visible.
  bool pop(T& out) {
    Node* tail = tail_;
    Node* next = tail->next.load(std::memory_order_acquire);
    if (next == nullptr) return false;
    out = std::move(*next->value);
    next->value.reset();
    tail_ = next;
    if (tail != &stub_) delete tail;
    return true;
  }

  // Consumer thread only: whether pop() would answer an element now.
  bool hasPending() const { return tail_->next.load(std::memory_order_seq_cst) != nullptr; }

 private:
  struct Node {
    std::atomic<Node*> next{nullptr};
    std::optional<T> value;
  };

  Node stub_;
  alignas(64) std::atomic<Node*> head_;
  alignas(64) Node* tail_;
};

}  // namespace tarvo
