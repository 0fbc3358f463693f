// Cost of the effects on the render thread.
//  - BM_Effect/<index>: one 512-frame stereo buffer through effect <index> (both
//    objects of a mono effect), at the top corner of both parameters; the
//    counter "ratio" is the processing time over the buffer's duration
//    (512 / 44,100 s). Goal: under 0.01 each.
//  - BM_TwoHeaviest: the two plate/room reverbs playing in the two slots
//    through the render entry; goal: "ratio" under 0.02.
//  - BM_VersusDebianStk/<kind>: our JCRev, Chorus and PitShift against Debian
//    STK's same-named classes on the same stereo input in the same run, each
//    side with one instance per channel, as the app runs a mono effect; the
//    counter "ratio" is our time over theirs. Goal: at most 1.0.
#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <chrono>
#include <memory>
#include <vector>

#include "audioengine/effects/DenormalFlush.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/effects/EffectSlotSource.h"

namespace {
constexpr uint32_t kFrames = 512;
constexpr double kBufferSeconds = kFrames / 44100.0;

void fillNoise(std::vector<float>& v, uint32_t& state) {
  for (float& x : v) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    x = (static_cast<float>(state) / 4294967296.0f - 0.5f);
  }
}

void setRatioOfBuffer(benchmark::State& state) {
  state.counters["ratio"] = benchmark::Counter(static_cast<double>(state.iterations()) * kBufferSeconds,
                                               benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// An effect as a slot runs it: a stereo one whole, a mono one as one
// instance per channel.
struct EffectPair {
  std::unique_ptr<CFX> first, second;
  explicit EffectPair(int index)
      : first(EffectController::getCFilterForEffect(index, 0)),
        second(EffectController::getCFilterForEffect(index, 0)) {}
  void process(float* l, float* r) {
    if (first->isStereo) {
      first->processStereo(l, r, kFrames);
    } else {
      first->processMono(l, kFrames);
      second->processMono(r, kFrames);
    }
  }
};

void BM_Effect(benchmark::State& state) {
  const int index = static_cast<int>(state.range(0));
  DenormalFlush flush;
  EffectPair pair(index);
  for (CFX* fx : {pair.first.get(), pair.second.get()}) {
    fx->setParam1(1.0f);
    fx->setParam2(1.0f);
    fx->onSwitchedOn();
  }
  uint32_t seed = 99;
  std::vector<float> inL(kFrames), inR(kFrames), l(kFrames), r(kFrames);
  fillNoise(inL, seed);
  fillNoise(inR, seed);
  for (auto _ : state) {
    l = inL;
    r = inR;
    pair.process(l.data(), r.data());
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
  }
  state.SetLabel(pair.first->effectName);
  setRatioOfBuffer(state);
}
BENCHMARK(BM_Effect)->DenseRange(0, EffectController::kEffectCount - 1);

// Both slots on, full parameters, for the render-entry benchmark.
struct BenchSlots : EffectSlotSource {
  int64_t filters[2] = {11, 7};
  bool hasSession() const override { return true; }
  bool hasEffectSlot(int) const override { return true; }
  int64_t getEffectFX(int e) const override { return filters[e]; }
  bool getEffectOn(int) const override { return true; }
  float getEffectParamX(int) const override { return 1.0f; }
  float getEffectParamY(int) const override { return 1.0f; }
  float getEffectDryWet(int) const override { return 1.0f; }
  bool getEffectIsLoading(int) const override { return false; }
  bool effectIsMASTER(int) const override { return false; }
  bool effectIsAUX(int) const override { return true; }
  void setEffectWithFilter(int, int64_t) override {}
  void setEffectOn(int, bool) override {}
  void setEffectParamX(int, float) override {}
  void setEffectParamY(int, float) override {}
  void setEffectDryWet(int, float) override {}
  void setEffectIsLoading(int, bool) override {}
  void setEffectHold(int, bool) override {}
  void setEffectPulse(int, bool) override {}
  void setEffectPulsePeriod(int, int64_t) override {}
  void setEffectTouched(int, bool) override {}
  void setEffectToPOST(int) override {}
  void setEffectToPRE(int) override {}
  void setEffectToMASTER(int) override {}
  void setEffectToAUX(int) override {}
};

void BM_TwoHeaviest(benchmark::State& state) {
  BenchSlots slots;
  EffectController controller;
  controller.setSlotSource(&slots);
  controller.updateWithSession();
  uint32_t seed = 7;
  std::vector<float> in(kFrames), l(kFrames), r(kFrames), l2(kFrames), r2(kFrames);
  fillNoise(in, seed);
  for (auto _ : state) {
    l = r = l2 = r2 = in;
    controller.CFilterRender.load()(controller, l.data(), r.data(), 0, kFrames);
    controller.CFilterRender.load()(controller, l2.data(), r2.data(), 1, kFrames);
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(l2.data());
  }
  state.SetLabel("TALReverb + JCRev");
  setRatioOfBuffer(state);
}
BENCHMARK(BM_TwoHeaviest);

#ifdef TARVO_STKREF_MODULE
struct StkReferenceModule {
  void* handle = nullptr;
  void* (*create)(int) = nullptr;
  void (*process)(void*, float*, int) = nullptr;
  void (*destroy)(void*) = nullptr;

  StkReferenceModule() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return;  // the sanitizer runtimes refuse a private symbol scope
#else
    // RTLD_DEEPBIND: the module and Debian's library resolve their stk::
    // symbols among themselves, never against ours.
    handle = dlopen(TARVO_STKREF_MODULE, RTLD_NOW | RTLD_LOCAL | RTLD_DEEPBIND);
    if (!handle) return;
    create = reinterpret_cast<void* (*)(int)>(dlsym(handle, "stkref_create"));
    process = reinterpret_cast<void (*)(void*, float*, int)>(dlsym(handle, "stkref_process"));
    destroy = reinterpret_cast<void (*)(void*)>(dlsym(handle, "stkref_destroy"));
#endif
  }
  bool ok() const {
    return create && process && destroy;
  }
};

StkReferenceModule& stkReference() {
  static StkReferenceModule module;
  return module;
}

void BM_VersusDebianStk(benchmark::State& state) {
  StkReferenceModule& ref = stkReference();
  if (!ref.ok()) {
    state.SkipWithError("Debian STK reference module not available");
    return;
  }
  const int kind = static_cast<int>(state.range(0));
  static constexpr int kOurIndex[3] = {7, 2, 1};  // JCRev, Chorus, PitShift
  static constexpr const char* kNames[3] = {"JCRev", "Chorus", "PitShift"};
  DenormalFlush flush;
  EffectPair ours(kOurIndex[kind]);
  if (ours.first->isStereo) {
    state.SkipWithError("the reference has one instance per channel; ours is stereo");
    return;
  }
  void* theirs[2] = {ref.create(kind), ref.create(kind)};
  uint32_t seed = 3;
  std::vector<float> inL(kFrames), inR(kFrames), l(kFrames), r(kFrames), l2(kFrames), r2(kFrames);
  fillNoise(inL, seed);
  fillNoise(inR, seed);
  using Clock = std::chrono::steady_clock;
  Clock::duration ourTime{}, theirTime{};
  for (auto _ : state) {
    l = l2 = inL;
    r = r2 = inR;
    const auto t0 = Clock::now();
    ours.process(l.data(), r.data());
    const auto t1 = Clock::now();
    ref.process(theirs[0], l2.data(), kFrames);
    ref.process(theirs[1], r2.data(), kFrames);
    const auto t2 = Clock::now();
    ourTime += t1 - t0;
    theirTime += t2 - t1;
    benchmark::DoNotOptimize(l.data());
    benchmark::DoNotOptimize(r.data());
    benchmark::DoNotOptimize(l2.data());
    benchmark::DoNotOptimize(r2.data());
  }
  for (void* t : theirs) ref.destroy(t);
  state.SetLabel(kNames[kind]);
  state.counters["ratio"] =
      std::chrono::duration<double>(ourTime).count() / std::chrono::duration<double>(theirTime).count();
}
BENCHMARK(BM_VersusDebianStk)->DenseRange(0, 2);
#endif

}  // namespace

BENCHMARK_MAIN();
