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
#include <map>
#include <string>
#include <thread>
#include <tuple>

#include "AppProcess.h"

namespace {

namespace fs = std::filesystem;
using apptest::AppRun;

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
  std::string dir, logs;
  std::vector<std::string> env;
  pid_t first = -1;
  void SetUp() override {
    char tmpl[] = "/tmp/tarvo_second_XXXXXX";
    dir = mkdtemp(tmpl);
    logs = dir + "/logs";
    fs::create_directories(logs);
    env = apptest::freshDesktop(dir + "/desktop");
  }
  void TearDown() override {
    if (first > 0) {
      kill(first, SIGKILL);
      waitpid(first, nullptr, 0);
    }
    fs::remove_all(dir);
  }
  // Waits (at most two minutes) until the first start has shown its first frame.
  bool firstIsUp() {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (std::chrono::steady_clock::now() < deadline) {
      if (apptest::readAll(logs + "/first-out").find("first frame presented") != std::string::npos) return true;
      if (waitpid(first, nullptr, WNOHANG) != 0) {
        first = -1;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
};

TEST_F(SecondStart, RefusesWhileTheFirstRunsAndStartsOnceItWasKilled) {
  // A run before, so that the first start below has no first-launch work
  // still being written in the background while the home folder is compared.
  const AppRun before0 =
      apptest::waitApp(apptest::startApp(logs, env, {"--headless", "--quit-after", "1"}, "prime-"), logs, "prime-");
  ASSERT_EQ(before0.status, 0) << before0.err;
  first = apptest::startApp(logs, env, {"--headless", "--quit-after", "600"}, "first-");
  ASSERT_GT(first, 0);
  ASSERT_TRUE(firstIsUp()) << apptest::readAll(logs + "/first-err");
  const Tree before = treeOf(dir + "/desktop");
  ASSERT_FALSE(before.empty());

  const AppRun second =
      apptest::waitApp(apptest::startApp(logs, env, {"--headless", "--quit-after", "1"}, "second-"), logs, "second-");
  EXPECT_EQ(second.status, 1) << second.out << second.err;
  EXPECT_EQ(second.out, "");
  EXPECT_NE(second.err.find("already running on this home folder (process " + std::to_string(first) + ")"),
            std::string::npos)
      << second.err;
  const Tree after = treeOf(dir + "/desktop");
  for (const auto& [path, entry] : after) {
    auto was = before.find(path);
    EXPECT_TRUE(was != before.end() && was->second == entry) << "changed by the refused start: " << path;
  }
  for (const auto& [path, entry] : before) EXPECT_TRUE(after.count(path)) << "removed by the refused start: " << path;

  kill(first, SIGKILL);
  waitpid(first, nullptr, 0);
  first = -1;
  const AppRun third =
      apptest::waitApp(apptest::startApp(logs, env, {"--headless", "--quit-after", "1"}, "third-"), logs, "third-");
  EXPECT_EQ(third.status, 0) << third.out << third.err;
  EXPECT_NE(third.out.find("first frame presented"), std::string::npos) << third.out;
}

}  // namespace
