// Cost of queueing a step's six notes for the MIDI output on the render
// thread, per 256-frame buffer, as a ratio of the buffer's duration (5.8 ms).
// Counter "ratio" = time of six ring pushes / the buffer's duration (the aim
// is below 0.001). The output thread's side, draining the ring, runs outside
// the timed span, as it does on its own thread.
#include <benchmark/benchmark.h>

#include <chrono>

#include "audioengine/midi/MidiStepNotes.h"

namespace {

constexpr uint32_t kFrames = 256;
constexpr double kBufferSeconds = kFrames / 44100.0;

void BM_QueueStepNotes(benchmark::State& state) {
  MidiStepNotes notes;
  uint64_t hostTime = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int track = 0; track < 6; ++track) notes.pushRT(track, hostTime, 120.0f);
    const auto t1 = std::chrono::steady_clock::now();
    seconds += std::chrono::duration<double>(t1 - t0).count();
    hostTime += 5804988;
    notes.drain([](const MidiStepNote& n) { benchmark::DoNotOptimize(n.track); });
  }
  state.counters["ratio"] = seconds / (static_cast<double>(state.iterations()) * kBufferSeconds);
  state.counters["dropped"] = static_cast<double>(notes.dropped());
}

}  // namespace

BENCHMARK(BM_QueueStepNotes)->Unit(benchmark::kNanosecond);
BENCHMARK_MAIN();
