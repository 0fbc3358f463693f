// Speed of the offline export render: the song of the busiest bundled demo song
// (the most notes a second of them all, chorus and compressor on the effect
// slots) rendered through the wired engine into a WAVE in the temporary folder,
// its stage stepped once per 1/60 s of rendered audio so that the file holds
// the notes a live play holds. The main loop runs as the app's does, on the
// real clock, and the pass renders in batches on it: the figure is the
// render's (graph, stage steps, file writer), not a polling loop's. The song is
// opened afresh before each render, outside the timing.
// Counter "realtime" = the pass's duration / the wall time from the start of
// the render to its end; the goal is at least 50. "notes" = notes per render.
// "cpu_realtime" = the pass's duration / the CPU time all the process's threads
// spent on it: what the render would reach on an idle machine with one core
// for it.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "audioengine/EngineNotifications.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/engine/NoteLog.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/kits/MScaleManager.h"
#include "audioengine/recording/ExportRecController.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/SessionManager.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kBusiestDemo = "0008";

void resetSingletons() {
  AudioEngine::resetForTests();
  MSongManager::resetForTests();
  SessionManager::resetForTests();
  Sequencer::resetForTests();
  EffectController::resetForTests();
  LiveRecController::resetForTests();
  ExportRecController::resetForTests();
  MKitManager::resetForTests();
  MScaleManager::resetForTests();
}

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

void BM_OfflineRenderOfABusyDemoSong(benchmark::State& state) {
  const fs::path home = fs::temp_directory_path() / ("tarvo_bench_render_" + std::to_string(::getpid()));
  fs::create_directories(home);
  setenv("TARVO_HOME", home.c_str(), 1);
  setenv("XDG_CONFIG_HOME", (home / "config").c_str(), 1);
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  tarvo::AppPaths::resetForTests();
  tarvo::AppPaths::makeFolders(tarvo::AppPaths::documents());
  tarvo::UserDefaults::resetForTests();
  tarvo::NotificationCenter::defaultCenter().resetForTests();
  tarvo::RunLoop::main().resetForTests();
  resetSingletons();

  AudioEngine& engine = AudioEngine::instance();
  engine.setBackendFactory([] { return std::make_unique<tarvo::OfflineAudioBackend>(); });
  auto wiring = std::make_unique<EngineWiring>(engine, Sequencer::instance());
  wiring->attach();
  engine.initEngine();

  // The demo song opened on a stage as the home page opens it: its kits,
  // effects and Session become the engine's.
  auto stage = std::make_unique<MStage>(0);
  fs::create_directories(MSongManager::songsfolder());
  fs::copy_file(fs::path(TARVO_BUILD_RESOURCES) / kBusiestDemo, MSongManager::getFilePath(kBusiestDemo),
                fs::copy_options::overwrite_existing);

  int ends = 0;
  auto token = tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kExportEnd, [&](const tarvo::Notification&) { ++ends; });
  ExportRecController& exp = ExportRecController::instance();
  exp.freeSpace = [] { return uint64_t{1} << 40; };
  NoteLog& notes = engine.noteLog();
  double wall = 0, cpu = 0, audio = 0;
  for (auto _ : state) {
    state.PauseTiming();
    if (!MSongManager::instance().song_load(*stage, kBusiestDemo)) {
      state.SkipWithError("the demo song did not load");
      break;
    }
    stage->physic_loop_step();  // as the home page does right after loading
    notes.clear();
    notes.setEnabled(true);
    state.ResumeTiming();
    ends = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    exp.open();
    if (!exp.start(1, 0, true)) {
      state.SkipWithError("the render did not start");
      break;
    }
    while (ends == 0) tarvo::RunLoop::main().runOnce(0.1);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += processCpuSeconds() - cpuStart;
    audio += double(exp.framesTotal.load()) / 44100.0;
    notes.setEnabled(false);
    exp.finish();
    exp.close();
  }
  // The last render's loudest sample: a busy song renders sound, not silence.
  SF_INFO info{};
  if (SNDFILE* f = sf_open(exp.filePath.c_str(), SFM_READ, &info)) {
    std::vector<float> data(size_t(info.frames * info.channels));
    sf_readf_float(f, data.data(), info.frames);
    sf_close(f);
    float peak = 0;
    for (float v : data) peak = std::max(peak, std::fabs(v));
    state.counters["peak"] = peak;
    if (peak < 0.01f) state.SkipWithError("the render is silent");
    if (uint64_t(info.frames) != exp.framesTotal.load()) state.SkipWithError("the render is not whole");
  }
  state.counters["notes"] = double(notes.entries().size());
  if (notes.entries().empty()) state.SkipWithError("the stage played nothing");
  state.counters["pass_seconds"] = state.iterations() > 0 ? audio / double(state.iterations()) : 0;
  state.counters["realtime"] = wall > 0 ? audio / wall : 0;
  state.counters["cpu_realtime"] = cpu > 0 ? audio / cpu : 0;

  token = {};
  stage.reset();
  engine.stopEngine();
  wiring.reset();
  resetSingletons();
  tarvo::RunLoop::main().resetForTests();
  tarvo::NotificationCenter::defaultCenter().resetForTests();
  tarvo::UserDefaults::resetForTests();
  std::error_code ec;
  fs::remove_all(home, ec);
  tarvo::AppPaths::resetForTests();
}
BENCHMARK(BM_OfflineRenderOfABusyDemoSong)->Unit(benchmark::kMillisecond)->Iterations(benchSmokeCount(10));

}  // namespace

BENCHMARK_MAIN();
