// Kit sources: the waveform job on 5 minutes of stereo as a fraction of the
// audio's duration (goal ≤ 0.01); the trim editor's frame while it scrolls
// (the tile loader asked for the next tile and handing over the tiles its
// worker finished, the cursor tick and a handle move) as a fraction of a
// 60 Hz frame (goal < 0.25), the worker's decoding shown beside it; and the QuickTime
// extractor on a 250 MB data atom against a plain chunked copy of the same
// bytes (goal: at least half its speed, a ratio ≤ 2); all in the same run.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tests/TempFolder.h"
#include "BenchSmoke.h"
#include "importexport/medialibrary/QuickTimeExtractor.h"
#include "importexport/trim/TrimGeometry.h"
#include "importexport/trim/TrimTouches.h"
#include "importexport/trim/WaveformRender.h"
#include "importexport/trim/WaveformTileLoader.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Image.h"

namespace {

namespace fs = std::filesystem;

// The benchmarks' files, in a folder removed when the program ends (it holds
// a 250 MB movie and five minutes of audio).
const std::string& scratchFolder() {
  static const tarvo::testing::TempFolder scratch("tarvo-bench");
  return scratch.path();
}

// A 16-bit stereo WAVE of `secs` seconds whose samples come from tone(second, frame).
template <class Tone>
void writeStereo(const std::string& path, int secs, Tone tone) {
  constexpr int kRate = 44100;
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  std::vector<short> block(2 * kRate);
  for (int s = 0; s < secs; ++s) {
    for (int i = 0; i < kRate; ++i) block[2 * i] = block[2 * i + 1] = tone(s, i);
    sf_writef_short(f, block.data(), kRate);
  }
  sf_close(f);
}

double seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

void BM_WaveformFiveMinutesStereo(benchmark::State& state) {
  constexpr int kRate = 44100, kSeconds = 300;
  const std::string file = scratchFolder() + "/five_minutes.wav";
  if (!fs::exists(file)) {
    writeStereo(file, kSeconds,
                [](int, int i) { return short(12000 * std::sin(2 * M_PI * 440 * double(i) / kRate)); });
  }
  for (auto _ : state) {
    auto renderer = tarvo::WaveformRender::create(scratchFolder(), 2);
    const auto start = std::chrono::steady_clock::now();
    renderer->createwaveformimages(file, float(kSeconds));
    const double took = seconds(std::chrono::steady_clock::now() - start);
    renderer->cancel();  // drop its queued posts
    while (tarvo::RunLoop::main().runOnce(0)) {
    }
    state.SetIterationTime(took);
    state.counters["ratio_vs_duration"] = took / kSeconds;
    fs::remove_all(renderer->folder());
  }
}
BENCHMARK(BM_WaveformFiveMinutesStereo)->UseManualTime()->Iterations(benchSmokeCount(2))->Unit(benchmark::kMillisecond);

// A player whose clock moves one frame per tick.
struct FramePlayback : tarvo::TrimPlayback {
  double time = 0;
  bool playing() const override { return true; }
  void play() override {}
  void stop() override {}
  double currentTime() const override { return time; }
  void setCurrentTime(double s) override { time = s; }
};

void BM_TrimEditorFrameWhileScrolling(benchmark::State& state) {
  constexpr int kRate = 44100, kSeconds = 60;
  const std::string file = scratchFolder() + "/minute.wav";
  writeStereo(file, kSeconds, [](int s, int i) {
    return short(12000 * std::sin(2 * M_PI * (200 + s * 10) * double(i) / kRate) *
                 std::sin(M_PI * i / kRate));
  });
  auto renderer = tarvo::WaveformRender::create(scratchFolder(), 2);
  renderer->createwaveformimages(file, float(kSeconds));
  renderer->cancel();
  while (tarvo::RunLoop::main().runOnce(0)) {
  }
  const auto& layout = renderer->layout();
  float width = 0;
  for (int i = 0; i < layout.imgcount; ++i) width += float(layout.tileWidth(i) - (i == layout.imgcount - 1));
  tarvo::TrimGeometry geometry(width, float(kSeconds));
  geometry.layout(900);
  FramePlayback player;
  tarvo::TrimTouches touches(geometry, 30, 300, 0);
  touches.setPlayback(&player);
  // The editor's tiles as it holds them: decoded by the loader's worker,
  // handed over by the main loop.
  std::vector<tarvo::ImageRef> strip(size_t(layout.imgcount));
  tarvo::WaveformTileLoader loader(
      layout.imgcount, 2, [&](int i) { return renderer->tilePath(i); },
      [&](int i, tarvo::ImageRef image) { strip[size_t(i)] = std::move(image); });
  // Argument 1: every frame scrolls onto the next tile (the frame that
  // crosses a tile boundary); 0: the frames in between.
  const bool crossing = state.range(0) == 1;
  int frame = 0;
  double total = 0, decoding = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    if (crossing) loader.scrollTo(frame % layout.imgcount);
    while (tarvo::RunLoop::main().runOnce(0)) {  // finished tiles reach the strip
    }
    player.time = frame / 60.0;
    benchmark::DoNotOptimize(touches.cursorTick());
    geometry.moveOut(geometry.out() + 1);
    const double took = seconds(std::chrono::steady_clock::now() - start);
    state.SetIterationTime(took);
    total += took;
    ++frame;
    // The rest of the frame's 16.7 ms, in which the worker decodes.
    const auto worker = std::chrono::steady_clock::now();
    loader.waitIdle();
    decoding += seconds(std::chrono::steady_clock::now() - worker);
  }
  state.counters["worker_decoding_vs_frame"] = decoding / frame / (1.0 / 60);
  state.counters["ratio_vs_frame"] = total / frame / (1.0 / 60);
}
BENCHMARK(BM_TrimEditorFrameWhileScrolling)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Iterations(benchSmokeCount(200))
    ->Unit(benchmark::kMillisecond);

void BM_ExtractDataAtomVsPlainCopy(benchmark::State& state) {
  constexpr size_t kPayload = size_t{250} << 20;
  const std::string movie = scratchFolder() + "/big.mov";
  if (!fs::exists(movie)) {
    std::FILE* f = std::fopen(movie.c_str(), "wb");
    const unsigned char ftyp[] = {0, 0, 0, 12, 'f', 't', 'y', 'p', 'q', 't', ' ', ' '};
    std::fwrite(ftyp, 1, sizeof ftyp, f);
    const uint64_t size = kPayload + 8;
    const unsigned char header[] = {
        uint8_t(size >> 24), uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size), 'm', 'd', 'a', 't'};
    std::fwrite(header, 1, sizeof header, f);
    std::vector<unsigned char> chunk(1 << 20);
    for (size_t i = 0; i < chunk.size(); ++i) chunk[i] = static_cast<unsigned char>(i * 31);
    for (size_t done = 0; done < kPayload; done += chunk.size())
      std::fwrite(chunk.data(), 1, chunk.size(), f);
    std::fclose(f);
  }
  const std::string out = scratchFolder() + "/out.mp3";
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    const int code = tarvo::QuickTimeExtractor::extract(movie, out);
    const double extract = seconds(std::chrono::steady_clock::now() - start);
    if (code != 0) state.SkipWithError("extraction failed");
    fs::remove(out);

    start = std::chrono::steady_clock::now();
    std::FILE* in = std::fopen(movie.c_str(), "rb");
    std::FILE* copy = std::fopen(out.c_str(), "wb");
    std::vector<unsigned char> buffer(1 << 20);
    size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) std::fwrite(buffer.data(), 1, n, copy);
    std::fclose(in);
    std::fclose(copy);
    const double plain = seconds(std::chrono::steady_clock::now() - start);
    fs::remove(out);

    state.SetIterationTime(extract);
    state.counters["ratio_vs_plain_copy"] = extract / plain;
    state.counters["extract_MBps"] = double(kPayload >> 20) / extract;
  }
}
BENCHMARK(BM_ExtractDataAtomVsPlainCopy)->UseManualTime()->Iterations(benchSmokeCount(3))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
