// Loading a whole kit set: the four kits of a set (24 samples) decoded into the
// engine's sample slots through MKitManager, from the built bundle. Counter
// "frame_ratio" = time to load the set / one 60 Hz display frame (16.7 ms): at
// or below 1 the load fits in the frame it was asked in. Sets: 0 "SOFT MALLETS"
// (short mallet sounds) and 3 "INTO THE VALLEY" (three-second pads, the longest).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "../tests/TempFolder.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/kits/MKitManager.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"

namespace {

constexpr double kFrameSeconds = 1.0 / 60.0;

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  static const tarvo::testing::TempFolder home("tarvo-kitload");  // removed at exit
  setenv("TARVO_HOME", home.path().c_str(), 1);
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  tarvo::AppPaths::resetForTests();
  AudioEngine& e = AudioEngine::instance();
  e.setBackendFactory([] { return std::make_unique<tarvo::OfflineAudioBackend>(); });
  e.initEngine();
}

void applySet(MKitManager& m, int set) {
  const char* keys[4] = {"circleref", "squareref", "triangleref", "rectangleref"};
  const tarvo::Value& record = m.kitssets()[set];
  m.setSetkitindex(set);
  m.setCirclekitindex(m.getkitsrefindex(record.stringFor(keys[0])));
  m.setSquarekitindex(m.getkitsrefindex(record.stringFor(keys[1])));
  m.setTrianglekitindex(m.getkitsrefindex(record.stringFor(keys[2])));
  m.setRectanglekitindex(m.getkitsrefindex(record.stringFor(keys[3])));
}

void BM_LoadKitSet(benchmark::State& state) {
  prepare();
  MKitManager& m = MKitManager::instance();
  applySet(m, static_cast<int>(state.range(0)));
  AudioEngine& e = AudioEngine::instance();
  double loadSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    m.loadcurrentkits();
    loadSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Let go of the buffers the load replaced, as the run loop would.
    state.PauseTiming();
    e.pollRenderNews();
    state.ResumeTiming();
  }
  uint64_t frames = 0;
  for (int slot = 0; slot < AudioEngine::kSampleSlots; ++slot) frames += e.audioData(slot)->lengthInFrames();
  state.counters["frame_ratio"] = loadSeconds / static_cast<double>(state.iterations()) / kFrameSeconds;
  state.counters["sample_seconds"] = static_cast<double>(frames) / 44100.0;
}

BENCHMARK(BM_LoadKitSet)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
