// Guards the tempo and its derived timing, which two threads may change: the
// main thread (a tempo set by the user) and the render thread (the inter-app
// host's tempo). A version number, odd while a change is in progress:
//   - a writer enters by moving it from even to odd and leaves by making it even
//     again; the render thread only tries (try_lock) and, when the main thread
//     is inside, keeps the previous tempo for this buffer; the main thread waits
//     by yielding, for the few arithmetic steps the render side spends inside;
//   - a reader takes the version before and after copying the values, and keeps
//     its previous copy when a change was in progress or happened meanwhile.
// No mutex, no system call on the render side.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

class TempoChangeGate {
 public:
  // Writers (BasicLockable and Lockable, for std::lock_guard and friends).
  bool try_lock() {
    uint64_t v = version_.load(std::memory_order_relaxed);
    if ((v & 1) != 0 || !version_.compare_exchange_strong(v, v + 1, std::memory_order_acquire)) return false;
    // A reader that sees any value written from here on also sees the odd version.
    std::atomic_thread_fence(std::memory_order_release);
    return true;
  }
  void lock() {
    while (!try_lock()) std::this_thread::yield();
  }
  void unlock() { version_.fetch_add(1, std::memory_order_release); }

  // Readers: `readBegin` returns the version to hand to `readValid` after the
  // copy; the copy is whole only when readValid answers true.
  uint64_t readBegin() const { return version_.load(std::memory_order_acquire); }
  bool readValid(uint64_t begin) const {
    std::atomic_thread_fence(std::memory_order_acquire);
    return (begin & 1) == 0 && version_.load(std::memory_order_relaxed) == begin;
  }

 private:
  std::atomic<uint64_t> version_{0};
};
