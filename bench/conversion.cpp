// Sample conversion of long files: the first 3 s of a one-hour MP3 and of a
// one-hour 96 kHz WAVE, and a 3 s window at 59 minutes of each, each timed
// against the conversion of a 3 s file of the same format in the same
// iteration. Counter "ratio" = long-file time / 3 s-file time (goals: first
// 3 s ≤ 2, window at 59 min ≤ 3). The one-hour MP3 is encoded once into the
// temporary folder and kept for later runs.
#include <benchmark/benchmark.h>
#include <sndfile.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "../tests/TempFolder.h"
#include "importexport/conversion/SampleConversion.h"

namespace {

namespace fs = std::filesystem;

// The benchmarks' files, in a folder removed at exit.
const std::string& folder() {
  static const tarvo::testing::TempFolder f("tarvo-bench-conversion");
  return f.path();
}

bool writeSine(const std::string& path, int format, int rate, int channels, int64_t frames) {
  SF_INFO info{};
  info.samplerate = rate;
  info.channels = channels;
  info.format = format;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return false;
  std::vector<float> buf(size_t(8192 * channels));
  for (int64_t at = 0; at < frames; at += 8192) {
    const int64_t n = std::min<int64_t>(8192, frames - at);
    for (int64_t i = 0; i < n; ++i)
      for (int c = 0; c < channels; ++c)
        buf[size_t(i * channels + c)] = 0.4f * std::sin(2 * M_PI * 440.0 * double(at + i) / rate);
    sf_writef_float(f, buf.data(), n);
  }
  return sf_close(f) == 0;
}

// An hour of 96 kHz stereo 16-bit WAVE: a real header over a sparse file.
std::string longWave() {
  const std::string p = folder() + "/hour96k.wav";
  if (fs::exists(p)) return p;
  writeSine(p, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 96000, 2, 96000 * 3);
  std::vector<char> head(44);
  FILE* f = fopen(p.c_str(), "r+b");
  fread(head.data(), 1, 44, f);
  const uint32_t data = 96000u * 4u * 3600u, riff = data + 36;
  std::memcpy(&head[4], &riff, 4);
  std::memcpy(&head[40], &data, 4);
  fseek(f, 0, SEEK_SET);
  fwrite(head.data(), 1, 44, f);
  fclose(f);
  fs::resize_file(p, 44 + uint64_t(data));
  return p;
}

std::string file(const std::string& name, int format, int rate, int channels, int64_t frames) {
  const std::string p = folder() + "/" + name;
  if (!fs::exists(p)) writeSine(p, format, rate, channels, frames);
  return p;
}

const int kMp3 = SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III;
const int kWav = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

double convertSeconds(const std::string& input, std::optional<tarvo::TrimWindow> window) {
  const std::string part = folder() + "/out.part";
  const auto t0 = std::chrono::steady_clock::now();
  const bool ok = tarvo::SampleConversion::writePart(input, part, window, nullptr);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  fs::remove(part);
  return ok ? s : NAN;
}

void run(benchmark::State& state, const std::string& longFile, const std::string& shortFile, bool window) {
  std::optional<tarvo::TrimWindow> w;
  if (window) w = tarvo::TrimWindow{59 * 60.0f, 59 * 60.0f + 3.0f};
  double a = 0, b = 0;
  for (auto _ : state) {
    a += convertSeconds(longFile, w);
    b += convertSeconds(shortFile, std::nullopt);
  }
  state.counters["ratio"] = a / b;
}

void BM_Mp3HourFirst3s(benchmark::State& state) {
  run(state, file("hour.mp3", kMp3, 44100, 2, 44100LL * 3600), file("three.mp3", kMp3, 44100, 2, 44100 * 3),
      false);
}
void BM_Mp3HourWindowAt59Min(benchmark::State& state) {
  run(state, file("hour.mp3", kMp3, 44100, 2, 44100LL * 3600), file("three.mp3", kMp3, 44100, 2, 44100 * 3),
      true);
}
void BM_Wave96kHourFirst3s(benchmark::State& state) {
  run(state, longWave(), file("three96k.wav", kWav, 96000, 2, 96000 * 3), false);
}
void BM_Wave96kHourWindowAt59Min(benchmark::State& state) {
  run(state, longWave(), file("three96k.wav", kWav, 96000, 2, 96000 * 3), true);
}

}  // namespace

BENCHMARK(BM_Mp3HourFirst3s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Mp3HourWindowAt59Min)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wave96kHourFirst3s)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Wave96kHourWindowAt59Min)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
