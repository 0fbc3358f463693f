// The terminal of a real start: the `tarvo` program, headless on SDL's dummy
// drivers, with no JACK server and fresh settings (no cloud keys), quitting a
// second after its first frame. By default it prints only its own start lines;
// TARVO_VERBOSE=1 brings back the trace lines and the libraries' messages.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "assembly/AppProcess.h"

namespace {

namespace fs = std::filesystem;

using apprun::AppRun;
using apprun::runApp;

class QuietStart : public ::testing::Test {
 protected:
  std::string dir;
  std::vector<std::string> env;
  void SetUp() override {
    char tmpl[] = "/tmp/tarvo_quiet_XXXXXX";
    dir = mkdtemp(tmpl);
    fs::create_directories(dir + "/home");
    fs::create_directories(dir + "/config");
    env = {"TARVO_HOME=" + dir + "/home", "XDG_CONFIG_HOME=" + dir + "/config",
           "XDG_DATA_HOME=" + dir + "/data",
           // A server name nobody runs: the normal desktop without JACK.
           "JACK_DEFAULT_SERVER=tarvo-none-" + std::to_string(getpid()), "SDL_AUDIODRIVER=dummy",
           "SDL_VIDEODRIVER=dummy"};
  }
  void TearDown() override { fs::remove_all(dir); }
};

TEST_F(QuietStart, PrintsOnlyItsOwnStartLines) {
  const AppRun run = runApp(dir, env);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  EXPECT_EQ(run.err, "");
  // The start lines, each on its own, and nothing else.
  const std::regex start(
      "Tarvo [0-9.]+\n"
      "Documents: .+\n"
      "Config: +.+\n"
      "Bundle: +.+\n"
      "first frame presented after [0-9]+ ms\n");
  EXPECT_TRUE(std::regex_match(run.out, start)) << run.out;
}

TEST_F(QuietStart, VerboseBringsBackTheTracesAndTheLibrariesMessages) {
  env.push_back("TARVO_VERBOSE=1");
  const AppRun run = runApp(dir, env);
  ASSERT_EQ(run.status, 0) << run.out << run.err;
  for (const char* said : {"[Line ", "realscreensize", "IAA Error Publishing", "JACK"})
    EXPECT_NE(run.err.find(said), std::string::npos) << said << "\n" << run.err;
  EXPECT_EQ(run.out.rfind("Tarvo ", 0), 0u) << run.out;
}

}  // namespace
