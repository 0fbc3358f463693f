// DenormalFlush: scoped flush-to-zero / denormals-are-zero for the render
// thread. Recursive filters (reverb combs, formant poles) decay into subnormal
// numbers, which are very slow on x86; with FTZ/DAZ they become exact zeros.
// Restores the previous mode when it goes out of scope.
#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

class DenormalFlush {
 public:
  DenormalFlush() {
#if defined(__SSE__) || defined(__x86_64__)
    saved_ = _mm_getcsr();
    _mm_setcsr(saved_ | 0x8040u);  // FTZ (bit 15) | DAZ (bit 6)
#endif
  }
  ~DenormalFlush() {
#if defined(__SSE__) || defined(__x86_64__)
    _mm_setcsr(saved_);
#endif
  }
  DenormalFlush(const DenormalFlush&) = delete;
  DenormalFlush& operator=(const DenormalFlush&) = delete;

 private:
  unsigned int saved_ = 0;
};
