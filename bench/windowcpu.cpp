// What the app costs the machine while it shows a scene in its real SDL
// window: CPU seconds per wall second of the whole process first (every
// thread: main, sound engine, workers), the main thread's beside it, over
// 20 s per run, three runs per scene (medians reported), on these scenes:
// the home page with its drifting background stage at 1024 x 768 and
// 2560 x 1600, each alone and both in alternate slices of one run (their
// ratio, which the machine's drift between runs moves less); the first demo
// song playing at 2560 x 1600; the song the home page shows at launch as a
// user leaves it with a planet (opened from its tile, out of full screen,
// paused with its button, a planet placed from the palette's second page,
// nothing selected: the planet's ring turns), at both sizes; that stage
// with 200 turning pictures more at 1024 x 768. Goals (whole
// process, software GL under Xvfb): home <= 0.15 at 1024 x 768 and <= 0.3 at
// 2560 x 1600, paused with a planet <= 0.05 at both, playing <= 0.6.
// Without a display the benchmark starts Xvfb itself (2560 x 1600), and then
// reports the X server's CPU beside the app's (not part of the goals).
//
// frames_stepped_per_s counts the run loop's frames, shown or not;
// drawn_share and offscreen_share are the pixels a frame shown drew and the
// pixels of the offscreen surfaces its opacity groups took, as shares of the
// frame's pixels (means over the frames shown); steps_per_frame the drawing
// steps that described a frame shown (mean); load_avg_1min is the machine's
// load when the run ended.
//
// A paused stage page steps no frame unless something on it moves: the
// autosave timers are background timers, which wake the loop for their
// writes but ask for no frame. The window's event pump rounds its waits up to
// whole milliseconds, and layout skips the branches where no view waits for it.
//
// Each frame puts only the rectangles it drew on the screen, through the
// window's surface (X11 shared-memory images), drawn at the window's own
// scale. It used to copy the whole frame through SDL's GL renderer, scaled:
// under software GL that cost the window's size per frame (whole process,
// before: home 0.49-0.59 at 1024 x 768, 2.25 at 2560 x 1600; paused with a
// planet 1.63 and playing 1.71 at 2560 x 1600). After, release build, Xvfb,
// load average 26-28, medians of three (whole process, frames shown per s):
//   home 1024 x 768          0.135 (54)
//   home 2560 x 1600         0.183 (48)
//   paused, planet, 2560     0.100 (36)
//   paused, planet, 1024     0.053 (14)
//   playing 2560             0.247 (24; run alone, load 15)
// At that load the loop shows fewer than 60 frames a second, so these
// flatter: per frame shown, 60 frames a second would cost about 0.15, 0.23,
// 0.17 and 0.6 for home, home, paused at 2560 and playing.
//
// Opacity groups are drawn offscreen only around a partial frame's dirty
// rectangles (with the clip margin), not over the box that holds them all,
// and pictures are blitted without a padded copy: the home page's groups
// took 28 % of the frame's pixels per frame at 1024 x 768 and 24 % at
// 2560 x 1600 before, 6.2 % and 3.5 % after, while the frame draws 1.4-2 %.
// Release build, Xvfb, load 25-27, medians of three, before and after in
// one sitting (whole process; main thread):
//   home 1024 x 768     0.103; 0.068 before, 0.097; 0.064 after
//   home 2560 x 1600    0.168; 0.132 before, 0.142; 0.109 after
// (an earlier sitting: 0.106 and 0.171 before, 0.109 and 0.160 after).
// The rest is no longer the groups' clearing and blending: the damaged
// pixels (4.3 times as many at 2560 x 1600 for the same change) each take
// their layers' drawing (the overlay's scaled blend, the stage's picture,
// the groups' blends), and SDL's dummy sound driver's thread takes about
// 0.02 of the whole process here.
//
// Then the stage's JPEG background (RGB24) went through Cairo's general
// scaled path at 2560 x 1600: opaque pictures whose edges fall on whole
// pixels (or beyond the frame) are blitted now, with the pixels Cairo gives
// them within a level; the overlay's blend passes over its clear middle; and
// the silent device runs 1,024-frame buffers (with 256 its thread woke 190
// times a second and rendered 48,400 frames a second, a tenth too many; now
// 43 and 44,000). Release build, Xvfb, load 3-9, three sittings of before
// and after, medians (whole process; main thread; the other threads):
//   home 1024 x 768          0.062; 0.052; 0.011 before, 0.062; 0.057; 0.005 after
//   home 2560 x 1600         0.121; 0.106; 0.015 before, 0.108; 0.102; 0.006 after
//   paused, planet, 2560     0.048; 0.034; 0.015 before, 0.049; 0.041; 0.009 after
//   paused, planet, 1024     0.044; 0.031; 0.013 before, 0.044; 0.035; 0.009 after
// (sittings spread by up to 0.03). A paused stage draws 0.15 % of the
// frame, and its frame (the tree rebuilt, walked and drawn) takes 0.06 ms
// run back to back; in the window, woken 60 times a second, the main
// thread's 0.55 ms a frame go to that walk on cold caches, SDL's X11 update
// (an XSync round trip per frame) and the event pump.
//
// Then still layers over the damage stopped being drawn again for each
// change beneath them: an opacity group whose steps stayed the same paints
// its kept offscreen pixels (GroupPixelCache; the home page's row of tiles,
// beneath whose middle tile a planet of the drifting stage pulses: that
// tile's picture, drawn through Cairo between pixels, was the dearest layer
// of the frame), and a still picture drawn straight onto the frame
// composites its kept samples (the vignette overlay, scaled 2.08 times at
// 2560 x 1600). The draw per frame at 2560 x 1600 went from about 2.0 to
// 1.1-1.4 million cycles: the tile row's group from 0.6-0.77 to 0.19-0.23,
// the overlay from 0.33-0.35 to 0.23-0.25 (it still blends each pixel),
// the stage's group 0.6-0.8 as before. Release
// build, Xvfb, load 0-2, one run of 20 s each, before and after alternated
// four times in one sitting (whole process):
//   home 1024 x 768     0.054 0.046 0.055 0.048 before, 0.048 0.059 0.052 0.051 after
//   home 2560 x 1600    0.085 0.088 0.077 0.080 before, 0.078 0.073 0.072 0.065 after
// (medians 0.051 and 0.083 before, 0.052 and 0.073 after). What is left at
// 2560 x 1600 is what changes: the stage's group (its tree and the blend at
// 0.4) over 4.3 times the pixels of 1024 x 768.
//
// Then a still group's kept pixels are painted straight onto the frame with
// pixman's arithmetic (no offscreen surface to clear, fill and paint), kept
// samples are composited four at a time, and their blocks that no sample
// reaches (the vignette's clear middle) are passed over. Per 2560 x 1600
// frame, timed in the process, before and after in one sitting: the overlay
// 0.25 -> 0.14 million cycles, the tile row's group 0.26 -> 0.21, the draw
// 1.34-1.37 -> 1.25-1.29. Release build, Xvfb, load 0-3, medians of three,
// before and after alternated in two sittings (whole process):
//   home 1024 x 768     0.056 0.047 0.054 0.054 before, 0.044 0.050 0.059 0.049 after
//   home 2560 x 1600    0.071 0.070 0.066 0.062 before, 0.061 0.061 0.064 0.083 after
// (the same binary spread by a quarter between runs that day). The stage's
// group is most of what is left: its ground is an opaque fill inside it, so
// it is drawn offscreen wherever the stage changes. Drawing its offscreen
// surfaces within the dirty rectangles only, without the clip margin,
// halved their pixels (offscreen_share 0.040 -> 0.019) but not its time,
// and was not kept.
//
// Then at 1024 x 768, where the vignette overlay (a 1024 x 768 picture at
// 0.25) lies on whole pixels at 1:1, its blend took 9 % of the process:
// one pixel at a time through the scalar "over", reading every texel of its
// clear middle. It now blends four at a time and passes over each row's
// clear run without reading it (4 % after the first, 3.4 % after both).
// Release build, before and after run at once, each on its own Xvfb, so
// that both see the same load; medians of three (whole process):
//   home 1024 x 768     0.040 0.045 0.043 0.045 before, 0.035 0.042 0.039 0.040 after
//   home 2560 x 1600    0.053 0.061 0.071 0.056 0.069 0.054 0.050 0.061 before,
//                       0.052 0.063 0.077 0.063 0.059 0.059 0.057 0.053 after
// (medians 0.044 and 0.059 before, 0.040 and 0.059 after; the second half
// of the 2560 runs with the displays swapped). At 2560 x 1600 the overlay is
// scaled and composites its kept samples, so nothing changed there. What is
// left per changed pixel there waits on memory: the loads of the tile row's
// kept pixels, the overlay's kept samples and the balls' texels are the hot
// spots of their loops, and prefetching the rows ahead did not shorten them.
//
// Then a partial frame stopped working outside its dirty rectangles where
// the margins around them are put back anyway. The letterbox black (the
// window's root view is clear) is painted only when the underlay copy, which
// holds it, does not stand in for it; the blitter's pictures and fills
// straight on the frame keep to the dirty rectangles, since their pixels do
// not depend on the clip; and the margins are saved and put back only once
// something that may reach them is drawn (Cairo's shapes, or drawing under
// a layer's clip), which on the home page nothing is. The black paint (3 %
// of the process at 2560 x 1600) and the margins' copies (5 %) left the
// profile. Per frame, timed in the process (renderChanges), before and
// after alternated, medians of six and three runs:
//   2560 x 1600   1.53 -> 1.23 million cycles
//   1024 x 768    1.03 -> 0.84 million cycles
// Release build, before and after run at once on their own Xvfb, seven
// pairs of medians of three (whole process):
//   home 1024 x 768     0.031 0.041 0.037 0.029 0.034 0.033 0.036 before,
//                       0.034 0.033 0.031 0.030 0.033 0.032 0.036 after
//   home 2560 x 1600    0.056 0.055 0.042 0.050 0.048 0.048 0.053 before,
//                       0.050 0.048 0.044 0.044 0.044 0.049 0.053 after
// (medians 0.034 and 0.050 before, 0.033 and 0.048 after). What is left per
// changed pixel at 2560 x 1600, each at 3-4 cycles a pixel in the process
// where the same loop takes 1.4 on warm data: the balls' bilinear blend, the
// tile row's kept pixels, the stage group's blend at 0.4 (pixman), the
// underlay copied into the dirty rectangles, the overlay's kept samples.
//
// Then the stage's group, whose first drawing is an opaque ground of its
// own, is drawn straight onto the frame wherever that ground covers a dirty
// rectangle, and then painted at 0.4 over the kept underlay with pixman's
// arithmetic (the same pixels): no offscreen surface is cleared, filled and
// blended, and the underlay is not copied in first; where the underlay is of
// one colour (the page's background), that colour is laid under the group
// without reading the kept picture. offscreen_share at 2560 x 1600 went from
// 0.024 to 0.0002. Per frame, timed in the process (renderChanges), before
// and after alternated:
//   2560 x 1600   1.39 1.62 1.46 1.40 -> 1.26 1.14 1.32 1.16 million cycles
//   1024 x 768    0.81 0.82 0.87 -> 0.75 0.67 0.66 million cycles
// Release build, before and after run at once on their own Xvfb, five pairs
// of medians of three (whole process):
//   home 1024 x 768     0.036 0.039 0.041 0.044 0.041 before,
//                       0.031 0.037 0.035 0.039 0.040 after
//   home 2560 x 1600    0.063 0.054 0.055 0.052 0.059 before,
//                       0.048 0.053 0.050 0.053 0.053 after
// (medians 0.041 and 0.055 before, 0.037 and 0.053 after; the code before
// ran a tenth to a fifth slower here than in the sitting above). What is left
// per changed pixel: the balls' bilinear blend, the tile row's kept pixels
// (cold in the cache each frame), the overlay's kept samples, the ground's
// fill (the frame's first write to those rows since the X server read them)
// and the group's blend over the underlay.
//
// Then two changes to that work per changed pixel. A layer whose own drawing
// is only its picture (a ball) marks as damage the pixels its visible texels
// can reach, the box of the octagon around them, no longer its turned box: a
// round ball turned by 45 degrees reached 1.4 times its width. drawn_share
// went from 0.0203 to 0.0120 at 1024 x 768 and from 0.0185 to 0.0100 at
// 2560 x 1600 (paused with a planet: 0.0016 to 0.0009 and 0.0014 to
// 0.0007). And the group paint's masked "over" (the tile row's kept pixels,
// the stage's group over the underlay) and the overlay's kept samples run
// eight pixels a step with AVX2 where the processor has it (bench_uiframe's
// maskedOverWidths: half the time on warm data; 16 % of the main thread at
// 2560 x 1600 before, 11 % after). Release build, before and after run at
// once on their own Xvfb, medians of three (whole process), four pairs on a
// quiet machine:
//   home 1024 x 768     0.036 0.044 0.033 0.037 before, 0.037 0.034 0.034 0.040 after
//   home 2560 x 1600    0.049 0.050 0.054 0.054 before, 0.047 0.042 0.050 0.046 after
// and four beside a two-core build (load 2.3-3.5):
//   home 1024 x 768     0.041 0.046 0.047 0.046 before, 0.039 0.044 0.047 0.039 after
//   home 2560 x 1600    0.068 0.067 0.062 0.056 before, 0.059 0.062 0.057 0.049 after
// (quiet medians 0.036 and 0.051 before, 0.036 and 0.047 after: 2560 over
// 1024 from 1.42 to 1.31). Tried and not kept: prefetching the tile row's
// kept rows ahead (its loop 0.7 % of the process shorter, within the runs'
// spread) and blending the balls four pixels at a time with AVX2 (see
// bench_uiframe).
//
// Where the home page's frame stands then (another host, 2.1 GHz, AVX-512;
// counted in the process with the time-stamp counter around renderChanges,
// means over 600 frames). The damage is what changes: the merged dirty
// rectangles cover the exact union of the changed steps' reach (39,706
// against 39,688 pixels a frame at 2560 x 1600, 15,763 against 15,762 at
// 1024 x 768). A frame takes 0.28 million cycles for 9,400 changed pixels at
// 1024 x 768 and 0.42-0.45 (to 0.63 on a busy host) for 34,000 at
// 2560 x 1600: about 0.23 million a frame whatever changes, then about 5.5
// cycles per changed pixel. The balls' bilinear blend takes 63 % of those
// pixels at 2560 x 1600 (56 % at 1024 x 768), at 4.8 cycles each on warm data
// (a 100 x 100 ball drawn turned at 1.4 times its size); the ground's fill,
// the stage group's paint at 0.4, the tile row's kept pixels and the
// overlay's kept samples then take about 0.3, 0.6, 0.6 (where the tiles lie)
// and 0.9 cycles a pixel on warm data. That is about 5 cycles a changed pixel
// before any cache miss, close to the 5.5 measured. A ratio of 1.2 between the sizes gives
// the 24,600 more pixels at 2560 x 1600 a fifth of the whole process at
// 1024 x 768 (0.12-0.17 million cycles a frame there), of which the rest of
// the process (presenting them) takes about 0.035: 3.6-5.4 cycles a pixel
// for their drawing. Tried and not kept: cutting
// the dirty rectangles into bands of 16 or 32 KB of rows, so that each layer
// blends onto rows still in the first-level cache (0.42 -> 0.44 million
// cycles a frame). On that host the benchmark's own figures spread by a
// third from run to run, on a quiet host more than beside a build (the same
// binary, home 1024 x 768: 0.014 to 0.035).
//
// Then homePageSizes: both sizes in alternate slices of one run, and their
// ratio as the median of 20 rounds. Four runs (two of the code before the
// change below, two after) gave 1.23 to 1.27, where homePage's medians of
// three, the two sizes run at once on their own Xvfb, gave 1.20 to 1.34 in
// four pairs. And the
// kept samples' blocks are found by their place in a grid over the target,
// no longer in a tree ordered by position: at 2560 x 1600 the vignette's
// blocks (up to 1,000) made each lookup a chain of cache misses, 65 % of the
// blitter's own time there (its share of the process 2.1 % before, 0.9 %
// after, in perf). Before and after at once on their own Xvfb, two runs each
// (whole process, 1024 x 768 and 2560 x 1600, the ratio):
//   before   0.0334 0.0408 1.233,   0.0315 0.0426 1.269
//   after    0.0314 0.0397 1.235,   0.0318 0.0388 1.274
// (the gain, about 1 % of the process at 2560 x 1600, is within the spread).
// Where the difference between the sizes lies: the main thread's CPU time
// per frame around renderChanges and the presenter, over 4,000 frames, was
// 0.234 and 0.033 ms at 1024 x 768, 0.384 and 0.036 ms at 2560 x 1600
// (whole process 0.023 and 0.031 in that run). All of the difference is the
// drawing of the changed pixels; the rest of the frame costs the same at
// both sizes. About 0.19 ms of the drawing is the same at both sizes too (the
// tree's walk and its caches' checks), so the changed pixels take about
// 0.05 ms at 1024 x 768 and 0.2 ms at 2560 x 1600. Within 1.2 times, with
// the rest as it is, the changed pixels would have to cost a quarter less
// (against homePageSizes' figures above) to half (against that run's, whose
// rest of the frame cost less). Their loops are already near what they take
// back to back on warm data; woken once a frame, as the window wakes them,
// they take more: the balls' blend run every 16 ms costs 1.2 to 1.8 times
// what it costs run back to back.
//
// Then the paused stage with a planet became the one a user leaves (above).
// It was the first demo song in full screen with a planet the model added,
// whose frames described a third of the layers: 0.044-0.049 here where a
// user's app took 0.23. Its frames come from the planet's ring, which turns
// once every 1.5 s whether the stage plays or not. Each frame rebuilt the
// stage's layer tree (its 400 grid lines among them), and the renderer
// described all 1,300 steps of the window and compared them three or four
// times. Now the stage page keeps its layers (StageLayers), setting only what
// changed, and the grid's only after the stage moved a line; a layer's steps
// are carried over from the frame before while nothing in or above it
// changed (Layer::treeStamp), in place over the frame before's, so that the
// damage, the underlay's leading steps and a still group's kept pixels look
// only at the steps written anew (16 of 1,300 here); and the drawing passes
// over layers none of whose steps draws. Release build, before and after run
// at once on their own Xvfb, load 0-1, two pairs of medians of three (whole
// process; main thread):
//   1024 x 768     0.065 0.083; 0.056 0.069 before, 0.027 0.036; 0.018 0.022 after
//   2560 x 1600    0.068 0.081; 0.057 0.070 before, 0.030 0.033; 0.021 0.021 after
// and the app itself (build/release/tarvo, the user's steps with xdotool,
// 20 s each, before and after at once, load 5):
//   1024 x 768     0.090; 0.076 before, 0.048; 0.034 after
//   2560 x 1600    0.081; 0.068 before, 0.047; 0.033 after
// What is left is the turning ring over the page's floor. The same page with
// the planet taken away again steps no frame and costs 0.026 (main thread
// 0.012: the loop wakes 60 times a second for its poll sources; the sound
// device's thread 0.014, running the song's effects while paused). The ring
// adds 0.020: 60 frames a second of about 0.34 ms of the main thread each,
// most of it the frame's round trip to the X server and the event pump, a
// tenth the stage's layers brought up to date (every object read and its
// pictures found), the ring's bilinear blend a twentieth. (The benchmark's
// own Xvfb now takes a display no other server holds: where one was taken,
// it drew on that other server.)
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "RunLoopWait.h"
#include "app/home/HomeSongView.h"
#include "app/home/HomeView.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/UIController.h"
#include "assembly/AppAssembly.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "stage/objects/MObjectPlanet.h"
#include "stage/objects/ObjectKind.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"
#include "stagetools/palette/StageToolsShapesView.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "stagetools/strips/StageToolsView.h"
#include "stagetools/toolbars/StageToolsShapeBasicView.h"
#include "stagetools/toolbars/StageToolsShapeView.h"
#include "XvfbDisplay.h"

namespace {

pid_t g_xvfb = 0;  // our own X server, when the benchmark started one

// CPU seconds a process has used, from /proc (0 when it cannot be read).
double processCpuSeconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(text.substr(close + 2));
  std::string field;
  unsigned long long utime = 0, stime = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {  // fields 14 and 15: user and system ticks
    if (i == 14) utime = std::stoull(field);
    if (i == 15) stime = std::stoull(field);
  }
  return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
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
    run(benchSmokeSeconds(2.0));
  }

  // The pixels the frames shown drew and took offscreen, summed as shares
  // of the frame, while `counting`.
  struct Drawn {
    bool counting = false;
    double drawn = 0, offscreen = 0, steps = 0;
  };
  static Drawn& drawn() {
    static Drawn d;
    return d;
  }

  static void run(double wall) {
    auto& loop = tarvo::RunLoop::main();
    tarvo::Window* window = tarvo::Window::main();
    const double end = seconds(CLOCK_MONOTONIC) + wall;
    while (seconds(CLOCK_MONOTONIC) < end) {
      const std::uint64_t shown = window ? window->presentedFrames() : 0;
      loop.runOnce(end - seconds(CLOCK_MONOTONIC));
      if (!window || !drawn().counting || window->presentedFrames() == shown) continue;
      const auto& stats = window->lastFrameStats();
      const double size = window->size().width * window->size().height * window->scale() * window->scale();
      drawn().drawn += double(stats.pixelsDrawn) / size;
      drawn().offscreen += double(stats.pixelsOffscreen) / size;
      drawn().steps += double(stats.steps);
    }
  }

  // Taps the tile of a demo song until its stage page shows (a tap while the
  // home page still arrives is not taken); false when it never does. From
  // another song's page it goes home first, with the page's back button.
  bool openDemoSong(const std::string& file) {
    const auto onStage = [] { return UIController::instance().currentstage() != nullptr; };
    if (onStage() && MSongManager::instance().currentsongfilename() == file) return true;
    if (onStage()) {
      const tarvo::Rect b = assembly->stageTools()->backbutton()->bounds();
      app->window()->tap(assembly->stageTools()->backbutton()->convertPointTo({b.midX(), b.midY()}, nullptr));
      runLoopUntil([] { return UIController::instance().currentpage == 0; }, 3.0);
      run(1.0);
    }
    ViewController& vc = *app->viewController();
    for (int attempt = 0; attempt < 5 && !onStage(); ++attempt) {
      HomeSongView* tile = vc.homeview()->showtile(file);
      run(0.5);
      if (!tile) continue;
      const tarvo::Rect b = tile->bounds();
      app->window()->tap(tile->convertPointTo({b.midX(), b.midY()}, nullptr));
      runLoopUntil(onStage, 3.0);
    }
    return onStage() && MSongManager::instance().currentsongfilename() == file;
  }
  bool openFirstDemoSong() { return openDemoSong(app->viewController()->homeview()->songfiles().front()); }
  // The song whose tile the home page shows in the middle at launch: the last.
  bool openSongShownAtLaunch() { return openDemoSong(app->viewController()->homeview()->songfiles().back()); }
};

App* g_app = nullptr;

constexpr double kSecondsPerRun = 20;

// Sizes the window as the benchmark's arguments ask, and lets the frame follow.
void sizeWindow(benchmark::State& state) {
  g_app->app->window()->resizeWindow({double(state.range(0)), double(state.range(1))});
  App::run(benchSmokeSeconds(2.0));
}

void measure(benchmark::State& state) {
  double main = 0, process = 0, wall = 0, xserver = 0;
  const std::uint64_t frames0 = tarvo::RunLoop::main().frameCount();
  const std::uint64_t shown0 = g_app->app->window()->presentedFrames();
  App::drawn() = {true, 0, 0, 0};
  for (auto _ : state) {
    const double w0 = seconds(CLOCK_MONOTONIC), m0 = seconds(CLOCK_THREAD_CPUTIME_ID),
                 p0 = seconds(CLOCK_PROCESS_CPUTIME_ID), x0 = g_xvfb > 0 ? processCpuSeconds(g_xvfb) : 0;
    App::run(benchSmokeSeconds(kSecondsPerRun));
    wall = seconds(CLOCK_MONOTONIC) - w0;
    main = seconds(CLOCK_THREAD_CPUTIME_ID) - m0;
    process = seconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
    xserver = g_xvfb > 0 ? processCpuSeconds(g_xvfb) - x0 : 0;
  }
  double load[1] = {0};
  getloadavg(load, 1);
  // "all_threads" sorts first: the figure the goals are about.
  state.counters["all_threads_cpu_per_s"] = process / wall;
  state.counters["main_thread_cpu_per_s"] = main / wall;
  if (g_xvfb > 0) state.counters["x_server_cpu_per_s"] = xserver / wall;
  const double shown = double(g_app->app->window()->presentedFrames() - shown0);
  state.counters["frames_shown_per_s"] = shown / wall;
  state.counters["drawn_share"] = shown > 0 ? App::drawn().drawn / shown : 0;
  state.counters["offscreen_share"] = shown > 0 ? App::drawn().offscreen / shown : 0;
  state.counters["steps_per_frame"] = shown > 0 ? App::drawn().steps / shown : 0;
  App::drawn().counting = false;
  state.counters["frames_stepped_per_s"] = double(tarvo::RunLoop::main().frameCount() - frames0) / wall;
  state.counters["load_avg_1min"] = load[0];
}

void homePage(benchmark::State& state) {
  sizeWindow(state);
  measure(state);
}

// The home page at both sizes in alternate slices of one run (1024 x 768,
// 2560 x 1600, then the other way round), so that both sizes see the same
// machine: the whole process's CPU at each, and the second over the first as
// the median of the rounds' ratios, which a slice the machine slowed moves
// less than it moves a sum. The figures of homePage come from runs one after
// the other, and drift with the machine between them.
void homePageSizes(benchmark::State& state) {
  const tarvo::Size sizes[2] = {{1024, 768}, {2560, 1600}};
  const int rounds = benchSmokeCount(20);
  double cpu[2] = {0, 0}, wall[2] = {0, 0};
  std::vector<double> ratios;
  for (auto _ : state) {
    for (int r = 0; r < rounds; ++r) {
      double perSecond[2] = {0, 0};
      for (int i = 0; i < 2; ++i) {
        const int k = r % 2 ? 1 - i : i;
        g_app->app->window()->resizeWindow(sizes[k]);
        App::run(benchSmokeSeconds(1.0));  // the caches of the new size are made
        const double w0 = seconds(CLOCK_MONOTONIC), p0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
        App::run(benchSmokeSeconds(2.0));
        const double w = seconds(CLOCK_MONOTONIC) - w0, p = seconds(CLOCK_PROCESS_CPUTIME_ID) - p0;
        wall[k] += w, cpu[k] += p;
        perSecond[k] = p / w;
      }
      if (perSecond[0] > 0) ratios.push_back(perSecond[1] / perSecond[0]);
    }
  }
  std::sort(ratios.begin(), ratios.end());
  const size_t n = ratios.size();
  state.counters["all_threads_cpu_per_s_1024"] = cpu[0] / wall[0];
  state.counters["all_threads_cpu_per_s_2560"] = cpu[1] / wall[1];
  state.counters["ratio_2560_over_1024"] = n == 0 ? 0 : n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
}

// The stage of the demo song whose tile the home page shows at launch, as a
// user leaves it to look at a planet: out of full screen, paused with the
// play button, a planet placed from the palette's second page (its button
// chosen, then a tap on empty stage), and the toolbar of the object, if one
// opened, closed, so that nothing is selected (the planet's ring turns).
bool placePlanetAsAUserDoes() {
  if (!g_app->openSongShownAtLaunch()) return false;
  StageToolsView& bar = *g_app->assembly->stageTools();
  MStage* s = UIController::instance().currentstage();
  const auto press = [](const tarvo::View& v) {
    const tarvo::Rect b = v.bounds();
    g_app->app->window()->tap(v.convertPointTo({b.midX(), b.midY()}, nullptr));
    App::run(0.6);
  };
  if (UIController::instance().stagefullscreen) press(*bar.fullscreenbutton());
  if (!s->paused) press(*bar.strips().command->playpausebutton());
  const auto planetOnStage = [s] {
    return std::any_of(s->objects().begin(), s->objects().end(),
                       [](const auto& o) { return std::dynamic_pointer_cast<MObjectPlanet>(o) != nullptr; });
  };
  if (!planetOnStage()) {
    auto& palette = static_cast<StageToolsShapesView&>(*bar.strips().shapes);
    MButton* planet = palette.shapebutton(kindcode(ObjectKind::Planet));
    if (!planet) return false;
    press(*palette.morebutton());           // the second page holds the planet
    press(*planet);                         // the placing tool
    g_app->app->window()->tap({600, 450});  // empty stage: the planet lands there
    App::run(0.6);
  }
  auto& toolbar = static_cast<StageToolsShapeView&>(*bar.strips().shape);
  if (toolbar.visible()) {
    const auto* basic = dynamic_cast<StageToolsShapeBasicView*>(toolbar.panels().basic.get());
    if (basic) press(*basic->eraserbutton());  // its close button
  }
  return s->paused && planetOnStage() && !UIController::instance().stagefullscreen &&
         !s->getselectionobject();
}

void pausedStageWithAPlanet(benchmark::State& state) {
  if (!placePlanetAsAUserDoes()) {
    state.SkipWithError("the planet was not placed as a user places it");
    return;
  }
  sizeWindow(state);
  measure(state);
}

// The first demo song playing from when it opens.
void playingDemo(benchmark::State& state) {
  if (!UIController::instance().currentstage() && !g_app->openFirstDemoSong()) {
    state.SkipWithError("the demo song did not open");
    return;
  }
  UIController::instance().currentstage()->play();
  sizeWindow(state);
  measure(state);
}

void turningPictures(benchmark::State& state) {
  if (!UIController::instance().currentstage() && !g_app->openFirstDemoSong()) {
    state.SkipWithError("the demo song did not open");
    return;
  }
  MStage* s = UIController::instance().currentstage();
  s->pause();
  static bool added = false;
  for (int i = 0; i < 200 && !added; ++i)
    s->objectsadd(MObjectPlanet::make(s, 0, 0, cpv(60 + (i % 20) * 46, 80 + (i / 20) * 62), 0.4f));
  added = true;
  sizeWindow(state);
  measure(state);
}

template <int W, int H>
void atSize(benchmark::internal::Benchmark* b) {
  b->Args({W, H})->ArgNames({"w", "h"})->Iterations(1)->Repetitions(benchSmokeCount(3))->DisplayAggregatesOnly(true);
  b->Unit(benchmark::kSecond)->UseRealTime();
}

BENCHMARK(homePage)->Apply(atSize<1024, 768>);
BENCHMARK(homePage)->Apply(atSize<2560, 1600>);
BENCHMARK(homePageSizes)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(playingDemo)->Apply(atSize<2560, 1600>);
BENCHMARK(pausedStageWithAPlanet)->Apply(atSize<2560, 1600>);
BENCHMARK(pausedStageWithAPlanet)->Apply(atSize<1024, 768>);
BENCHMARK(turningPictures)->Apply(atSize<1024, 768>);

}  // namespace

int main(int argc, char** argv) {
  const XvfbDisplay display(90, "2560x1600x24");
  g_xvfb = display.server();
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
  return 0;
}

