// Keyed archive write and read of a 160,000-object archive, against libplist
// (plist_to_bin / plist_from_bin) on the same file in the same run.
//
// Each iteration times our side and libplist's side; the benchmark's own time
// is ours, and the counter ratio_vs_libplist is our time over libplist's
// (below 1 means faster). Our side does more work than libplist's: it walks
// the model objects (encodeWithCoder / initWithCoder) on top of the plist.
#include <benchmark/benchmark.h>
#include <plist/plist.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "BenchSmoke.h"
#include "platform/foundation/ArchiveRegistry.h"
#include "platform/foundation/BinaryPlistReader.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

namespace {

// A target and not an exact count: benchRoot() scales its item count towards it, and the "objects"
// counter reports what the archive really holds.
constexpr size_t kTargetObjects = 160000;

// One record of the test archive, with an int, a float, a string and a byte block, so that writing
// and reading pass through four different coder calls. The keys in encodeWithCoder and
// initWithCoder must stay the same pairs, or a field would not find its value again.
class BenchItem : public tarvo::Archivable {
 public:
  std::string className() const override { return "BenchItem"; }
  void encodeWithCoder(tarvo::KeyedArchiver& c) const override {
    c.encodeInt("index", index);
    c.encodeFloat("ratio", ratio);
    c.encodeString("name", name);
    c.encodeBytes("blob", blob);
  }
  bool initWithCoder(tarvo::KeyedUnarchiver& c) override {
    index = c.decodeInt("index");
    ratio = c.decodeFloat("ratio");
    name = c.decodeString("name");
    blob = c.decodeBytes("blob");
    return true;
  }
  int index = 0;
  float ratio = 0;
  std::string name;
  std::vector<uint8_t> blob;
};

class BenchRoot : public tarvo::Archivable {
 public:
  std::string className() const override { return "BenchRoot"; }
  void encodeWithCoder(tarvo::KeyedArchiver& c) const override {
    // The items go in as object references inside one array value, so a single encodeValue call
    // covers the whole list, in the order of `items`.
    tarvo::Value list = tarvo::Value::array();
    for (const auto& i : items) list.append(tarvo::Value(tarvo::Value::ObjectRef(i)));
    c.encodeValue("items", list);
  }
  bool initWithCoder(tarvo::KeyedUnarchiver& c) override {
    tarvo::Value list = c.decodeValue("items");
    // An element that does not come back as a BenchItem is left out, so the list can end up
    // shorter than the archived one without the read failing.
    for (const auto& v : list.asArray())
      if (auto i = v.asObjectOf<BenchItem>()) items.push_back(i);
    return true;
  }
  std::vector<std::shared_ptr<BenchItem>> items;
};

// Builds `count` items whose values follow from their index, so equal counts give equal content.
// Names and indices differ for each item, while ratios repeat after 1000 items (item 1000 has
// ratio 0 again) and blobs after 256 (item 256 is filled with 0 like item 0).
BenchRoot makeRoot(size_t count) {
  BenchRoot root;
  for (size_t k = 0; k < count; ++k) {
    auto i = std::make_shared<BenchItem>();
    i->index = static_cast<int>(k);
    i->ratio = static_cast<float>(k % 1000) / 7.0f;
    i->name = "item " + std::to_string(k);
    i->blob.assign(16, static_cast<uint8_t>(k));
    root.items.push_back(i);
  }
  return root;
}

// Opens the archive just to read its object count; bytes that the reader refuses count as 0.
size_t plistObjectCount(const std::vector<uint8_t>& bytes) {
  tarvo::BinaryPlistReader r;
  return r.open(bytes.data(), bytes.size(), nullptr) ? r.objectCount() : 0;
}

// The root whose archive holds about kTargetObjects plist objects.
const BenchRoot& benchRoot() {
  // Built on the first call and then shared by both benchmarks, which call this ahead of their
  // loops, so the trial archives are in no measured time. The classes are registered here too,
  // under the same names that className() returns.
  static BenchRoot root = [] {
    tarvo::ArchiveRegistry::registerClass<BenchItem>("BenchItem");
    tarvo::ArchiveRegistry::registerClass<BenchRoot>("BenchRoot");
    // Numbers are uniqued, so objects per item shrink as items grow: refine the guess once.
    size_t items = 1000;
    for (int pass = 0; pass < 2; ++pass) {
      double count =
          static_cast<double>(plistObjectCount(tarvo::KeyedArchiver::archivedData(makeRoot(items))));
      // Scales the guess in proportion: if 1000 items gave 5000 objects, the next guess would be
      // 1000 * 160000 / 5000 = 32000 items. The second pass measures that larger root and corrects
      // it the same way.
      items = static_cast<size_t>(static_cast<double>(items) * static_cast<double>(kTargetObjects) / count);
    }
    return makeRoot(items);
  }();
  return root;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void BM_ArchiveWrite(benchmark::State& state) {
  const BenchRoot& root = benchRoot();
  // Written once ahead of the loop and parsed into libplist's own tree, so that libplist writes
  // the same content that our side archives.
  auto reference = tarvo::KeyedArchiver::archivedData(root);
  plist_t tree = nullptr;
  plist_from_bin(reinterpret_cast<const char*>(reference.data()), static_cast<uint32_t>(reference.size()),
                 &tree);
  // plist_from_bin reports a failed parse by leaving the tree null; stopping here keeps the loop
  // from timing a write of nothing.
  if (!tree) {
    state.SkipWithError("libplist cannot read the archive");
    return;
  }
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    auto bytes = tarvo::KeyedArchiver::archivedData(root);
    // t1 closes our measurement and opens libplist's, so the two run back to back under the same
    // machine load. What follows t2 is charged to neither side.
    auto t1 = std::chrono::steady_clock::now();
    char* out = nullptr;
    uint32_t length = 0;
    plist_to_bin(tree, &out, &length);
    auto t2 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(bytes.data());
    // plist_to_bin hands over a buffer that it allocated, so it has to be released in each
    // iteration.
    std::free(out);
    ours += seconds(t0, t1);
    theirs += seconds(t1, t2);
    // Only our share is reported as the iteration's time, which takes effect through
    // UseManualTime() at the registration; otherwise libplist's write would be counted in.
    state.SetIterationTime(seconds(t0, t1));
  }
  plist_free(tree);
  state.counters["objects"] = static_cast<double>(plistObjectCount(reference));
  state.counters["libplist_s"] = theirs / static_cast<double>(state.iterations());
  // Both sums cover the same iterations, so their quotient needs no averaging: 0.5 s of ours
  // against 2 s of libplist's gives 0.25.
  state.counters["ratio_vs_libplist"] = ours / theirs;
}

void BM_ArchiveRead(benchmark::State& state) {
  // The archive is written once, outside the loop, so the figures hold reading alone and both
  // readers get the same bytes.
  auto bytes = tarvo::KeyedArchiver::archivedData(benchRoot());
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    // `root` lives until the end of the iteration, past t2, so destroying the objects read adds to
    // neither side's time.
    auto root = tarvo::KeyedUnarchiver::unarchiveData(bytes);
    auto t1 = std::chrono::steady_clock::now();
    plist_t tree = nullptr;
    plist_from_bin(reinterpret_cast<const char*>(bytes.data()), static_cast<uint32_t>(bytes.size()), &tree);
    auto t2 = std::chrono::steady_clock::now();
    if (!root || !tree) state.SkipWithError("archive did not read back");
    plist_free(tree);
    ours += seconds(t0, t1);
    theirs += seconds(t1, t2);
    state.SetIterationTime(seconds(t0, t1));
  }
  state.counters["objects"] = static_cast<double>(plistObjectCount(bytes));
  state.counters["libplist_s"] = theirs / static_cast<double>(state.iterations());
  state.counters["ratio_vs_libplist"] = ours / theirs;
}

}  // namespace

// libplist's writer is quadratic (seconds per run at this size): few iterations.
BENCHMARK(BM_ArchiveWrite)->UseManualTime()->Iterations(benchSmokeCount(2))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArchiveRead)->UseManualTime()->Iterations(benchSmokeCount(5))->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
