// One 1024 x 768 frame of a busy stage: 200 moving, turning image layers over
// 400 grid-line layers, drawn by Window::render. Reported as the ratio of the
// frame time to a 60 Hz frame (16.7 ms); the goal is below 0.25 on one core.
// Also: the same objects upright at their pictures' size on whole points, the
// same scene through SDL's software renderer, and the memory of the full shape
// picture cache and of the window's underlay copy.
//
// Compositing path, chosen by these figures: Cairo image surface with
// ImageBlitter's SSE2 loops for images and rectangle fills, and the window's
// underlay cache (the background and grid kept as one copy of the frame,
// redrawn only when they change). The frame is uploaded to SDL as one
// streaming texture. SDL textures per layer through the software renderer
// (what headless runs and CI have) cost 0.8-1.8 at scale 1 and 1.9-2.6 at
// scale 2 (three runs; 0.8-1.3 and 2.2-2.3 with the grid kept as one texture),
// about four times the Cairo path, the turned copies being the cost. A GPU
// renderer could composite faster on a desktop, but windowed frames would
// then differ from the headless snapshots that tests compare, and everything
// drawn with Cairo (text, shapes, shadows) would still need a surface and an
// upload.
//
// Figures (release build, 8-core machine shared with other builds at load
// 10-17; times are the best / median of 7 interleaved runs; instructions per
// steady-state frame from callgrind):
//   before: scale 1: 0.32 / 0.42, 37.1 M instructions
//           scale 2: 0.88 / 1.09, 124.9 M
//   after:  scale 1: 0.20 / 0.27, 24.2 M instructions
//           scale 2: 0.58 / 0.73, 82.0 M
//   upright objects at their pictures' size on whole points (plain
//   copy-over): scale 1: 0.06 / 0.09, 11.1 M (71.3 M through the bilinear loop)
// Memory: the underlay copy is one frame, 3 MB at scale 1 and 12 MB at
// scale 2; the full shape picture cache (pictureCacheMemory) is 130.6 MB in
// 291 pictures at scale 1 and 98.6 MB in 171 at scale 2.
// What each change gave, in instructions per frame at scale 1 (scale 2):
//   underlay cache: 37.1 M -> 29.8 M (124.9 M -> 104.2 M); the grid alone was
//     1.8 ms of the frame at scale 1
//   four equal texels taken as they are: -> 27.2 M (92.8 M)
//   only the pixels that reach the picture's visible texels: -> 24.8 M (82.8 M)
//   per-row spans without divisions: -> 24.2 M (82.0 M)
// Tried and not kept: two destination pixels per step in the image blend loop
// (bit-identical output, no gain in time for 8% more instructions); skipping
// runs of transparent samples with a per-picture distance map (more
// instructions, 24.8 M: the runs inside a turned picture's box are short).
// Prefetching the next destination row was kept on the best times only.
//
// frameDamaged: a frame the size of its damage. 45 moving, turning pictures
// over the still grid, drawn by Window::renderChanges (only the pictures' old
// and new rectangles, about 27% of the pixels with the clip margins; the still
// grid comes from the underlay copy). Goal: at most 0.1 of a 16.7 ms frame at
// both scales. Reported as ratio_of_16.7ms (wall time), cpu_ratio_of_16.7ms
// (the thread's CPU time, which a machine shared with other work stretches
// less), ratio_to_whole_frame (against render() of the same scene) and
// share_of_pixels_drawn.
// Instructions per frame (callgrind with --toggle-collect='*timedRenderChanges*',
// the first 40 frames):
//   before: scale 1:  9.5 M, scale 2: 23.8 M (the image blend loop 16.6 M of
//           it, ImageBlitter::draw's per-row and per-clip work 3.0 M)
//   after:  scale 1:  8.3 M, scale 2: 21.0 M (blend loop 15.1 M, draw 1.8 M)
// from changes that leave every pixel as it was: the blit visits only the
// pixels whose samples reach the octagon around the picture's visible texels
// (the box alone left the corners of round pictures, turned, to be sampled
// and found transparent), skips the clip rectangles that miss the picture
// before setting up its row bounds (the frame's clip is a banded region of
// many rectangles) and rounds the row bounds without the SSE2 floor sequence,
// and the damage tracker compares with the underlay
// cache's list of the previous frame's steps instead of copying the list.
// Where a damage-sized frame at scale 2 went (perf, release build): the image
// blend loop 53%, copying the underlay and the clip margins 18%, the blit's
// per-clip-rectangle and per-row set-up 13%. Tried and not kept then:
// blending four pixels at a time with AVX2 (no gain while the loop still
// branched per pixel; tried again on the branch-free loop, with the same
// pixels: frame and frameDamaged at scale 2 the same or 2-3% slower, the
// texel fetches and their addressing being one pixel at a time either way).
// The blend loop's special cases were the cost: a shaded picture changes
// from transparent to flat to blended texels every few pixels, and the
// mispredicted branches cost more than the arithmetic they skipped. The loop
// now takes the same branch-free arithmetic for every visited pixel (which
// gives the special cases' pixels exactly) two pixels per step; a row's
// samples start from the picture's left edge whatever the clip (so a picture
// cut into strips by a damage clip gives exactly the pixels of one draw);
// partial frames copy the underlay only into the dirty rectangles (not the
// clip margins), each right before the first layer drawn over it, so that
// the layer blends onto rows still in the cache. A damage-sized frame at
// scale 2 now goes: blend loop 46%, underlay copies 18%, blit set-up 12%.
// Times (release build, eight interleaved runs of each, CPU ratio best /
// median, the machine shared with two builds at load 6):
//   before: scale 1: 0.052 / 0.053, scale 2: 0.118 / 0.123
//   after:  scale 1: 0.040 / 0.041, scale 2: 0.094 / 0.095
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "BenchSmoke.h"
#include "app/shell/UIController.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/Animator.h"
#include "platform/ui/MaskedOver.h"
#include "platform/ui/Screen.h"
#include "platform/ui/VectorUnits.h"
#include "platform/ui/Window.h"

using namespace tarvo;

namespace {

void useBundle() {
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  AppPaths::resetForTests();
}

// Kept out of line so that an instruction profile can select the timed frames
// (valgrind --tool=callgrind --toggle-collect='*timedRender*'; timedRenderChanges
// for the damage-sized frames).
[[gnu::noinline]] void timedRender(Window& window) {
  auto img = window.render();
  benchmark::DoNotOptimize(img);
}
[[gnu::noinline]] void timedRenderChanges(Window& window) {
  auto img = window.renderChanges();
  benchmark::DoNotOptimize(img);
}

// The busy stage: grid lines over a background, and `objectCount` pictures
// that move (and turn, unless upright) with `move`.
struct BusyScene {
  LayerRef stageLayer;
  std::vector<LayerRef> objects;
  bool upright = false;
  double t = 0;

  BusyScene(Window& window, int objectCount, int lineCount, bool uprightObjects) : upright(uprightObjects) {
    window.rootView().setBackgroundColor(Color::rgb(0x2B3140));
    stageLayer = Layer::create();
    stageLayer->setFrame({0, 0, 1024, 768});
    window.rootView().layer().addSublayer(stageLayer);
    for (int i = 0; i < lineCount; ++i) {  // grid: 1-point lines every 16 points (vertical, then horizontal)
      auto line = Layer::create();
      if (i < 200)
        line->setFrame({(i % 64) * 16.0, 0, 1, 768});
      else
        line->setFrame({0, ((i - 200) % 48) * 16.0, 1024, 1});
      line->setBackgroundColor(Color(1, 1, 1, 0.08));
      stageLayer->addSublayer(line);
    }
    const char* names[] = {"shapes_circle_100",    "shapes_square_100", "shapes_triangle_100",
                           "shapes_rectangle_100", "bumper_100",        "planet_100",
                           "repeater_circle_100",  "cross_100"};
    // Pictures are shared between objects, as the stage's picture cache does.
    std::vector<ImageRef> pictures;
    for (const char* n : names) pictures.push_back(Image::named(n));
    for (int i = 0; i < objectCount; ++i) {
      auto img = pictures[size_t(i) % pictures.size()];
      auto l = Layer::create();
      double side = upright ? img->size().width : 40 + (i % 5) * 6.0;
      l->setBounds({0, 0, side, side});
      l->setContents(img);
      stageLayer->addSublayer(l);
      objects.push_back(l);
    }
  }

  void move() {
    t += 1.0 / 60;
    for (size_t i = 0; i < objects.size(); ++i) {
      double a = t + double(i) * 0.37;
      Point p{512 + 420 * std::sin(a * 0.7 + double(i)), 384 + 300 * std::cos(a * 0.9 + double(i) * 1.3)};
      if (upright) {
        objects[i]->setPosition({std::round(p.x), std::round(p.y)});
      } else {
        objects[i]->setPosition(p);
        objects[i]->setTransform(AffineTransform::rotation(a));
      }
    }
  }
};

double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int envCount(const char* name, int fallback) {
  return std::getenv(name) ? std::atoi(std::getenv(name)) : fallback;
}

void frame(benchmark::State& state) {
  useBundle();
  double scale = double(state.range(0));
  // range(1) = 1: the objects move upright at their pictures' size on whole
  // points (the blit's plain-copy case at scale 1) instead of turning.
  Window window(Window::Options{{1024, 768}, scale, true, ""});
  // The scene's size can be changed to split the cost (UIFRAME_OBJECTS, UIFRAME_LINES).
  BusyScene scene(window, envCount("UIFRAME_OBJECTS", 200), envCount("UIFRAME_LINES", 400),
                  state.range(1) != 0);
  double total = 0;
  int frames = 0;
  // The first frames make the pictures' drawing copies and the underlay: the
  // figure is the steady state.
  for (int i = 0; i < 4; ++i) {
    scene.move();
    window.render();
  }
  for (auto _ : state) {
    scene.move();
    auto start = std::chrono::steady_clock::now();
    timedRender(window);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++frames;
  }
  state.counters["ratio_of_16.7ms"] = total / frames / (1.0 / 60);
  const UnderlayCache& u = window.underlayCache();
  state.counters["underlay_MB"] = double(u.memoryBytes()) / (1 << 20);
  state.counters["underlay_reused"] = double(u.reuseCount()) / frames;
  state.counters["underlay_steps"] = double(u.keptSteps());
}
BENCHMARK(frame)
    ->Args({1, 0})
    ->Args({2, 0})
    ->Args({1, 1})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A frame the size of its damage: 45 moving, turning pictures over the still
// grid, drawn by Window::renderChanges (only where the pictures were and are),
// against the same frame drawn whole in the same run.
void frameDamaged(benchmark::State& state) {
  useBundle();
  const double scale = double(state.range(0));
  Window window(Window::Options{{1024, 768}, scale, true, ""});
  BusyScene scene(window, 45, 400, false);
  for (int i = 0; i < 4; ++i) {
    scene.move();
    window.renderChanges();
  }
  double total = 0, cpu = 0, pixels = 0;
  int frames = 0;
  for (auto _ : state) {
    scene.move();
    auto start = std::chrono::steady_clock::now();
    const double cpuStart = threadCpuSeconds();
    timedRenderChanges(window);
    cpu += threadCpuSeconds() - cpuStart;
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    pixels += double(window.lastFrameStats().pixelsDrawn);
    ++frames;
  }
  // The reference: the same scene's frames drawn whole.
  double whole = 0;
  for (int i = 0; i < 20; ++i) {
    scene.move();
    auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(window.render());
    whole += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["ratio_of_16.7ms"] = total / frames / (1.0 / 60);
  // The same in the thread's CPU time, which a machine shared with other
  // work does not stretch as it does the wall time.
  state.counters["cpu_ratio_of_16.7ms"] = cpu / frames / (1.0 / 60);
  state.counters["ratio_to_whole_frame"] = (total / frames) / (whole / 20);
  state.counters["share_of_pixels_drawn"] = pixels / frames / (1024 * 768 * scale * scale);
}
BENCHMARK(frameDamaged)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// The other compositing path: the same scene through SDL's renderer, each
// picture uploaded once as a texture and drawn turned and stretched by
// SDL_RenderCopyEx, the grid as blended rectangles (or, with range(1) = 1,
// the background and grid kept as one texture, as the underlay cache keeps
// them), into a frame surface through the software renderer, as headless runs
// and CI have no GPU.
SDL_Texture* textureOf(SDL_Renderer* r, const ImageRef& img) {
  cairo_surface_t* s = img->surface();
  int w = img->pixelWidth(), h = img->pixelHeight(), stride = cairo_image_surface_get_stride(s);
  const uint8_t* src = cairo_image_surface_get_data(s);
  // SDL blends straight alpha: undo the premultiplication.
  std::vector<uint32_t> pixels(size_t(w) * size_t(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t p = reinterpret_cast<const uint32_t*>(src + size_t(y) * stride)[x], a = p >> 24;
      auto ch = [&](int sh) { return a ? std::min(255u, (((p >> sh) & 0xFF) * 255 + a / 2) / a) : 0u; };
      pixels[size_t(y) * w + x] = (a << 24) | (ch(16) << 16) | (ch(8) << 8) | ch(0);
    }
  SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, w, h);
  SDL_UpdateTexture(t, nullptr, pixels.data(), w * 4);
  SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
  return t;
}

void frameSdlSoftware(benchmark::State& state) {
  useBundle();
  const int scale = int(state.range(0));
  const bool keptGrid = state.range(1) != 0;
  Screen::setScale(scale);
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, 1024 * scale, 768 * scale, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* r = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  if (!r) {
    state.SkipWithError(SDL_GetError());
    return;
  }
  SDL_RenderSetScale(r, float(scale), float(scale));
  std::vector<SDL_FRect> lines;
  for (int i = 0; i < 400; ++i)
    lines.push_back(i < 200 ? SDL_FRect{float((i % 64) * 16), 0, 1, 768}
                            : SDL_FRect{0, float(((i - 200) % 48) * 16), 1024, 1});
  auto drawGrid = [&] {
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(r, 0x2B, 0x31, 0x40, 255);
    SDL_RenderClear(r);
    SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
    SDL_SetRenderDrawColor(r, 255, 255, 255, 20);
    SDL_RenderFillRectsF(r, lines.data(), int(lines.size()));
  };
  SDL_Texture* grid = nullptr;
  if (keptGrid) {
    drawGrid();
    SDL_RenderFlush(r);
    grid = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STATIC, surface->w, surface->h);
    SDL_UpdateTexture(grid, nullptr, surface->pixels, surface->pitch);
  }
  const char* names[] = {"shapes_circle_100",    "shapes_square_100", "shapes_triangle_100",
                         "shapes_rectangle_100", "bumper_100",        "planet_100",
                         "repeater_circle_100",  "cross_100"};
  std::vector<SDL_Texture*> textures;
  for (const char* n : names) textures.push_back(textureOf(r, Image::named(n)));
  double t = 0, total = 0;
  int frames = 0;
  for (auto _ : state) {
    t += 1.0 / 60;
    auto start = std::chrono::steady_clock::now();
    if (grid) {
      SDL_RenderSetScale(r, 1, 1);
      SDL_RenderCopy(r, grid, nullptr, nullptr);
      SDL_RenderSetScale(r, float(scale), float(scale));
    } else {
      drawGrid();
    }
    for (int i = 0; i < 200; ++i) {
      double a = t + double(i) * 0.37, side = 40 + (i % 5) * 6.0;
      double x = 512 + 420 * std::sin(a * 0.7 + double(i)),
             y = 384 + 300 * std::cos(a * 0.9 + double(i) * 1.3);
      SDL_FRect dst{float(x - side / 2), float(y - side / 2), float(side), float(side)};
      SDL_RenderCopyExF(r, textures[size_t(i) % textures.size()], nullptr, &dst, a * 180 / M_PI, nullptr,
                        SDL_FLIP_NONE);
    }
    SDL_RenderFlush(r);
    total += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++frames;
  }
  state.counters["ratio_of_16.7ms"] = total / frames / (1.0 / 60);
  for (auto* tex : textures) SDL_DestroyTexture(tex);
  if (grid) SDL_DestroyTexture(grid);
  SDL_DestroyRenderer(r);
  SDL_FreeSurface(surface);
}
BENCHMARK(frameSdlSoftware)
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({2, 0})
    ->Args({2, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void pictureCacheMemory(benchmark::State& state) {
  useBundle();
  DeviceSettings d;
  d.screenScale = double(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) {
    UIController u(d);
    u.initshapescommonimg();
    bytes = u.commonimgsMemoryBytes();
    state.counters["images"] = double(u.commonimgs.size());
  }
  state.counters["cache_MB"] = double(bytes) / (1 << 20);
}
BENCHMARK(pictureCacheMemory)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(1);

// The group paint's masked "over" (a still group's kept pixels over the
// frame, the home page's tile row; a translucent group over the kept
// underlay), SSE2 against AVX2 over the same pixels in one run: rows of 96
// pixels of a damage rectangle in a 2560-pixel frame, the source mostly
// opaque, as the tile row's is. Reported as avx2_to_sse2, the ratio of the
// times (skipped where the processor has no AVX2): 0.49 / 0.51 / 0.49 in
// three runs, SSE2 at 0.65-0.75 ns a pixel. In the window the kept pixels
// come from memory, not the cache: the home page's group paints went from
// 16% of its main thread at 2560 x 1600 to 11%.
void maskedOverWidths(benchmark::State& state) {
  state.counters["has_avx2"] = VectorUnits::has(VectorUnits::Width::Avx2);
  if (!VectorUnits::has(VectorUnits::Width::Avx2)) return;
  constexpr int kWidth = 2560, kRows = 96, kRun = 96;
  std::vector<uint32_t> frame(size_t(kWidth) * kRows), kept(size_t(kRun) * kRows);
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
  for (auto& p : frame) p = next() | 0xFF000000u;
  for (auto& p : kept) {
    const uint32_t a = next() % 8 == 0 ? (next() & 0xFFu) : 0xFFu, c = next();
    p = a << 24 | std::min(a, (c >> 16) & 0xFFu) << 16 | std::min(a, (c >> 8) & 0xFFu) << 8 |
        std::min(a, c & 0xFFu);
  }
  auto paint = [&](VectorUnits::Width w) {
    const VectorUnits::Limit limit(w);
    const auto start = std::chrono::steady_clock::now();
    for (int round = 0; round < 50; ++round)
      for (int y = 0; y < kRows; ++y) {
        uint32_t* row = frame.data() + size_t(y) * kWidth + 1000;
        MaskedOver::composite(row, kept.data() + size_t(y) * kRun, row, kRun, 243);
      }
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  double sse2 = 0, avx2 = 0;
  for (auto _ : state) {
    sse2 += paint(VectorUnits::Width::Sse2);
    avx2 += paint(VectorUnits::Width::Avx2);
  }
  state.counters["avx2_to_sse2"] = avx2 / sse2;
  state.counters["sse2_ns_per_pixel"] = sse2 * 1e9 / (double(state.iterations()) * 50 * kRows * kRun);
}
BENCHMARK(maskedOverWidths)->Unit(benchmark::kMillisecond)->Iterations(benchSmokeCount(200));

}  // namespace

BENCHMARK_MAIN();
