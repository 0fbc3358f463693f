// A field of an object that decides whether the stage's frame has work to do
// for it. Reads like the plain value; a write that changes the value bumps a
// counter shared by all objects, so the stage rebuilds its list of objects
// needing per-frame work only after such a change.
#pragma once

#include <cstdint>

namespace tarvo {

class FrameFieldChanges {
 public:
  static uint64_t count() { return count_; }
  static void bump() { ++count_; }

 private:
  static inline uint64_t count_ = 0;
};

template <class T>
class FrameField {
 public:
  FrameField() = default;
  FrameField(T v) : v_(v) {}  // NOLINT: converts like the plain value
  FrameField(const FrameField&) = default;
  FrameField& operator=(const FrameField& other) { return *this = other.v_; }
  FrameField& operator=(T v) {
    if (!(v == v_)) {
      v_ = v;
      FrameFieldChanges::bump();
    }
    return *this;
  }
  operator T() const { return v_; }  // NOLINT: reads like the plain value

 private:
  T v_{};
};

}  // namespace tarvo
