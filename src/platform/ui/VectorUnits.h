// Which vector loops the pixel code runs: SSE2, which every x86-64 processor
// has, or AVX2 where the processor has it. Each width's loops give the same
// pixels; tests and benchmarks may hold the drawing to the narrower loops to
// compare them.
#pragma once

// Marks a function whose loops run AVX2: called only when width() says so.
#define TARVO_AVX2 __attribute__((target("avx2")))

namespace tarvo {

class VectorUnits {
 public:
  enum class Width { Sse2, Avx2 };

  // Whether the processor runs the loops of this width.
  static bool has(Width width);
  // The width the loops run at: the widest the processor has, within any limit.
  static Width width();
  // Holds the loops to at most `width` while it lives (the processor's
  // widest when that is narrower). Main thread, between frames.
  class Limit {
   public:
    explicit Limit(Width width);
    ~Limit();
    Limit(const Limit&) = delete;
    Limit& operator=(const Limit&) = delete;

   private:
    Width before_;
  };
};

}  // namespace tarvo
