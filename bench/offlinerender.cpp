// Speed of the offline export render: the song of the busiest bundled demo song
// (the most notes a second of them all, chorus and compressor on the effect
// slots) rendered through the wired engine, the worker pulling the offline back end
// while the main thread serves the recorder's requests, into a WAVE in the
// temporary folder. The song's sounds come from its stage's contacts, which
// the render outruns; so the notes its stage plays in the first seconds are
// noted first and played again during each render at their place in the
// rendered time, with the song's kits and effects.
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

#include "audioengine/EngineNotifications.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/engine/SoundInstanceStruct.h"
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

// One note the demo song's stage played, at its time in the song.
struct Note {
  double time;
  int32_t slot;
  float volume, pitch, length, pan;
  bool effect0, effect1;
};

// Plays the opened song on its stage for `seconds` (physics stepped once per
// 1/60 s, audio pulled in between) and notes every note the engine was asked to play.
std::vector<Note> scoreOf(MStage& stage, double seconds) {
  constexpr int kFps = 60, kPerFrame = 44100 / kFps;
  AudioEngine& engine = AudioEngine::instance();
  tarvo::OfflineAudioBackend& out = *engine.offlineBackend();
  std::vector<float> l(kPerFrame), r(kPerFrame);
  std::vector<Note> notes;
  stage.physic_loop_step();
  stage.play();
  int last = engine.currentSoundIndex() % engine.maxTracks();
  for (int f = 0; f < int(seconds * kFps); ++f) {
    out.pull(l.data(), r.data(), kPerFrame);
    tarvo::RunLoop::main().advance(1.0 / kFps);
    stage.physic_loop_step();
    const int now = engine.currentSoundIndex() % engine.maxTracks();
    for (int v = last; v != now; v = (v + 1) % engine.maxTracks()) {
      const SoundInstanceStruct& s = engine.soundInstance((v + 1) % engine.maxTracks());
      notes.push_back({f / double(kFps), s.audioDataIndex.load(), s.volume.load(), s.pitch.load(),
                       s.length.load(), s.pan.load(), s.effect[0].load(), s.effect[1].load()});
    }
    last = now;
  }
  stage.pause();
  return notes;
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
  tarvo::RunLoop::main().useManualClock(true);
  resetSingletons();

  AudioEngine& engine = AudioEngine::instance();
  engine.setBackendFactory([] { return std::make_unique<tarvo::OfflineAudioBackend>(); });
  auto wiring = std::make_unique<EngineWiring>(engine, Sequencer::instance());
  wiring->attach();
  engine.initEngine();

  // The demo song opened on a stage as the home page opens it: its kits,
  // effects and Session become the engine's.
  auto stage = std::make_unique<MStage>(0);
  stage->setClock([] { return tarvo::RunLoop::main().now(); });
  fs::create_directories(MSongManager::songsfolder());
  fs::copy_file(fs::path(TARVO_BUILD_RESOURCES) / kBusiestDemo, MSongManager::getFilePath(kBusiestDemo),
                fs::copy_options::overwrite_existing);
  if (!MSongManager::instance().song_load(*stage, kBusiestDemo)) {
    state.SkipWithError("the demo song did not load");
    return;
  }

  const std::vector<Note> score = scoreOf(*stage, 12.0);  // longer than the pass

  int ends = 0;
  auto token = tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kExportEnd, [&](const tarvo::Notification&) { ++ends; });
  ExportRecController& exp = ExportRecController::instance();
  exp.freeSpace = [] { return uint64_t{1} << 40; };
  double wall = 0, cpu = 0, audio = 0;
  for (auto _ : state) {
    ends = 0;
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = processCpuSeconds();
    exp.open();
    if (!exp.start(1, 0, true)) {
      state.SkipWithError("the render did not start");
      break;
    }
    tarvo::RunLoop::main().advance(0.02);  // the recording begins 10 ms after the start
    // The main loop of the app, reduced to what the render needs of it, and
    // the song's notes at their place in the rendered time.
    size_t next = 0;
    while (ends == 0) {
      wiring->exportChannel().drainEvents();
      tarvo::RunLoop::main().advance(0);
      const double rendered = double(exp.framesDone.load()) / 44100.0;
      for (; next < score.size() && score[next].time <= rendered; ++next) {
        const Note& n = score[next];
        engine.playSound(n.slot, n.volume, n.pitch, n.length, n.pan, n.effect0, n.effect1);
      }
      usleep(200);
    }
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += processCpuSeconds() - cpuStart;
    audio += double(exp.framesTotal.load()) / 44100.0;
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
  state.counters["notes"] = double(std::count_if(score.begin(), score.end(), [&](const Note& n) {
    return n.time < double(exp.framesTotal.load()) / 44100.0;
  }));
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
BENCHMARK(BM_OfflineRenderOfABusyDemoSong)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
