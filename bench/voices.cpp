// Render cost of the engine's voices: 30 (and 15, light-render) playing voices
// sending to both effect slots, rendered through the offline back end in
// 256-frame buffers. Counter "ratio" = time to render a buffer / the buffer's
// duration (256 / 44,100 s = 5.8 ms); the goal is below 0.01.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "audioengine/engine/AudioEngine.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr uint32_t kBuffer = 256;
constexpr double kBufferSeconds = kBuffer / 44100.0;

struct Shell : AppShellServices {
  bool light = false;
  bool lightrender() const override { return light; }
};

// A document must be set for the engine to run; the benchmark never reads it.
struct Collaborators : EngineCollaborators {};

fs::path makeBundle() {
  fs::path dir = fs::temp_directory_path() / ("tarvo_bench_voices_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 1;
  info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16;
  std::vector<float> tone(44100 * 10);
  for (size_t i = 0; i < tone.size(); ++i) tone[i] = 0.3f * std::sin(static_cast<float>(i) * 0.05f);
  SNDFILE* f = sf_open((dir / "tone_1.caf").c_str(), SFM_WRITE, &info);
  sf_writef_float(f, tone.data(), static_cast<sf_count_t>(tone.size()));
  sf_close(f);
  return dir;
}

void BM_Voices(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  const fs::path bundle = makeBundle();
  setenv("TARVO_RESOURCES", bundle.c_str(), 1);
  setenv("TARVO_HOME", bundle.c_str(), 1);
  tarvo::AppPaths::resetForTests();

  Shell shell;
  shell.light = voices == 15;
  Collaborators collaborators;
  AudioEngine::resetForTests();
  AudioEngine& e = AudioEngine::instance();
  e.setBackendFactory([] { return std::make_unique<tarvo::OfflineAudioBackend>(); });
  e.setAppShellServices(&shell);
  e.setCollaborators(&collaborators);
  e.initEngine();
  auto holder = std::make_shared<int>(0);
  e.setCurrentSession(std::shared_ptr<Session>(holder, reinterpret_cast<Session*>(holder.get())));
  e.updateWithSession();
  for (int s = 0; s < 24; ++s) e.loadAudioData(s, "tone_1", {});
  auto trigger = [&] {
    // Mixed pitches and lengths so both the plain and the resampling paths run.
    for (int v = 0; v < voices; ++v)
      e.playSound(v % 24, 0.6f, v % 3 == 0 ? 1.0f : 0.75f + 0.03f * v, v % 4 == 0 ? 0.8f : 1.0f, 0.3f + 0.01f * v,
                  true, true);
  };
  trigger();
  tarvo::OfflineAudioBackend* backend = e.offlineBackend();
  std::vector<float> l(kBuffer), r(kBuffer);
  int64_t n = 0;
  double rendering = 0;  // seconds spent inside the render call
  for (auto _ : state) {
    if (++n % 1000 == 0) trigger();  // notes last over 10 s: re-trigger well before any ends
    const auto t0 = std::chrono::steady_clock::now();
    backend->pull(l.data(), r.data(), kBuffer);
    rendering += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    benchmark::DoNotOptimize(l.data());
    benchmark::ClobberMemory();
  }
  state.counters["ratio"] = rendering / (static_cast<double>(state.iterations()) * kBufferSeconds);
  AudioEngine::resetForTests();
  fs::remove_all(bundle);
}

}  // namespace

BENCHMARK(BM_Voices)->Arg(30)->Arg(15)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
