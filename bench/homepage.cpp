// What the home page costs by what the user's library holds, each scene in a
// child process of its own (the app as main() builds it, in its real window
// at 1024 x 768; Xvfb started here when there is no display), so that its
// peak memory is its own:
//   library      the still home page (its drifting background stage only)
//                with the 20 demo songs, then with 3,000 songs more (copies of
//                the demos, pictures and all): whole-process CPU seconds per
//                wall second over kStillSeconds and the peak resident memory
//                (VmHWM). Reported with the demos (`*_demos`), with the big
//                library (`*_3000`) and as ratios; goal: both ratios <= 1.2.
//   bigPictures  the start of the app whose six newest songs (the tiles in
//                view at start) have 16,384 x 16,384 pictures, three JPEG
//                and three PNG, against the same start with the demos' own
//                pictures: the CPU seconds the start takes until the pictures
//                are shown (kStartSeconds), their difference `added_cpu_s`
//                (goal < 1), and the peak memory `peak_mb` (goal < 200).
//   oddPictures  the same start with the six newest songs' pictures in the
//                JPEG kinds that libjpeg cannot hand over a few rows at a
//                time or in RGB: two progressive photographs of 4,096 x
//                4,096 (as many pixels as a picture read whole may have: they
//                are decoded), two progressive files whose header says
//                16,384 x 16,384 (refused from it), two Adobe CMYK
//                photographs of 4,096 x 4,096: `added_cpu_s`, `peak_mb`, and
//                `added_main_cpu_s`, what the start's main thread paid more
//                (the tiles' pictures are decoded on workers).
//   scroll       1,000 songs more, each with a progressive photograph of
//                4,096 x 4,096, their strip scrolled through kScrolledTiles
//                tiles (a tile every 0.05 s) and left still: the seconds until
//                every tile in view shows its picture (`shown_s`), the
//                resident memory once the workers are idle (`rss_after_mb`)
//                and the peak (`peak_mb`).
//   windowSizes  the still home page with the demos in a 2560 x 1600 window
//                against the same in a 1024 x 768 one: CPU per wall second and
//                peak memory at each size (`*_1024`, `*_2560`) and their
//                ratios; goals: cpu_ratio <= 1.2, peak_mb_2560 <= 120.
// Each scene runs three times; compare the medians.
//
// Release build, Xvfb, load average 37-39 (other builds running), medians:
//   library      0.100 core and 75.7 MB with the demos, 0.101 core and
//                76.4 MB with 3,020 songs: cpu_ratio 0.98, peak_ratio 1.01
//   bigPictures  added_cpu_s 0.003 (spread +-0.3 at this load), peak 58 MB
//   oddPictures  (load 39 on 8 cores) added_cpu_s 0.12 (spread +-0.5),
//                added_main_cpu_s -0.05..0.10 (none), peak 94 MB (65-113)
//                against 83 MB; before, a progressive picture of 16,384 x
//                16,384 took 0.86-1.64 GB and 8-23 s on the main thread, and
//                a CMYK one showed the placeholder.
// Not run on the code before (it made a view for every song and decoded
// pictures whole).
//   windowSizes  before, with the image blit's padded copy of every picture
//                it drew (12.6 MB for the home page's 2048 x 1536 overlay),
//                groups drawn over the box of all the damage and whole
//                frames' groups in one window-sized surface: peak 76.4 MB
//                at 1024 x 768 and 159.2 MB at 2560 x 1600, CPU 0.105 and
//                0.181 (cpu_ratio 1.64); after: 72.3 MB and 131.0 MB, CPU
//                0.098 and 0.150 (cpu_ratio 1.60). Load 21-28, one sitting.
//                The frame then drawn in place on the window's surface (the
//                X image) instead of in a frame of its own copied there,
//                medians of three, two sittings each, load 3-9: before 73.8
//                and 73.7 MB at 1024 x 768, 134.0 and 134.0 MB at 2560 x
//                1600 (CPU 0.083 and 0.064, 0.114 and 0.104); after 71.0 and
//                71.1 MB, 119.2 and 119.0 MB (CPU 0.064 and 0.064, 0.107 and
//                0.110). Then with no picture kept of an empty label (each
//                tile's whole-tile button held one of its bounds, 2.9 MB at
//                2560 x 1600), two sittings, load 7-12: 68.6 and 68.4 MB at
//                1024 x 768, 112.0 and 112.5 MB at 2560 x 1600 (in the second
//                sitting against 71.0 and 120.0 MB without it; CPU 0.081 and
//                0.124 against 0.081 and 0.122).
//                Of the rest at 2560 x 1600 (heaptrack): the X image
//                (15.6 MB), the underlay copy of the frame (13.7 MB), the
//                overlay picture (12.6 MB), the tiles' pictures in view and a
//                screen either side (10.6 MB), the shapes' pictures (8.7 MB).
//                Without the underlay copy the peak was 106-107 MB (before the
//                label change), for 5-8 % more CPU at 2560 x 1600 (the dirty
//                rectangles redraw the overlay's scaled blend); it is made
//                during the launch's fades, which draw whole frames.
//                Then still groups painted from their kept pixels and the
//                overlay composited from its kept samples: two sittings
//                alternated, load 0-2, before 0.057 and 0.053 at 1024 x 768,
//                0.077 and 0.079 at 2560 x 1600, 111.0 and 110.9 MB there;
//                after 0.044 and 0.059, 0.063 and 0.064, 113.8 and 113.4 MB.
//   scroll       (load 18-20 on 8 cores, medians of three) shown_s 0.98
//                (0.80-1.04), rss_after_mb 77 (68-105), peak 270 MB; before,
//                when the workers took the pictures in the order asked, every
//                one passed included, and the freed memory stayed with the
//                allocator: shown_s 2.9 (1.9-3.8), rss_after_mb 151
//                (149-155), peak 279 MB. Without the memory handed back after
//                the burst: rss_after_mb 143-208.
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "RunLoopWait.h"
#include "XvfbDisplay.h"
#include "app/home/HomeSongView.h"
#include "app/home/HomeView.h"
#include "app/shell/AppDelegate.h"
#include "app/shell/UIController.h"
#include "assembly/AppAssembly.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/DispatchQueue.h"
#include "platform/foundation/MemoryPolicy.h"

namespace {

namespace fs = std::filesystem;

constexpr double kStillSeconds = 15;
constexpr double kStartSeconds = 4;  // the launch shows the tiles' pictures after 1.3 s
constexpr int kMoreSongs = 3000;
constexpr int kBigSide = 16384;
constexpr int kScrollSongs = 1000;
constexpr int kScrolledTiles = 60;

fs::path g_homes;

double seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// A field of /proc/self/status in kB.
long statusField(const std::string& field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.compare(0, field.size() + 1, field + ":") == 0) return std::atol(line.c_str() + field.size() + 1);
  return -1;
}

struct Figures {
  double cpuPerSecond = -1;  // library: while the page is still
  double startCpu = -1;      // bigPictures: the start's CPU seconds
  double startMainCpu = -1;  // of which the main thread's
  double peakMb = -1;
  int songs = 0;
  double shownSeconds = -1;  // scroll: from the scroll's end until the tiles in view show their pictures
  double rssAfterMb = -1;    // scroll: once the workers are idle
};

// What a scene does once the app has started, writing its own figures.
using Scene = std::function<void(AppAssembly&, Figures&)>;

// In a child process: the app on `home`, in a window of `windowSize`
// pixels; the start's CPU, then the still page's when `stillSeconds` > 0,
// then the scene's own figures; then the peak memory.
Figures runApp(const fs::path& home, double stillSeconds, tarvo::Size windowSize = {1024, 768},
               const Scene& scene = {}) {
  Figures f;
  int fd[2];
  if (pipe(fd) != 0) return f;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fd[0]);
    setenv("TARVO_HOME", home.c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::MemoryPolicy::keepFreedMemory();
    Figures c;
    {
      AppAssembly::Options options;
      options.window = tarvo::Window::Options{{1024, 768}, 0, false, "Tarvo", windowSize};
      options.useSensor = false;
      const double c0 = seconds(CLOCK_PROCESS_CPUTIME_ID), m0 = seconds(CLOCK_THREAD_CPUTIME_ID);
      AppAssembly app(options);
      if (app.launch()) {
        runLoopFor(benchSmokeSeconds(kStartSeconds));
        c.startCpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - c0;
        c.startMainCpu = seconds(CLOCK_THREAD_CPUTIME_ID) - m0;
        c.songs = int(app.app().viewController()->homeview()->songfiles().size());
        if (stillSeconds > 0) {
          runLoopFor(benchSmokeSeconds(2.0));
          const double w0 = seconds(CLOCK_MONOTONIC), p0 = seconds(CLOCK_PROCESS_CPUTIME_ID);
          runLoopFor(benchSmokeSeconds(stillSeconds));
          c.cpuPerSecond = (seconds(CLOCK_PROCESS_CPUTIME_ID) - p0) / (seconds(CLOCK_MONOTONIC) - w0);
        }
        if (scene) scene(app, c);
        c.peakMb = double(statusField("VmHWM")) / 1024;
        app.app().applicationWillTerminate();
      }
    }
    [[maybe_unused]] const ssize_t n = write(fd[1], &c, sizeof c);
    _exit(0);
  }
  close(fd[1]);
  [[maybe_unused]] const ssize_t n = read(fd[0], &f, sizeof f);
  close(fd[0]);
  waitpid(pid, nullptr, 0);
  return f;
}

fs::path songsDir(const fs::path& home) {
  return home / "Documents/.data/tarvo";
}
fs::path shotsDir(const fs::path& home) {
  return home / "Documents/.data/screenshot";
}

// A home after a first launch: the demo songs installed.
fs::path demosHome() {
  const fs::path home = g_homes / "demos";
  if (!fs::exists(songsDir(home) / "0019")) runApp(home, 0);
  return home;
}

// A copy of the demos' home (hard links: nothing here writes the songs).
fs::path homeLike(const std::string& name) {
  const fs::path home = g_homes / name;
  fs::remove_all(home);
  fs::copy(demosHome(), home, fs::copy_options::recursive | fs::copy_options::create_hard_links);
  return home;
}

// The demos and 3,000 more songs with their pictures, named after them.
fs::path libraryHome() {
  const fs::path home = g_homes / "library";
  if (fs::exists(songsDir(home) / std::to_string(30000000000000LL + kMoreSongs - 1))) return home;
  homeLike("library");
  for (int i = 0; i < kMoreSongs; ++i) {
    const std::string demo = (i % 20 < 10 ? "000" : "00") + std::to_string(i % 20);
    const std::string name = std::to_string(30000000000000LL + i);
    fs::create_hard_link(songsDir(home) / demo, songsDir(home) / name);
    for (const char* suffix : {"", "@2x"})
      if (fs::exists(shotsDir(home) / (demo + suffix + ".jpg")))
        fs::create_hard_link(shotsDir(home) / (demo + suffix + ".jpg"), shotsDir(home) / (name + suffix + ".jpg"));
  }
  return home;
}

// A grey kBigSide-square JPEG, written a row at a time.
void writeBigJpeg(const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = cinfo.image_height = kBigSide;
  cinfo.input_components = 1;
  cinfo.in_color_space = JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(kBigSide, 128);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

// A grey kBigSide-square PNG (8-bit greyscale), deflated a row at a time.
void writeBigPng(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  auto be32 = [](std::string& s, uint32_t v) {
    for (int k = 3; k >= 0; --k) s.push_back(char((v >> (8 * k)) & 0xFF));
  };
  auto chunk = [&](const char* type, const std::string& data) {
    std::string c;
    be32(c, uint32_t(data.size()));
    c += type;
    c += data;
    uLong crc = crc32(0, reinterpret_cast<const Bytef*>(c.data() + 4), uInt(c.size() - 4));
    be32(c, uint32_t(crc));
    out << c;
  };
  out << std::string("\x89PNG\r\n\x1a\n", 8);
  std::string header;
  be32(header, kBigSide);
  be32(header, kBigSide);
  header += std::string("\x08\x00\x00\x00\x00", 5);  // 8-bit grey, no interlace
  chunk("IHDR", header);
  z_stream z{};
  deflateInit(&z, Z_BEST_SPEED);
  std::vector<Bytef> row(kBigSide + 1, 128), buf(1 << 16);
  row[0] = 0;  // filter: none
  std::string idat;
  for (int y = 0; y <= kBigSide; ++y) {
    const bool last = y == kBigSide;
    z.next_in = last ? nullptr : row.data();
    z.avail_in = last ? 0 : uInt(row.size());
    do {
      z.next_out = buf.data();
      z.avail_out = uInt(buf.size());
      deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
      idat.append(reinterpret_cast<const char*>(buf.data()), buf.size() - z.avail_out);
    } while (z.avail_out == 0);
  }
  deflateEnd(&z);
  chunk("IDAT", idat);
  chunk("IEND", "");
}

// The demos' home `name` with the six newest songs' pictures replaced by
// `pictures`, in turn.
fs::path homeWithPictures(const std::string& name, const std::vector<fs::path>& pictures) {
  const fs::path home = g_homes / name;
  if (fs::exists(home)) return home;
  homeLike(name);
  for (int i = 14; i < 20; ++i) {
    const std::string demo = "00" + std::to_string(i);
    for (const char* suffix : {"", "@2x"}) {
      const fs::path shot = shotsDir(home) / (demo + suffix + ".jpg");
      fs::remove(shot);
      fs::copy_file(pictures[size_t(i) % pictures.size()], shot);  // told by their first bytes
    }
  }
  return home;
}

fs::path bigPicturesHome() {
  const fs::path jpeg = g_homes / "big.jpg", png = g_homes / "big.png";
  if (!fs::exists(png)) {
    writeBigJpeg(jpeg);
    writeBigPng(png);
  }
  return homeWithPictures("pictures", {jpeg, png});
}

// A side x side photograph-like JPEG: progressive, or baseline Adobe CMYK
// (its inks stored inverted, as Adobe's programs write them).
void writeOddJpeg(const fs::path& path, int side, bool cmyk) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  jpeg_compress_struct cinfo;
  jpeg_error_mgr err;
  cinfo.err = jpeg_std_error(&err);
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, f);
  cinfo.image_width = cinfo.image_height = JDIMENSION(side);
  cinfo.input_components = cmyk ? 4 : 3;
  cinfo.in_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, 85, TRUE);
  if (!cmyk) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  std::vector<JSAMPLE> row(size_t(side) * size_t(cinfo.input_components));
  uint32_t seed = 1;
  while (cinfo.next_scanline < cinfo.image_height) {
    const unsigned y = cinfo.next_scanline;
    for (size_t i = 0; i < row.size(); ++i) {
      seed = seed * 1664525u + 1013904223u;
      row[i] = JSAMPLE((i * 7 + y * 3) / 16 + (seed >> 28));  // gradients with some grain
    }
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&cinfo, rows, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::fclose(f);
}

// A progressive JPEG whose frame header says kBigSide square (its data is a
// small picture's): a decoder that takes it goes on to read it whole.
void writeBigProgressiveHeader(const fs::path& small, const fs::path& path) {
  std::ifstream in(small, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (size_t i = 2; i + 9 < bytes.size(); ++i)
    if (uint8_t(bytes[i]) == 0xFF && uint8_t(bytes[i + 1]) == 0xC2) {
      bytes[i + 5] = bytes[i + 7] = char(kBigSide >> 8);
      bytes[i + 6] = bytes[i + 8] = char(kBigSide & 0xFF);
      break;
    }
  std::ofstream(path, std::ios::binary) << bytes;
}

// The demos and kScrollSongs more songs, each with the same progressive
// photograph (hard links).
fs::path scrollHome() {
  const fs::path home = g_homes / "scroll";
  if (fs::exists(home)) return home;
  const fs::path picture = g_homes / "scroll.jpg";
  writeOddJpeg(picture, 4096, false);
  homeLike("scroll");
  for (int i = 0; i < kScrollSongs; ++i) {
    const std::string name = std::to_string(30000000000000LL + i);
    fs::create_hard_link(songsDir(home) / "0000", songsDir(home) / name);
    for (const char* suffix : {"", "@2x"})
      fs::create_hard_link(picture, shotsDir(home) / (name + suffix + ".jpg"));
  }
  return home;
}

// Whether every tile within the window shows a picture.
bool tilesInViewShown(HomeView& home) {
  const tarvo::Rect window{0, 0, 1024, 768};
  for (HomeSongView* t : home.tiles())
    if (t->convertRectTo(t->bounds(), nullptr).intersects(window) && !t->getimgview()->image()) return false;
  return true;
}

// From the newest song towards the older ones, a tile every 0.05 s, then still.
void scrollThrough(AppAssembly& app, Figures& f) {
  HomeView& home = *app.app().viewController()->homeview();
  const std::vector<std::string> songs = home.songfiles();
  const int tiles = std::min(benchSmokeCount(kScrolledTiles), int(songs.size()));
  for (int i = 0; i < tiles; ++i) {
    home.showtile(songs[songs.size() - 1 - size_t(i)]);
    runLoopFor(0.05);
  }
  const double stopped = seconds(CLOCK_MONOTONIC);
  if (runLoopUntil([&] { return tilesInViewShown(home); }, 120))
    f.shownSeconds = seconds(CLOCK_MONOTONIC) - stopped;
  tarvo::DispatchQueue::global().waitIdle();
  runLoopFor(0.5);
  f.rssAfterMb = double(statusField("VmRSS")) / 1024;
}

fs::path oddPicturesHome() {
  const fs::path progressive = g_homes / "progressive.jpg", header = g_homes / "progressive_big.jpg",
                 cmyk = g_homes / "cmyk.jpg";
  if (!fs::exists(cmyk)) {
    writeOddJpeg(progressive, 4096, false);
    writeBigProgressiveHeader(progressive, header);
    writeOddJpeg(cmyk, 4096, true);
  }
  return homeWithPictures("odd", {progressive, header, cmyk});
}

// The still page's CPU and the peak memory of two runs, each named by its
// suffix, and their ratios (the second's to the first's).
void reportPair(benchmark::State& state, const Figures& a, const std::string& aName, const Figures& b,
                const std::string& bName) {
  state.counters["cpu_per_s_" + aName] = a.cpuPerSecond;
  state.counters["cpu_per_s_" + bName] = b.cpuPerSecond;
  state.counters["cpu_ratio"] = b.cpuPerSecond / a.cpuPerSecond;
  state.counters["peak_mb_" + aName] = a.peakMb;
  state.counters["peak_mb_" + bName] = b.peakMb;
  state.counters["peak_ratio"] = b.peakMb / a.peakMb;
}

void library(benchmark::State& state) {
  Figures demos, big;
  for (auto _ : state) {
    demos = runApp(demosHome(), kStillSeconds);
    big = runApp(libraryHome(), kStillSeconds);
  }
  reportPair(state, demos, "demos", big, "3000");
  state.counters["songs"] = big.songs;
  if (demos.songs != 20 || big.songs != 20 + kMoreSongs) state.SkipWithError("the songs were not listed");
}

void bigPictures(benchmark::State& state) {
  Figures plain, pictures;
  for (auto _ : state) {
    plain = runApp(demosHome(), 0);
    pictures = runApp(bigPicturesHome(), 0);
  }
  state.counters["start_cpu_s_demos"] = plain.startCpu;
  state.counters["start_cpu_s_pictures"] = pictures.startCpu;
  state.counters["added_cpu_s"] = pictures.startCpu - plain.startCpu;
  state.counters["peak_mb_demos"] = plain.peakMb;
  state.counters["peak_mb"] = pictures.peakMb;
  if (plain.songs != 20 || pictures.songs != 20) state.SkipWithError("the songs were not listed");
}

void oddPictures(benchmark::State& state) {
  Figures plain, pictures;
  for (auto _ : state) {
    plain = runApp(demosHome(), 0);
    pictures = runApp(oddPicturesHome(), 0);
  }
  state.counters["added_cpu_s"] = pictures.startCpu - plain.startCpu;
  state.counters["added_main_cpu_s"] = pictures.startMainCpu - plain.startMainCpu;
  state.counters["peak_mb_demos"] = plain.peakMb;
  state.counters["peak_mb"] = pictures.peakMb;
  if (plain.songs != 20 || pictures.songs != 20) state.SkipWithError("the songs were not listed");
}

void scroll(benchmark::State& state) {
  Figures f;
  for (auto _ : state) f = runApp(scrollHome(), 0, {1024, 768}, scrollThrough);
  state.counters["shown_s"] = f.shownSeconds;
  state.counters["rss_after_mb"] = f.rssAfterMb;
  state.counters["peak_mb"] = f.peakMb;
  if (f.songs != 20 + kScrollSongs) state.SkipWithError("the songs were not listed");
  if (f.shownSeconds < 0) state.SkipWithError("the tiles in view never showed their pictures");
}

void windowSizes(benchmark::State& state) {
  Figures small, large;
  for (auto _ : state) {
    small = runApp(demosHome(), kStillSeconds, {1024, 768});
    large = runApp(demosHome(), kStillSeconds, {2560, 1600});
  }
  reportPair(state, small, "1024", large, "2560");
  if (small.songs != 20 || large.songs != 20) state.SkipWithError("the songs were not listed");
}

BENCHMARK(library)->Iterations(1)->Repetitions(benchSmokeCount(3))->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(bigPictures)->Iterations(1)->Repetitions(benchSmokeCount(3))->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(oddPictures)->Iterations(1)->Repetitions(benchSmokeCount(3))->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(scroll)->Iterations(1)->Repetitions(benchSmokeCount(3))->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(windowSizes)->Iterations(1)->Repetitions(benchSmokeCount(3))->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const XvfbDisplay display(70, "2560x1600x24");
  g_homes = fs::temp_directory_path() / ("tarvo_bench_homepage_" + std::to_string(getpid()));
  fs::create_directories(g_homes);
  if (!std::getenv("TARVO_RESOURCES")) setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  fs::remove_all(g_homes);
  return 0;
}
