// Reference implementations for bench_effects: Debian's STK JCRev, Chorus and
// PitShift behind a small C interface. Built as a module that the benchmark
// loads with its own symbol scope, because Debian's classes share namespace and
// names with our toolkit classes (stk::JCRev, stk::Delay, ...) and must not be
// linked into the same symbol space.
#include <stk/Chorus.h>
#include <stk/JCRev.h>
#include <stk/PitShift.h>

#define STKREF_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
struct Reference {
  virtual ~Reference() = default;
  virtual void process(float* buffer, int frames) = 0;
};

template <class Effect>
struct Wrapped : Reference {
  template <class... Args>
  explicit Wrapped(Args... args) : effect(args...) {}
  void process(float* buffer, int frames) override {
    for (int i = 0; i < frames; ++i) buffer[i] = static_cast<float>(effect.tick(buffer[i]));
  }
  Effect effect;
};
}  // namespace

// kind: 0 JCRev (1 s), 1 Chorus (base delay 6000), 2 PitShift.
STKREF_EXPORT void* stkref_create(int kind) {
  stk::Stk::setSampleRate(44100.0);
  switch (kind) {
    case 0: return new Wrapped<stk::JCRev>(1.0);
    case 1: return new Wrapped<stk::Chorus>(6000.0);
    case 2: return new Wrapped<stk::PitShift>();
    default: return nullptr;
  }
}

STKREF_EXPORT void stkref_process(void* ref, float* buffer, int frames) {
  static_cast<Reference*>(ref)->process(buffer, frames);
}

STKREF_EXPORT void stkref_destroy(void* ref) {
  delete static_cast<Reference*>(ref);
}
