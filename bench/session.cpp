// Session document coding speed: keyed-archive encoding and decoding of a full
// document (every pattern filled, a long song list), reported as a fraction of
// one 16.7 ms display frame (counter "frame_ratio"; the goal for an encode plus
// a decode is below 0.3).
//
// The last benchmark repeats the pair under the app's memory policy (freed
// memory kept for reuse), which is the figure that counts: with the C
// library's defaults every encode returns its half-megabyte buffers to the
// kernel and pays the page faults again, which on a virtual machine costs far
// more than the coding itself.
#include "audioengine/session/Session.h"
#include "platform/foundation/MemoryPolicy.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>

namespace {

constexpr double kDisplayFrameSeconds = 1.0 / 60.0;

std::shared_ptr<Session> fullSession() {
  auto s = std::make_shared<Session>("bench");
  for (int p = 0; p < kSessionPatternCount; ++p) {
    s->renamePattern(p, "pattern " + std::to_string(p));
    for (int r = 0; r < kSessionRowCount; ++r)
      for (int st = 0; st < kSessionStepCount; st += 3) s->setStepEvent(st, p, r, true, 0.8f);
  }
  for (int i = 1; i < kSessionSongLength; ++i) s->addSongPattern(i % kSessionPatternCount);
  return s;
}

template <class Fn>
void runTimed(benchmark::State& state, Fn fn) {
  double total = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    fn();
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
  state.counters["frame_ratio"] = total / static_cast<double>(state.iterations()) / kDisplayFrameSeconds;
}

void BM_SessionEncode(benchmark::State& state) {
  auto s = fullSession();
  runTimed(state, [&] { benchmark::DoNotOptimize(s->archivedData()); });
}

void BM_SessionDecode(benchmark::State& state) {
  const auto data = fullSession()->archivedData();
  runTimed(state, [&] { benchmark::DoNotOptimize(Session::unarchive(data)); });
}

void BM_SessionEncodeDecodePair(benchmark::State& state) {
  auto s = fullSession();
  runTimed(state, [&] { benchmark::DoNotOptimize(Session::unarchive(s->archivedData())); });
}

void BM_SessionEncodeDecodePairKeptHeap(benchmark::State& state) {
  tarvo::MemoryPolicy::keepFreedMemory();  // as the app runs
  BM_SessionEncodeDecodePair(state);
}

// Registration order is run order: the heap setting of the last one stays in force.
BENCHMARK(BM_SessionEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionDecode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionEncodeDecodePair)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SessionEncodeDecodePairKeptHeap)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
