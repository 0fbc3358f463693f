// RelaxedAtomic: a value shared between the main thread (which sets effect
// parameters) and the render thread (which reads them), without a lock.
// Loads and stores are relaxed: each value is independent, and a buffer
// computed with a mix of old and new settings is acceptable. Copyable so it
// can live in std::vector (copies happen only at construction).
#pragma once

#include <atomic>

template <class T>
class RelaxedAtomic {
 public:
  RelaxedAtomic(T v = T{}) : value_(v) {}
  RelaxedAtomic(const RelaxedAtomic& other) : value_(other.load()) {}
  RelaxedAtomic& operator=(const RelaxedAtomic& other) {
    store(other.load());
    return *this;
  }
  RelaxedAtomic& operator=(T v) {
    store(v);
    return *this;
  }
  operator T() const { return load(); }
  T load() const { return value_.load(std::memory_order_relaxed); }
  void store(T v) { value_.store(v, std::memory_order_relaxed); }

 private:
  std::atomic<T> value_;
};
