// How fast the app shows its first frame and how much memory it takes at its
// peak, in its real window (Xvfb; started here when there is no display):
//   firstLaunch   the `tarvo` executable on a fresh home (the demo songs are
//                 installed), 20 s on the home page;
//   repeatLaunch  the same again on that home;
//   fiveSongs     the app as main() builds it, in a child process of its own,
//                 opening five demo songs one after another from the home page.
// first_frame_ms is the app's own figure ("first frame presented after N ms",
// counted from main's first line); peak_mb is VmHWM, the process's peak
// resident memory, read from /proc while it runs (the launches) or by the
// child itself before it ends; threads is the most seen at once. Goals: first
// frame <= 1000 ms on a first launch and <= 500 ms on a repeat one, peak <=
// 150 MB in every scene. Each scene runs three times; compare the medians.
// TARVO_LAUNCH_SECONDS shortens the launches' stay on the home page.
//
// Release build, Xvfb, software GL, load average 14-17 (uptime; other builds
// running), medians of three:
//   scene          first frame   peak      threads
//   firstLaunch    781 ms        187 MB    24
//   repeatLaunch   4004 ms       174 MB    23
//   fiveSongs      -             217 MB    24
// Before (same machine, load 13): the first frame after 3.0-4.2 s, peak
// 302-307 MB at home with 27 threads. Of a peak today, about 65 MB are the
// software GL's (libLLVM 55 MB, the swrast driver 8 MB) and 8 of the threads
// its rasterizer's; the picture decoding's per-thread malloc arenas (137 MB)
// are gone. The first frame waits mostly for the window's GL set-up (about
// two thirds of the time before it, by TARVO_VERBOSE's steps).
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "BenchSmoke.h"
#include "RunLoopWait.h"
#include "app/AppNotifications.h"
#include "app/home/HomeView.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/UIController.h"
#include "XvfbDisplay.h"
#include "assembly/AppAssembly.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/MemoryPolicy.h"
#include "platform/foundation/NotificationCenter.h"

namespace {

namespace fs = std::filesystem;

fs::path g_homes;

// How long fiveSongs waits for a song's stage to show, or the home page again.
constexpr double kSongOpenLimit = 30;

double launchSeconds() {
  const char* s = std::getenv("TARVO_LAUNCH_SECONDS");
  // The stay counts from the first frame, so the smoke run's moment still sees one.
  return s && std::atof(s) > 0 ? std::atof(s) : benchSmokeSeconds(20.0);
}

// A field of /proc/<pid>/status in kB (-1 when the process is gone).
long statusField(const std::string& pid, const std::string& field) {
  std::ifstream in("/proc/" + pid + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

struct Figures {
  double firstFrameMs = -1;
  double peakMb = -1;
  long threads = 0;
  int songsOpened = 0;
};

void report(benchmark::State& state, const Figures& f) {
  state.counters["first_frame_ms"] = f.firstFrameMs;
  state.counters["peak_mb"] = f.peakMb;
  state.counters["threads"] = double(f.threads);
  if (f.firstFrameMs < 0 || f.peakMb < 0) state.SkipWithError("the app showed no frame");
}

// Runs the executable on `home` until it quits by itself, reading its
// first-frame line from its output and its peak memory from /proc.
Figures launch(const fs::path& home) {
  int out[2];
  if (pipe(out) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    setenv("TARVO_HOME", home.c_str(), 1);
    const std::string seconds = std::to_string(launchSeconds());
    execl(TARVO_EXECUTABLE, "tarvo", "--quit-after", seconds.c_str(), nullptr);
    _exit(127);
  }
  close(out[1]);
  Figures f;
  const std::string id = std::to_string(pid);
  std::thread watcher([&] {
    for (long kb; (kb = statusField(id, "VmHWM")) >= 0;) {
      f.peakMb = double(kb) / 1024;
      f.threads = std::max(f.threads, statusField(id, "Threads"));
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }  // an ended process (a zombie) has no VmHWM line
  });
  std::string text;
  char buf[4096];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
  close(out[0]);
  watcher.join();
  waitpid(pid, nullptr, 0);
  const size_t at = text.find("first frame presented after ");
  if (at != std::string::npos) std::sscanf(text.c_str() + at, "first frame presented after %lf ms", &f.firstFrameMs);
  return f;
}

void firstLaunch(benchmark::State& state) {
  Figures f;
  for (auto _ : state) {
    const fs::path home = g_homes / "launch";
    fs::remove_all(home);
    f = launch(home);
  }
  report(state, f);
}

// Needs the home of a first launch: makes one when run alone.
void repeatLaunch(benchmark::State& state) {
  const fs::path home = g_homes / "launch";
  if (!fs::exists(home / "Documents")) launch(home);
  Figures f;
  for (auto _ : state) f = launch(home);
  report(state, f);
}

// The child's side of fiveSongs: the app as main() builds it opens five demo
// songs in turn, each for 3 s once its stage shows, going home between them;
// then writes its peak. The smoke run waits for each page, then only a moment.
void openFiveSongs(int report) {
  tarvo::MemoryPolicy::keepFreedMemory();
  Figures f;
  {
    AppAssembly::Options options;
    options.window = tarvo::Window::Options{{1024, 768}, 0, false, "Tarvo"};
    options.useSensor = false;
    AppAssembly app(options);
    if (app.launch()) {
      runLoopFor(benchSmokeSeconds(2.0));
      auto& nc = tarvo::NotificationCenter::defaultCenter();
      const auto onStage = [] { return UIController::instance().currentstage() != nullptr; };
      const std::vector<std::string> songs = app.app().viewController()->homeview()->songfiles();
      for (size_t i = 0; i < 5 && i < songs.size(); ++i) {
        nc.post(AppNotifications::kSongLoadUpdate, songs[i]);
        if (!runLoopUntil(onStage, kSongOpenLimit)) break;
        runLoopFor(benchSmokeSeconds(3.0));
        nc.post(AppNotifications::kMbuttonTouchupStageBack);
        if (!runLoopUntil([&] { return !onStage(); }, kSongOpenLimit)) break;
        runLoopFor(benchSmokeSeconds(2.0));
        f.songsOpened = int(i + 1);
      }
      f.peakMb = double(statusField("self", "VmHWM")) / 1024;
      f.threads = statusField("self", "Threads");
      app.app().applicationWillTerminate();
    }
  }
  [[maybe_unused]] const ssize_t n = write(report, &f, sizeof f);
}

void fiveSongs(benchmark::State& state) {
  const fs::path home = g_homes / "songs";
  if (!fs::exists(home / "Documents")) launch(home);  // the demo songs, installed as at a first launch
  Figures f;
  for (auto _ : state) {
    int fd[2];
    if (pipe(fd) != 0) break;
    const pid_t pid = fork();
    if (pid == 0) {
      close(fd[0]);
      setenv("TARVO_HOME", home.c_str(), 1);
      tarvo::AppPaths::resetForTests();
      openFiveSongs(fd[1]);
      _exit(0);
    }
    close(fd[1]);
    f = {};
    [[maybe_unused]] const ssize_t n = read(fd[0], &f, sizeof f);
    close(fd[0]);
    waitpid(pid, nullptr, 0);
  }
  state.counters["songs_opened"] = f.songsOpened;
  state.counters["peak_mb"] = f.peakMb;
  state.counters["threads"] = double(f.threads);
  if (f.songsOpened < 5 || f.peakMb < 0) state.SkipWithError("the five songs did not open");
}

BENCHMARK(firstLaunch)->Iterations(1)->Repetitions(benchSmokeCount(3))->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(repeatLaunch)->Iterations(1)->Repetitions(benchSmokeCount(3))->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(fiveSongs)->Iterations(1)->Repetitions(benchSmokeCount(3))->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const XvfbDisplay display(80);
  g_homes = fs::temp_directory_path() / ("tarvo_bench_launch_" + std::to_string(getpid()));
  fs::create_directories(g_homes);
  if (!std::getenv("TARVO_RESOURCES")) setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  fs::remove_all(g_homes);
  return 0;
}
