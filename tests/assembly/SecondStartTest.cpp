// Two starts of the `tarvo` program on one home folder used before: while the first runs,
// the second says so in the terminal and ends without changing a thing there;
// once the first is killed, leaving no chance to clean up, the next start
// runs.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <tuple>

#include "assembly/AppProcess.h"

namespace {

namespace fs = std::filesystem;

// Every entry under `root`: its kind, size, modification time and inode.
using Tree = std::map<std::string, std::tuple<int, long long, long long, long long>>;
Tree treeOf(const fs::path& root) {
  Tree tree;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(root, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    struct stat st {};
    if (lstat(it->path().c_str(), &st) != 0) continue;
    tree[it->path().string()] = {static_cast<int>(st.st_mode), static_cast<long long>(st.st_size),
                                 static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec,
                                 static_cast<long long>(st.st_ino)};
  }
  return tree;
}

struct SecondStart : ::testing::Test {
  std::string dir;
  std::vector<std::string> env;
  void SetUp() override {
    char tmpl[] = "/tmp/tarvo_second_XXXXXX";
    dir = mkdtemp(tmpl);
    for (const char* run : {"prime", "first", "second", "third"}) fs::create_directories(dir + "/" + run);
    env = AppProcess::environmentIn(dir + "/desktop");
  }
  void TearDown() override { fs::remove_all(dir); }
  // One headless start that quits `seconds` after its first frame; its exit status.
  int runOnce(const char* run, std::string* out, std::string* err, const char* seconds = "1") {
    AppProcess app(dir + "/" + run, {"--headless", "--quit-after", seconds}, env);
    const int status = app.waitForExit();
    *out = app.out();
    *err = app.err();
    return status;
  }
};

TEST_F(SecondStart, RefusesWhileTheFirstRunsAndStartsOnceItWasKilled) {
  std::string out, err;
  // A run before, so that the first start below has no first-launch work
  // still being written in the background while the home folder is compared.
  // It lasts past the two seconds after which a start first writes the sound
  // settings: a first start that had to write them would do so while the
  // folder is being compared, whenever its second start ran late.
  ASSERT_EQ(runOnce("prime", &out, &err, "3"), 0) << err;
  ASSERT_TRUE(fs::exists(dir + "/desktop/home/Documents/.data/savedSessions/audioEngineSession"));
  auto first = std::make_unique<AppProcess>(dir + "/first", std::vector<std::string>{"--headless", "--quit-after", "600"},
                                            env);
  ASSERT_TRUE(first->started());
  const pid_t firstPid = first->pid();
  ASSERT_TRUE(first->waitForOutput("first frame presented")) << first->err();
  const Tree before = treeOf(dir + "/desktop");
  ASSERT_FALSE(before.empty());

  EXPECT_EQ(runOnce("second", &out, &err), 1) << out << err;
  EXPECT_EQ(out, "");
  EXPECT_NE(err.find("already running on this home folder (process " + std::to_string(firstPid) + ")"),
            std::string::npos)
      << err;
  const Tree after = treeOf(dir + "/desktop");
  for (const auto& [path, entry] : after) {
    auto was = before.find(path);
    EXPECT_TRUE(was != before.end() && was->second == entry) << "changed by the refused start: " << path;
  }
  for (const auto& [path, entry] : before) EXPECT_TRUE(after.count(path)) << "removed by the refused start: " << path;

  // Killed with no chance to clean up (the destructor kills it).
  first.reset();
  EXPECT_EQ(runOnce("third", &out, &err), 0) << out << err;
  EXPECT_NE(out.find("first frame presented"), std::string::npos) << out;
}


// A config folder that can be neither made nor opened leaves nothing to lock:
// the start runs, and says on the terminal (and in the window) that a second
// copy is not kept out.
TEST_F(SecondStart, AStartThatCanLockNothingRunsAndSaysSo) {
  fs::create_directories(dir + "/desktop/home");
  std::ofstream(dir + "/desktop/home/config") << "a file where the config folder goes";
  env.push_back("TARVO_VERBOSE=1");  // traces the alerts shown
  AppProcess app(dir + "/first", {"--headless", "--quit-after", "1"}, env);
  EXPECT_EQ(app.waitForExit(), 0) << app.err();
  EXPECT_NE(app.out().find("first frame presented"), std::string::npos) << app.out();
  EXPECT_NE(app.err().find("Could not lock the home folder, another copy of Tarvo may use it too"),
            std::string::npos)
      << app.err();
  EXPECT_NE(app.err().find("alert:  / Tarvo could not lock its settings folder " + dir + "/desktop/home/config"),
            std::string::npos)
      << app.err();
}

}  // namespace
