// The real `tarvo` program, with and without its window, told to end by a
// signal from outside (a terminal's Ctrl-C, a closed terminal, a session that
// ends): it quits as the window's close does, removing its run folder.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assembly/AppProcess.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> runFolders(const std::string& home) {
  std::vector<std::string> found;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(home + "/tmp", ec))
    if (e.path().filename().string().rfind("run-", 0) == 0) found.push_back(e.path().string());
  return found;
}

TEST(QuitSignals, EachEndsTheAppCleanlyWithOrWithoutItsWindow) {
  struct Case {
    bool headless;
    int sig;
  };
  const Case cases[] = {{true, SIGTERM},  {true, SIGINT},  {true, SIGHUP},
                        {false, SIGTERM}, {false, SIGINT}, {false, SIGHUP}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.headless ? "headless, " : "window, ") + strsignal(c.sig));
    char tmpl[] = "/tmp/tarvo_signals_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    fs::create_directories(dir + "/home");
    fs::create_directories(dir + "/config");
    {
      AppProcess app(dir, c.headless ? std::vector<std::string>{"--headless"} : std::vector<std::string>{},
                     AppProcess::environmentIn(dir));
      ASSERT_TRUE(app.started());
      // Signalled only once its first frame is out: the app is up and its run folder made.
      ASSERT_TRUE(app.waitForOutput("first frame presented")) << app.out() << app.err();
      ASSERT_EQ(runFolders(dir + "/home").size(), 1u);
      ASSERT_TRUE(app.signal(c.sig));
      EXPECT_EQ(app.waitForExit(), 0) << app.out() << app.err();
    }
    EXPECT_TRUE(runFolders(dir + "/home").empty());
    fs::remove_all(dir);
  }
}

}  // namespace
