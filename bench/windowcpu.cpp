// What the app costs the machine while it shows a scene in its real SDL
// window: main-thread CPU seconds per wall second over 10 s (the ratio), with
// the whole process beside it (the sound engine's thread included), on four
// scenes: the home page with its drifting background stage, a demo song's
// stage page paused (nothing moving), the same song playing, and a stage with
// 200 turning pictures. Goals: paused <= 0.05, home <= 0.15, playing <= 0.35,
// 200 pictures <= 0.5. Without a display the benchmark starts Xvfb itself.
// The X server's own share is not counted.
//
// frames_stepped_per_s counts the run loop's frames, shown or not.
//
// A paused stage page steps no frame at all: the autosave timers (session,
// record store, MIDI settings and map, song) are background timers, which
// wake the loop for their writes but ask for no frame, so the stage's layer
// tree (about 3,700 layer changes to build for the first demo song) is not
// rebuilt for nothing every 2 s. What is left is the loop looking at the sound
// engine's news 60 times a second. The window's event pump rounds its waits
// up to whole milliseconds (it woke up to 1 ms early and spun until the frame
// was due), and layout skips the branches where no view waits for it.
//
// Release build, Xvfb, load average 1.7-5.5 (uptime), three runs each,
// main thread best / median (whole process median):
//   scene            before                    after
//   home page        0.139 / 0.139 (0.67)      0.107 / 0.109 (0.64)
//   paused stage     0.007 / 0.009 (0.018)     0.005 / 0.008 (0.016)
//   playing demo     0.349 / 0.394 (0.95)      0.357 / 0.382 (0.93)
//   200 pictures     0.159 / 0.173 (0.72)      0.136 / 0.161 (0.74)
// Before, the paused page stepped about two frames a second (the autosave
// wakes) and measured 0.017-0.09 at load 25-35; it now steps none. The home
// page's main thread goes, by perf, a fifth to software GL (the whole window
// copied to the screen each frame), a fifth to the kernel (X and GL calls),
// most of the rest to compositing the drifting pictures.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/home/HomeSongView.h"
#include "app/home/HomeView.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/UIController.h"
#include "assembly/AppAssembly.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ScrollView.h"
#include "stage/objects/MObjectPlanet.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"

namespace {

pid_t g_xvfb = 0;

void startXvfbWithoutDisplay() {
  if (std::getenv("DISPLAY")) return;
  const std::string display = ":" + std::to_string(90 + getpid() % 9);
  g_xvfb = fork();
  if (g_xvfb == 0) {
    execlp("Xvfb", "Xvfb", display.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp", nullptr);
    _exit(127);
  }
  const std::string socket = "/tmp/.X11-unix/X" + display.substr(1);
  for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i) usleep(50000);
  setenv("DISPLAY", display.c_str(), 1);
}

double seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// The app as main() builds it, in a window on the display.
struct App {
  std::unique_ptr<AppAssembly> assembly;
  AppDelegate* app = nullptr;

  App() {
    AppAssembly::Options options;
    options.window = tarvo::Window::Options{{1024, 768}, 0, false, "Tarvo"};
    options.useSensor = false;
    assembly = std::make_unique<AppAssembly>(options);
    assembly->launch();
    app = &assembly->app();
    run(2.0);
  }

  static void run(double wall) {
    auto& loop = tarvo::RunLoop::main();
    const double end = seconds(CLOCK_MONOTONIC) + wall;
    while (seconds(CLOCK_MONOTONIC) < end) loop.runOnce(end - seconds(CLOCK_MONOTONIC));
  }

  // Taps the first demo song's tile until its stage page shows (a tap while
  // the home page still arrives is not taken); false when it never does.
  bool openFirstDemoSong() {
    ViewController& vc = *app->viewController();
    for (int attempt = 0; attempt < 5 && !UIController::instance().currentstage(); ++attempt) {
      HomeSongView* tile = vc.homeview()->tiles().front();
      vc.homeview()->songsscrollview()->setContentOffset({tile->frame().minX() - 100, 0}, false);
      run(0.5);
      const tarvo::Rect b = tile->bounds();
      app->window()->tap(tile->convertPointTo({b.midX(), b.midY()}, nullptr));
      run(3.0);
    }
    return UIController::instance().currentstage() != nullptr;
  }
};

App* g_app = nullptr;

void measure(benchmark::State& state) {
  double main = 0, process = 0, wall = 0;
  const std::uint64_t frames0 = tarvo::RunLoop::main().frameCount();
  for (auto _ : state) {
    const double w0 = seconds(CLOCK_MONOTONIC), m0 = seconds(CLOCK_THREAD_CPUTIME_ID),
                 p0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
    App::run(10.0);
    wall = seconds(CLOCK_MONOTONIC) - w0;
    main = seconds(CLOCK_THREAD_CPUTIME_ID) - m0;
    process = seconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
  }
  state.counters["main_thread_cpu_per_s"] = main / wall;
  state.counters["process_cpu_per_s"] = process / wall;
  state.counters["frames_shown"] = double(g_app->app->window()->presentedFrames());
  state.counters["frames_stepped_per_s"] = double(tarvo::RunLoop::main().frameCount() - frames0) / wall;
}

void homePage(benchmark::State& state) {
  measure(state);
}

void pausedStage(benchmark::State& state) {
  if (!g_app->openFirstDemoSong()) {
    state.SkipWithError("the demo song did not open");
    return;
  }
  UIController::instance().currentstage()->pause();
  App::run(1.0);
  measure(state);
}

// Opens the demo song itself when run alone (else it would measure the home page).
void playingDemo(benchmark::State& state) {
  if (!UIController::instance().currentstage() && !g_app->openFirstDemoSong()) {
    state.SkipWithError("the demo song did not open");
    return;
  }
  UIController::instance().currentstage()->play();
  App::run(1.0);
  measure(state);
}

void turningPictures(benchmark::State& state) {
  if (!UIController::instance().currentstage() && !g_app->openFirstDemoSong()) {
    state.SkipWithError("the demo song did not open");
    return;
  }
  MStage* s = UIController::instance().currentstage();
  s->pause();
  for (int i = 0; i < 200; ++i)
    s->objectsadd(MObjectPlanet::make(s, 0, 0, cpv(60 + (i % 20) * 46, 80 + (i / 20) * 62), 0.4f));
  App::run(1.0);
  measure(state);
}

BENCHMARK(homePage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(pausedStage)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(playingDemo)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(turningPictures)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  startXvfbWithoutDisplay();
  const std::string home = tarvo::AppPaths::temporary() + "/windowcpu";
  std::filesystem::create_directories(home);
  setenv("TARVO_HOME", home.c_str(), 1);
  if (!std::getenv("TARVO_RESOURCES")) setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  tarvo::AppPaths::resetForTests();
  benchmark::Initialize(&argc, argv);
  {
    App app;
    g_app = &app;
    benchmark::RunSpecifiedBenchmarks();
    g_app = nullptr;
    app.app->applicationWillTerminate();
  }
  if (g_xvfb > 0) {
    kill(g_xvfb, SIGTERM);
    waitpid(g_xvfb, nullptr, 0);
  }
  return 0;
}
