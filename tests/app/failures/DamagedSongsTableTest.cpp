// Twenty damaged song files on the home page, each opened by a tap: the app
// stays on the home page with its background stage and an alert naming the
// song, writes nothing, and leaves the damaged file as it was. A FIFO is
// refused without being opened (opening it would wait for a writer) and a
// file far larger than any song is refused without being read.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <random>
#include <thread>

#include "app/failures/FailuresFixture.h"
#include "platform/foundation/BinaryPlist.h"

namespace {

struct Damage {
  const char* name;
  std::function<void(const std::string& good, const std::string& path)> make;
};

std::string cut(const std::string& s, size_t n) {
  return s.substr(0, std::min(n, s.size()));
}
std::string withByte(std::string s, size_t fromEnd, char v) {
  s[s.size() - fromEnd] = v;
  return s;
}
std::string plist(const tarvo::Value& v) {
  auto b = tarvo::BinaryPlist::write(v);
  return std::string(b.begin(), b.end());
}
void put(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The binary plist trailer is the last 32 bytes: 6 unused, the offset size,
// the reference size, then the object count, the top object and the offset
// table's position (8 bytes each).
const std::vector<Damage>& damages() {
  static const std::vector<Damage> table = {
      {"d01_empty", [](const std::string&, const std::string& p) { put(p, ""); }},
      {"d02_one_byte", [](const std::string& g, const std::string& p) { put(p, cut(g, 1)); }},
      {"d03_header_only", [](const std::string& g, const std::string& p) { put(p, cut(g, 8)); }},
      {"d04_quarter", [](const std::string& g, const std::string& p) { put(p, cut(g, g.size() / 4)); }},
      {"d05_half", [](const std::string& g, const std::string& p) { put(p, cut(g, g.size() / 2)); }},
      {"d06_most", [](const std::string& g, const std::string& p) { put(p, cut(g, g.size() * 9 / 10)); }},
      {"d07_last_byte_gone",
       [](const std::string& g, const std::string& p) { put(p, cut(g, g.size() - 1)); }},
      {"d08_trailer_zeroed",
       [](const std::string& g, const std::string& p) {
         put(p, g.substr(0, g.size() - 32) + std::string(32, '\0'));
       }},
      {"d09_offset_size_zero",
       [](const std::string& g, const std::string& p) { put(p, withByte(g, 26, 0)); }},
      {"d10_top_object_outside",
       [](const std::string& g, const std::string& p) { put(p, withByte(g, 9, char(0x7f))); }},
      {"d11_bad_magic", [](const std::string& g, const std::string& p) { put(p, "xplist00" + g.substr(8)); }},
      {"d12_random_bytes",
       [](const std::string& g, const std::string& p) {
         std::mt19937 rng(22);
         std::string s(g.size(), '\0');
         for (char& c : s) c = char(rng() & 0xff);
         put(p, s);
       }},
      {"d13_plist_of_a_string",
       [](const std::string&, const std::string& p) { put(p, plist(tarvo::Value("song"))); }},
      {"d14_archive_without_top",
       [](const std::string&, const std::string& p) {
         tarvo::Value d = tarvo::Value::dictionary();
         d.set("$archiver", tarvo::Value("NSKeyedArchiver"));
         d.set("$version", tarvo::Value(int64_t{100000}));
         tarvo::Value objects = tarvo::Value::array();
         objects.mutableArray().push_back(tarvo::Value("$null"));
         d.set("$objects", objects);
         put(p, plist(d));
       }},
      {"d15_text", [](const std::string&, const std::string& p) { put(p, "song 0003\n"); }},
      {"d16_a_picture",
       [](const std::string&, const std::string& p) {
         put(p, FailuresTest::bytesOf(tarvo::AppPaths::documents() + "/.data/screenshot/0003@2x.jpg"));
       }},
      {"d17_a_folder",
       [](const std::string&, const std::string& p) { fs::create_directories(p + "/inside"); }},
      {"d18_a_fifo",
       [](const std::string&, const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }},
      {"d19_endless_device",
       [](const std::string&, const std::string& p) { fs::create_symlink("/dev/zero", p); }},
      {"d20_far_too_large",
       [](const std::string&, const std::string& p) {
         put(p, "bplist00");
         fs::resize_file(p, uint64_t{4} << 30);  // sparse: takes no disk
       }},
  };
  return table;
}

// Watches a FIFO for a reader: a writer can open it without waiting only
// while someone has it open for reading, and that open also releases a reader
// blocked in open().
class FifoWatch {
 public:
  explicit FifoWatch(std::string path) : path_(std::move(path)), thread_([this] { run(); }) {}
  ~FifoWatch() {
    done_ = true;
    thread_.join();
  }
  bool opened() const { return opened_; }

 private:
  void run() {
    while (!done_) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
      if (fd >= 0) {
        opened_ = true;
        ::close(fd);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
  }
  std::string path_;
  std::atomic<bool> done_{false}, opened_{false};
  std::thread thread_;
};

}  // namespace

TEST_F(FailuresTest, TwentyDamagedSongsEachRefusedByATap) {
  launch();
  const std::string good = bytesOf(songsDir() + "/0003");
  ASSERT_GT(good.size(), 64u);
  for (const Damage& d : damages()) d.make(good, songsDir() + "/" + d.name);
  app.reset();
  launch();
  const std::string large = songsDir() + "/d20_far_too_large";
  const auto largeTime = fs::last_write_time(large);

  // Files under 1 MiB (the large damaged file is checked apart).
  const auto before = documentsSnapshot(1u << 20);
  for (const Damage& d : damages()) {
    SCOPED_TRACE(d.name);
    {
      std::unique_ptr<FifoWatch> watch;
      if (std::string(d.name) == "d18_a_fifo") watch = std::make_unique<FifoWatch>(songsDir() + "/" + d.name);
      tapTile(d.name);
      if (watch) {
        EXPECT_FALSE(watch->opened()) << "the FIFO was opened";
      }
    }
    EXPECT_EQ(UIController::instance().currentpage, 0);
    EXPECT_EQ(UIController::instance().stage, nullptr);
    ASSERT_NE(vc().homestage(), nullptr);
    EXPECT_FALSE(vc().homestage()->objects().empty());
    EXPECT_FALSE(vc().homestage()->paused);
    expectAlertOnMount(d.name);
    closeAlert();
    // As the stage's back button would.
    goHome();
    advance(0.5);
    EXPECT_EQ(changedPaths(before, documentsSnapshot(1u << 20)), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(songsDir() + "/homestage"));
  }
  // Then an autosave period: whatever any of the taps left to be saved later
  // would have been written by now.
  advance(11);
  EXPECT_EQ(changedPaths(before, documentsSnapshot(1u << 20)), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(songsDir() + "/homestage"));
  EXPECT_EQ(fs::file_size(large), uint64_t{4} << 30);
  EXPECT_EQ(fs::last_write_time(large), largeTime);
  EXPECT_TRUE(fs::is_fifo(songsDir() + "/d18_a_fifo"));
  EXPECT_TRUE(fs::is_directory(songsDir() + "/d17_a_folder"));
  EXPECT_EQ(HomeView::listsongfiles().size(), 40u);
}
