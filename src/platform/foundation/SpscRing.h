// Fixed-size lock-free ring for one producer thread and one consumer thread.
//
// Used for news from the render thread to the main thread: the render side
// pushes small trivially copyable records, a run-loop poll source pops them.
// No allocation after construction, no locks, no system calls, so push() is
// safe on the real-time thread.
//
// Algorithm: two monotonically increasing counters. The producer owns `tail_`,
// the consumer owns `head_`; each reads the other's counter with acquire and
// publishes its own with release, so an element's bytes are written before the
// consumer can see the new tail, and read before the producer can reuse the
// slot. `tail_ - head_` is the fill level (unsigned arithmetic survives wrap).
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <type_traits>

namespace tarvo {

template <class T, std::size_t N>
class SpscRing {
  static_assert(N > 0, "SpscRing needs at least one slot");
  static_assert(std::is_trivially_copyable_v<T>, "SpscRing holds trivially copyable records only");

 public:
  SpscRing() = default;
  SpscRing(const SpscRing&) = delete;
  SpscRing& operator=(const SpscRing&) = delete;

  static constexpr std::size_t capacity() { return N; }

  // Producer side. False when the ring is full (the record is dropped).
  bool push(const T& value) {
    const std::size_t tail = tail_.load(std::memory_order_relaxed);
    const std::size_t head = head_.load(std::memory_order_acquire);
    if (tail - head >= N) return false;
    slots_[tail % N] = value;
    tail_.store(tail + 1, std::memory_order_release);
    return true;
  }

  // Consumer side. False when the ring is empty.
  bool pop(T& out) {
    const std::size_t head = head_.load(std::memory_order_relaxed);
    const std::size_t tail = tail_.load(std::memory_order_acquire);
    if (head == tail) return false;
    out = slots_[head % N];
    head_.store(head + 1, std::memory_order_release);
    return true;
  }

  // Consumer side: pops everything present now and hands each record to fn.
  // Returns how many were handed over.
  template <class Fn>
  std::size_t drain(Fn&& fn) {
    std::size_t n = 0;
    T value;
    while (pop(value)) {
      fn(value);
      ++n;
    }
    return n;
  }

  // Either side; exact only when the other side is idle.
  std::size_t size() const {
    const std::size_t head = head_.load(std::memory_order_acquire);
    const std::size_t tail = tail_.load(std::memory_order_acquire);
    return tail - head;
  }
  bool empty() const { return size() == 0; }

 private:
  // Counters on their own cache lines so the two threads do not share one.
  alignas(64) std::atomic<std::size_t> head_{0};
  alignas(64) std::atomic<std::size_t> tail_{0};
  alignas(64) std::array<T, N> slots_{};
};

}  // namespace tarvo
