// What a settings file costs the start: the process CPU time of the first
// read of the settings (UserDefaults, as the app's start does it: the file
// read, parsed, and moved aside when damaged) for settings files of hostile
// shapes under the size cap, each against a normal settings file (a
// dictionary of 60 keys in the XML form) read the same way in the same run.
// Counters: "cpu_ms", the shape's CPU per start; "cpu_ratio", that over the
// normal file's. Goal: no shape adds more than a second to the start.
//   plist_100k_attributes  <plist> with 100,000 attributes (1.1 MB)
//   plist_200k_attributes  200,000 (2.3 MB)
//   doctype_100k_defaults  a DOCTYPE giving <plist> 100,000 attributes by default
//   text_15MB              one string of 15 MB
//   nodes_2M               a 15 MB array of two million <true/>
//   nodes_at_bound         an array as long as the reader takes (read whole)
//   dict_at_bound          a dictionary of as many keys as the reader takes (read whole)
//   nest_300k              300,000 nested arrays
// Optimised build (-O2, NDEBUG), load average 26-31 (other builds running),
// one start each; CPU of the read:
//   shape                  before          after
//   normal                 -               0.24 ms
//   plist_100k_attributes  58 s (issue)    10 ms, refused
//   plist_200k_attributes  7 min (issue)   36 ms, refused
//   doctype_100k_defaults  -               0.6 ms, refused
//   text_15MB              -               3.5 ms, refused
//   nodes_2M               -               4.4 ms, refused
//   nodes_at_bound         -               29 ms, read
//   dict_at_bound          -               32 ms, read
//   nest_300k              -               0.9 ms, refused
// (The sanitized Debug build takes up to 1.8 s on nodes_at_bound: AddressSanitizer's price.)
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../tests/TempFolder.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/foundation/XmlPlist.h"

namespace {

using tarvo::UserDefaults;
using tarvo::XmlPlist;

double processSeconds() {
  struct timespec t {};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void prepare() {
  static bool done = false;
  if (done) return;
  done = true;
  static const tarvo::testing::TempFolder home("tarvo-settingsbench");  // removed at exit
  setenv("TARVO_HOME", home.path().c_str(), 1);
  tarvo::AppPaths::resetForTests();
}

std::string repeated(size_t n, const std::function<std::string(size_t)>& part) {
  std::string out;
  for (size_t i = 0; i < n; ++i) out += part(i);
  return out;
}

std::string normalSettings() {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
  for (int i = 0; i < 60; ++i) {
    xml += "  <key>setting" + std::to_string(i) + "</key>";
    xml += i % 3 == 0 ? "<integer>" + std::to_string(i * 7) + "</integer>\n"
           : i % 3 == 1 ? "<string>value " + std::to_string(i) + "</string>\n"
                        : "<true/>\n";
  }
  return xml + "</dict>\n</plist>\n";
}

std::string attributes(size_t n) {
  return "<plist" + repeated(n, [](size_t i) { return " a" + std::to_string(i) + "=\"v\""; }) +
         "><dict/></plist>";
}

// Writes the file, reads it as a start does and removes what the read left; the CPU of the read.
double startRead(const std::string& text) {
  const std::filesystem::path config = tarvo::AppPaths::config();
  std::error_code ec;
  std::filesystem::remove_all(config, ec);
  tarvo::AppPaths::makeFolders(config.string());
  tarvo::AtomicFile::write(UserDefaults::path(), std::vector<uint8_t>(text.begin(), text.end()), nullptr);
  UserDefaults::resetForTests();
  const double start = processSeconds();
  benchmark::DoNotOptimize(UserDefaults::standard().lostStoredSettings());
  return processSeconds() - start;
}

void run(benchmark::State& state, const std::string& shape) {
  prepare();
  const std::string normal = normalSettings();
  double shapeSeconds = 0, normalSeconds = 0;
  for (auto _ : state) {
    shapeSeconds += startRead(shape);
    normalSeconds += startRead(normal);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["cpu_ms"] = shapeSeconds / n * 1e3;
  state.counters["cpu_ratio"] = normalSeconds > 0 ? shapeSeconds / normalSeconds : 0;
}

void BM_normal(benchmark::State& s) { run(s, normalSettings()); }
void BM_plist_100k_attributes(benchmark::State& s) { run(s, attributes(100000)); }
void BM_plist_200k_attributes(benchmark::State& s) { run(s, attributes(200000)); }
void BM_doctype_100k_defaults(benchmark::State& s) {
  run(s, "<!DOCTYPE plist [<!ATTLIST plist" +
             repeated(100000, [](size_t i) { return " a" + std::to_string(i) + " CDATA 'x'"; }) +
             ">]><plist><dict/></plist>");
}
void BM_text_15MB(benchmark::State& s) {
  run(s, "<plist><dict><key>a</key><string>" + std::string(size_t{15} << 20, 'x') + "</string></dict></plist>");
}
void BM_nodes_2M(benchmark::State& s) {
  run(s, "<plist><array>" + repeated(2000000, [](size_t) { return std::string("<true/>"); }) + "</array></plist>");
}
void BM_nodes_at_bound(benchmark::State& s) {
  run(s, "<plist><dict><key>a</key><array>" +
             repeated(XmlPlist::maxNodes - 5, [](size_t) { return std::string("<true/>"); }) +
             "</array></dict></plist>");
}
void BM_dict_at_bound(benchmark::State& s) {
  // Four nodes a key: its element and text, the value's element and text.
  run(s, "<plist><dict>" +
             repeated((XmlPlist::maxNodes - 2) / 4,
                      [](size_t i) { return "<key>key " + std::to_string(i) + "</key><string>v</string>"; }) +
             "</dict></plist>");
}
void BM_nest_300k(benchmark::State& s) {
  run(s, "<plist>" + repeated(300000, [](size_t) { return std::string("<array>"); }) +
             repeated(300000, [](size_t) { return std::string("</array>"); }) + "</plist>");
}

BENCHMARK(BM_normal)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plist_100k_attributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_plist_200k_attributes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_doctype_100k_defaults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_text_15MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nodes_2M)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nodes_at_bound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_dict_at_bound)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_nest_300k)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
