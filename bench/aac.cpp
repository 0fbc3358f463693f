// Cost of the AAC conversion of the export: 60 s of stereo audio converted
// from a 16-bit WAVE to AAC in an MPEG-4 file (encoder, muxer and file writes
// included). Counter "realtime" = the audio's duration / the wall time of one
// conversion; the goal is at least 15.
#include <benchmark/benchmark.h>
#include <sndfile.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "importexport/export/AacFileConverter.h"

namespace fs = std::filesystem;

namespace {

constexpr double kSeconds = 60;

std::string writeSource(const fs::path& dir) {
  const std::string path = (dir / "session.wav").string();
  const int frames = int(kSeconds * 44100);
  std::vector<float> data(size_t(frames) * 2);
  double phase = 0;
  for (int i = 0; i < frames; ++i) {
    phase += 2 * M_PI * (200 + 2000 * double(i) / frames) / 44100;
    data[size_t(2 * i)] = float(0.4 * std::sin(phase));
    data[size_t(2 * i + 1)] = float(0.3 * std::sin(1.5 * phase));
  }
  SF_INFO info{};
  info.samplerate = 44100;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  sf_writef_float(f, data.data(), frames);
  sf_close(f);
  return path;
}

void BM_AacSixtySeconds(benchmark::State& state) {
  const fs::path dir = fs::temp_directory_path() / ("tarvo_bench_aac_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string source = writeSource(dir);
  const std::string destination = (dir / "session.m4a").string();
  std::atomic<bool> never{false};
  double wall = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const std::string error = AacFileConverter::convert(source, destination, {}, never);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
    if (!error.empty()) state.SkipWithError(error.c_str());
  }
  state.counters["realtime"] = runs > 0 ? kSeconds * runs / wall : 0;
  fs::remove_all(dir);
}
BENCHMARK(BM_AacSixtySeconds)->Unit(benchmark::kMillisecond)->Iterations(benchSmokeCount(3));

}  // namespace

BENCHMARK_MAIN();
