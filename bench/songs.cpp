// Song files and undo snapshots. Scenes: "typical" = 45 balls, 60 lines, 10
// other objects (sources, planets, bumpers, crosses, wheels) and 5 ropes;
// "heavy" = typical plus 20 objects with 1,801-point motion paths and all 10
// sampler slots filled. Save = snapshot of the stage, keyed archive, atomic
// write; load = read, unarchive (the Session included) and apply to a stage
// stepped by hand (kits and sound are not reloaded). Counters are ratios of
// the 16.7 ms display frame measured in the same run: "frame_ratio" (goals:
// typical save or load under 1, heavy under 10, an undo snapshot taken at a
// gesture's start under 0.1). A save takes a snapshot on the main thread and
// the song writer builds the archive and writes the file on its own queue:
// "BM_SongSave" and "BM_SongAutosaveMainThread" are what the main thread pays
// (goal under 0.25 for both songs), "BM_SongWriteBackground" the writer's part.
// Load time against object count (10, 200, 2,000 and 10,000 objects, as many
// as a stage holds: mostly still lines, some still and some moving balls, a
// rope every 100 objects): "BM_SongApply" rebuilds a song already read onto a
// stage, "BM_SongLoadFile" reads, unarchives and rebuilds a file ("file_kb" its
// size); "BM_SongLoadGrowth" times 200 and 2,000 objects in the same run and
// reports load(2,000) / load(200) ("growth", goal at most 12) and the
// 2,000-object load in frames. "BM_SongOpen" times what opening a song from
// the home page costs the main thread: a new playing stage, the file read,
// unarchived and rebuilt on it with the song's kits loaded into the sound
// engine, and the first physics step (goal under 2 frames for 2,000 objects).
// Pictures are held as the app holds them: the objects' in a shared cache,
// the kit set's background by the stage shell, which keeps the last one
// decoded (before, each open decoded it again, about 9 ms). At load 39 on 8
// cores: 200 objects 0.96 frame (median wall), 2,000 objects 2.4-2.9 frames
// of CPU time (4.3 wall); not measured on a quiet machine. At load 11-13,
// with the object records read through a sorted index, archived dictionaries
// filled in key order and each object's dictionary freed once it is built:
// 2,000 objects 1.4-2.9 frames from one run to the next as the load swung
// (1.47-1.59 in the quieter runs, where the code before took 1.6-1.9); at
// load 6, runs taken in turn: 1.42-1.82 frames (median 1.53), the code before
// 1.73-2.42 (median 1.86). By the profile the open does 13 % less work than
// before. Where it goes now:
// reading and unarchiving the file 41 %, building the objects 37 %, loading
// the kits' 24 samples 16 %.
// The limit of 10,000 objects was set from these loads, measured with the
// limit lifted in the sanitized debug tree on a busy machine (CPU time):
// rebuilt 2,000 / 10,000 / 20,000 / 50,000 objects 0.39 / 1.64 / 2.55 / 7.5 s,
// read from a file 2,000 / 20,000 objects 0.48 / 6.4 s (0.85 / 7.3 MB). Loads
// grow in proportion; 10,000 objects take five times the 2,000-object load
// (under 10 frames where that one meets its goal of 2) and their file lies far
// below the 64 MiB a song file may have.
// "BM_SongsVisitedRetained" runs the whole app headless (as main builds it,
// on an offline sound device that this thread pulls as the device would, at
// screen scale 1 and 2) on a first launch: it opens each of the 20 demo songs
// from its home tile (scrolled into the row first, as the row keeps tiles only
// near view), lets it play for three seconds and goes home, then reports the
// heap in use afterwards less the heap in use before the first song
// ("retained_mb") and the growth the system sees ("resident_retained_mb":
// beside the heap it counts the freed memory the allocator keeps for reuse,
// see MemoryPolicy, and the delay effects' rings, zeroed when a song switches
// them on, 4.2 MB each). Goal: at most 20 for both, at scale 1 (scale 2 runs
// second, in the same process). Going home lets the song's kit samples go
// (7.5 MB in the engine's 24 slots) and, once the page has switched, gives
// the freed memory back to the system; before that, 20 visits kept 9.9 MB of
// heap and 51.6 MB resident (22.7 MB after a malloc_trim). What stays (seen
// with heaptrack attached for the visits): the two stage backgrounds of the
// backgrounds' cache (6.3 MB) and the last song's Session (1 MB), less the
// tile pictures the home row let go.
// Each run keeps its files in a fresh temporary folder of its own, removed
// when it ends, so that runs side by side never meet.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../tests/TempFolder.h"
#include "app/AppSettingsKeys.h"
#include "app/home/HomeSongView.h"
#include "app/home/HomeView.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/DemoSongsInstaller.h"
#include "app/shell/UIController.h"
#include "app/shell/ViewController.h"
#include "assembly/AppAssembly.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/MemoryPolicy.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/PictureCache.h"
#include "platform/ui/ScrollView.h"
#include "stage/objects/MJoint.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/objects/MObjectBumper.h"
#include "stage/objects/MObjectCross.h"
#include "stage/objects/MObjectLine.h"
#include "stage/objects/MObjectPlanet.h"
#include "stage/objects/MObjectSource.h"
#include "stage/objects/MObjectWheel.h"
#include "stage/song/MSampler.h"
#include "stage/song/MSong.h"
#include "stage/song/MSongManager.h"
#include "stage/song/SongSnapshot.h"
#include "stage/world/MStage.h"
#include "stagetools/strips/StageToolsView.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr double kFrame = 1.0 / 60;

struct Shell : StageShellServices {
  int shapecountmax() const override { return 100000; }
  // The objects' pictures held as the app's shared picture cache holds
  // them; the kit set's background stays decoded by the shell's default.
  tarvo::ImageRef getcommonimg(const std::string& name) const override { return pictures.get(name); }
  mutable tarvo::PictureCache pictures{UIController::kCommonImgsBudget,
                                       [](const std::string& name) { return tarvo::Image::named(name); }};
};

// This run's home folder, set by main: made afresh (0700) under the temporary
// folder, removed with everything in it at the end of the run.
std::string gHome;

void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  tarvo::MemoryPolicy::keepFreedMemory();  // the heap as the app runs it
  std::filesystem::create_directories(gHome + "/Documents");
  setenv("TARVO_HOME", gHome.c_str(), 1);
  tarvo::AppPaths::resetForTests();
  tarvo::UserDefaults::resetForTests();
  static Shell shell;
  MStage::setShellServices(&shell);
  SessionManager::instance().setCurrentSession(std::make_shared<Session>("session"));
}

void fill(MStage& s, bool heavy) {
  MStage* p = &s;
  for (int i = 0; i < 45; ++i)
    s.objectsadd(
        MObjectBasic::make(p, i % 4, i % 3 == 0 ? 1 : 0, cpv(30 + (i % 15) * 65, 30 + (i / 15) * 60), 0.5f));
  for (int i = 0; i < 60; ++i) {
    const double x = 40 + (i % 9) * 110, y = 250 + (i / 9) * 70;
    s.objectsadd(MObjectLine::make(p, cpv(x, y), cpv(x + 70, y + ((i % 2) ? 15 : -15)), 1));
  }
  for (int i = 0; i < 2; ++i) s.objectsadd(MObjectSource::make(p, 1, i, cpv(100 + 300 * i, 150), 1.0f, 4));
  for (int i = 0; i < 2; ++i) {
    auto planet = MObjectPlanet::make(p, 21, 1, cpv(300 + 400 * i, 400), 2.0f);
    s.objectsadd(planet);
    s.physic_planets_add(planet);
  }
  for (int i = 0; i < 2; ++i) s.objectsadd(MObjectBumper::make(p, 23, 1, cpv(200 + 500 * i, 700), 1.0f));
  for (int i = 0; i < 2; ++i) s.objectsadd(MObjectCross::make(p, 26, 1, cpv(150 + 600 * i, 600), 1.0f));
  for (int i = 0; i < 2; ++i) s.objectsadd(MObjectWheel::make(p, 27, 1, cpv(350 + 300 * i, 600), 1.0f));
  for (int i = 0; i < 5; ++i)
    s.jointsadd(MJoint::make(p, 0, s.objects()[2 * i]->body, s.objects()[2 * i + 1]->body, cpvzero, cpvzero));
  if (!heavy) return;
  for (int i = 0; i < 20; ++i) {
    auto b = MObjectBasic::make(p, i % 4, 1, cpv(50 + i * 45, 100), 0.4f);
    for (int k = 0; k < 1801; ++k) b->autopath_points.push_back(cpv(50 + i * 45 + k * 0.25, 600 + (k % 97)));
    b->autopath_state = 2;
    s.objectsadd(b);
  }
  for (int slot = 0; slot < 10; ++slot) s.sampler().sample(slot);
}

struct Scene {
  std::unique_ptr<MStage> stage;
  std::string name;
  explicit Scene(bool heavy) {
    setUpOnce();
    stage = std::make_unique<MStage>(2);
    stage->resetvalues();
    fill(*stage, heavy);
    name = heavy ? "heavy" : "typical";
    MSongManager::instance().setCurrentsongfilename(name);
  }
};

void BM_SongSave(benchmark::State& state) {
  Scene scene(state.range(0) != 0);
  MSongManager& m = MSongManager::instance();
  size_t bytes = 0;
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bool ok = m.song_save(scene.stage.get());
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(ok);
    m.waitforwrites();
  }
  bytes = std::filesystem::file_size(MSongManager::getFilePath(scene.name));
  state.counters["frame_ratio"] = total / static_cast<double>(state.iterations()) / kFrame;
  state.counters["file_kb"] = static_cast<double>(bytes) / 1024;
}

// An autosave pass as the main thread sees it: a heavy song's file is
// written by the background writer, which is waited for outside the timing.
struct BenchShell : SongShellServices {
  MStage* stage = nullptr;
  MStage* currentstage() const override { return stage; }
};

void BM_SongAutosaveMainThread(benchmark::State& state) {
  Scene scene(state.range(0) != 0);
  MSongManager& m = MSongManager::instance();
  BenchShell shell;
  shell.stage = scene.stage.get();
  MSongManager::setShellServices(&shell);
  double total = 0;
  for (auto _ : state) {
    m.saveneeded();
    const auto t0 = Clock::now();
    m.song_autosave();
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    m.waitforwrites();
  }
  m.song_autosave_stop();
  MSongManager::setShellServices(nullptr);
  state.counters["frame_ratio"] = total / static_cast<double>(state.iterations()) / kFrame;
}

// The part of a save that reads the stage: snapshot and keyed archive, no file.
void BM_SongArchive(benchmark::State& state) {
  Scene scene(state.range(0) != 0);
  MSongManager& m = MSongManager::instance();
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto bytes = tarvo::KeyedArchiver::archivedData(*m.songforsave(*scene.stage));
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["frame_ratio"] = total / static_cast<double>(state.iterations()) / kFrame;
}

// The writer's part of a save: the keyed archive of a snapshot and the atomic write.
void BM_SongWriteBackground(benchmark::State& state) {
  Scene scene(state.range(0) != 0);
  auto snapshot = SongSnapshot::take(*scene.stage, scene.name, SessionManager::instance().currentSession());
  tarvo::AppPaths::makeFolders(MSongManager::songsfolder());
  const std::string path = MSongManager::getFilePath(scene.name);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bool ok = tarvo::AtomicFile::write(path, snapshot->archive());
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(ok);
  }
  state.counters["frame_ratio"] = total / static_cast<double>(state.iterations()) / kFrame;
}

void BM_SongLoad(benchmark::State& state) {
  Scene scene(state.range(0) != 0);
  MSongManager& m = MSongManager::instance();
  m.song_save(scene.stage.get());
  m.waitforwrites();
  auto target = std::make_unique<MStage>(2);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bool ok = m.song_load(*target, scene.name);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(ok);
  }
  state.counters["frame_ratio"] = total / static_cast<double>(state.iterations()) / kFrame;
  state.counters["objects"] = static_cast<double>(target->objects().size());
}

void BM_UndoSnapshot(benchmark::State& state) {
  Scene scene(state.range(0) != 0);
  auto session = SessionManager::instance().currentSession();
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    auto song = MSong::snapshot(*scene.stage, "", session);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(song);
  }
  state.counters["frame_ratio"] = total / static_cast<double>(state.iterations()) / kFrame;
}

// A stage of `n` objects: 80 % still lines, 10 % still balls, 10 % moving
// balls spread over the world, and a rope every 100 objects.
std::unique_ptr<MStage> bigStage(int n) {
  setUpOnce();
  auto s = std::make_unique<MStage>(2);
  s->resetvalues();
  MStage* p = s.get();
  for (int i = 0; i < n; ++i) {
    const double x = -15000 + (i % 100) * 300.0, y = -10000 + (i / 100) * 180.0;
    if (i % 10 == 0)
      s->objectsadd(MObjectBasic::make(p, i % 4, 1, cpv(x, y), 0.5f));
    else if (i % 10 == 5)
      s->objectsadd(MObjectBasic::make(p, i % 4, 0, cpv(x, y), 0.5f));
    else
      s->objectsadd(MObjectLine::make(p, cpv(x, y), cpv(x + 120, y + ((i % 2) ? 20 : -20)), 1));
  }
  for (int i = 0; i + 1 < n; i += 100)
    s->jointsadd(MJoint::make(p, 0, s->objects()[i]->body, s->objects()[i + 1]->body, cpvzero, cpvzero));
  return s;
}

std::shared_ptr<MSong> bigSong(int n) {
  auto stage = bigStage(n);
  return MSongManager::instance().songforsave(*stage);
}

double applyOnce(MStage& target, const std::shared_ptr<MSong>& song) {
  const auto t0 = Clock::now();
  MSongManager::instance().song_load(target, song, false);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_SongApply(benchmark::State& state) {
  auto song = bigSong(static_cast<int>(state.range(0)));
  auto target = std::make_unique<MStage>(2);
  double total = 0;
  for (auto _ : state) total += applyOnce(*target, song);
  state.counters["frame_ratio"] = total / static_cast<double>(state.iterations()) / kFrame;
  state.counters["objects"] = static_cast<double>(target->objects().size());
}

void BM_SongLoadFile(benchmark::State& state) {
  auto stage = bigStage(static_cast<int>(state.range(0)));
  MSongManager& m = MSongManager::instance();
  const std::string name = "big" + std::to_string(state.range(0));
  m.setCurrentsongfilename(name);
  m.song_save(stage.get());
  m.waitforwrites();
  auto target = std::make_unique<MStage>(2);
  double total = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    bool ok = m.song_load(*target, name);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(ok);
  }
  state.counters["frame_ratio"] = total / static_cast<double>(state.iterations()) / kFrame;
  state.counters["objects"] = static_cast<double>(target->objects().size());
  state.counters["file_kb"] =
      static_cast<double>(std::filesystem::file_size(MSongManager::getFilePath(name))) / 1024;
}

// The sound engine on an offline device, its samples taken from the built bundle.
void startEngineOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  tarvo::AppPaths::resetForTests();
  AudioEngine& engine = AudioEngine::instance();
  engine.setBackendFactory([] { return std::make_unique<tarvo::OfflineAudioBackend>(); });
  engine.initEngine();
}

void BM_SongOpen(benchmark::State& state) {
  auto stage = bigStage(static_cast<int>(state.range(0)));
  startEngineOnce();
  MSongManager& m = MSongManager::instance();
  const std::string name = "open" + std::to_string(state.range(0));
  m.setCurrentsongfilename(name);
  m.song_save(stage.get());
  m.waitforwrites();
  std::unique_ptr<MStage> target;
  double total = 0;
  for (auto _ : state) {
    target.reset();  // the page left behind goes before the next opens, untimed
    const auto t0 = Clock::now();
    target = std::make_unique<MStage>(0);
    bool ok = m.song_load(*target, name);
    target->physic_loop_step();
    total += std::chrono::duration<double>(Clock::now() - t0).count();
    benchmark::DoNotOptimize(ok);
  }
  state.counters["frame_ratio"] = total / static_cast<double>(state.iterations()) / kFrame;
  state.counters["objects"] = static_cast<double>(target->objects().size());
  int samples = 0;
  for (int slot = 0; slot < AudioEngine::kSampleSlots; ++slot)
    samples += AudioEngine::instance().audioData(slot)->lengthInFrames() > 0 ? 1 : 0;
  state.counters["samples_loaded"] = samples;
  if (samples == 0) state.SkipWithError("no kit sample loaded");
}

// 200 and 2,000 objects rebuilt in turn, so both see the same machine.
void BM_SongLoadGrowth(benchmark::State& state) {
  auto small = bigSong(200), big = bigSong(2000);
  auto smallstage = std::make_unique<MStage>(2), bigstage = std::make_unique<MStage>(2);
  double tsmall = 0, tbig = 0;
  for (auto _ : state) {
    tsmall += applyOnce(*smallstage, small);
    tbig += applyOnce(*bigstage, big);
  }
  state.counters["growth"] = tsmall > 0 ? tbig / tsmall : 0;
  state.counters["big_frame_ratio"] = tbig / static_cast<double>(state.iterations()) / kFrame;
}

// The heap in use: small blocks and mapped ones, over every arena.
double heapInUseMb() {
  const struct mallinfo2 m = mallinfo2();
  return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

// The process's resident memory (heap, mapped pages the allocator does not
// count, code): what the system sees.
double residentMb() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The whole app headless on a first launch, in a home of its own under the run's folder.
struct HeadlessApp {
  std::unique_ptr<AppAssembly> assembly;

  explicit HeadlessApp(double scale) {
    tarvo::MemoryPolicy::keepFreedMemory();
    const std::string home = gHome + "/visits" + std::to_string(static_cast<int>(scale));
    std::filesystem::create_directories(home);
    setenv("TARVO_HOME", home.c_str(), 1);
    setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
    tarvo::AppPaths::resetForTests();
    tarvo::UserDefaults::resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    // A user who has seen the tutorial.
    tarvo::UserDefaults::standard().setBool(AppSettingsKeys::kLaunchTutorial, true);
    AppAssembly::Options o;
    o.window = tarvo::Window::Options{{1024, 768}, scale, true, "bench"};
    o.useSensor = false;
    o.backendFactory = [] { return std::make_unique<tarvo::OfflineAudioBackend>(); };
    assembly = std::make_unique<AppAssembly>(o);
    if (!assembly->launch()) assembly.reset();
    if (assembly) play(2.0);
  }
  ~HeadlessApp() {
    assembly.reset();
    tarvo::DispatchQueue::global().waitIdle();
    tarvo::RunLoop::main().useManualClock(false);
  }

  // `seconds` of frames, each followed by its share of sound pulled from the device.
  static void play(double seconds) {
    constexpr uint32_t kFrames = 735;  // 1/60 s at 44.1 kHz
    static std::vector<float> left(kFrames), right(kFrames);
    for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
      tarvo::RunLoop::main().advance(kFrame);
      if (auto* device = AudioEngine::instance().offlineBackend()) device->pull(left.data(), right.data(), kFrames);
    }
  }

  // Scrolls the home row to the song's tile (the row keeps tiles only near
  // view) and taps it; false when the song did not open.
  bool open(const std::string& name) {
    ViewController& vc = *assembly->app().viewController();
    HomeSongView* t = vc.homeview()->showtile(name);
    if (!t) return false;
    const tarvo::Rect b = t->bounds();
    assembly->app().window()->tap(t->convertPointTo({b.midX(), b.midY()}, nullptr));
    play(0.5);
    return UIController::instance().currentstage() != nullptr;
  }
  void home() {
    assembly->stageTools()->home();
    play(1.0);
  }
  // The heap once the background work has settled.
  static double settledHeapMb() {
    tarvo::DispatchQueue::global().waitIdle();
    MSongManager::instance().waitforwrites();
    play(0.5);
    return heapInUseMb();
  }
};

void BM_SongsVisitedRetained(benchmark::State& state) {
  double retained = 0, before = 0, after = 0, residentBefore = 0, residentAfter = 0;
  for (auto _ : state) {
    HeadlessApp app(static_cast<double>(state.range(0)));
    if (!app.assembly) {
      state.SkipWithError("the app did not launch");
      return;
    }
    before = HeadlessApp::settledHeapMb();
    residentBefore = residentMb();
    for (int i = 0; i < 20; ++i) {
      if (!app.open(DemoSongsInstaller::formatimgname(i))) {
        state.SkipWithError("a demo song did not open");
        return;
      }
      HeadlessApp::play(3.0);
      app.home();
    }
    after = HeadlessApp::settledHeapMb();
    residentAfter = residentMb();
    retained = after - before;
  }
  state.counters["retained_mb"] = retained;
  state.counters["heap_before_mb"] = before;
  state.counters["heap_after_mb"] = after;
  state.counters["resident_retained_mb"] = residentAfter - residentBefore;
}

}  // namespace

// First, while the process holds nothing of the other cases.
BENCHMARK(BM_SongsVisitedRetained)->ArgName("scale")->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_SongWriteBackground)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
// Songs from a handful of objects up to a stage as full as a song can be.
void objectCounts(benchmark::internal::Benchmark* b) {
  for (int n : {10, 200, 2000, static_cast<int>(MStage::kMaxObjects)}) b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_SongApply)->Apply(objectCounts);
BENCHMARK(BM_SongLoadFile)->Apply(objectCounts);
BENCHMARK(BM_SongLoadGrowth)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SongOpen)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SongSave)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SongAutosaveMainThread)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SongArchive)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SongLoad)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UndoSnapshot)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const tarvo::testing::TempFolder folder("tarvo_bench_songs");
  if (folder.path().empty()) {
    std::perror("bench_songs: no temporary folder");
    return 1;
  }
  gHome = folder.path();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  MSongManager::instance().waitforwrites();  // nothing writes into the folder as it goes
  return 0;
}
