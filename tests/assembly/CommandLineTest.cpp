// The `tarvo` program's options as a user types them: --help and -h print one
// line per option on stdout, --version the version, both exit 0 without
// starting the app; an unknown option is an error on stderr with status 2.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "assembly/AppProcess.h"

namespace {

namespace fs = std::filesystem;

class CommandLine : public ::testing::Test {
 protected:
  std::string dir;
  std::vector<std::string> env;
  void SetUp() override {
    char tmpl[] = "/tmp/tarvo_cmdline_XXXXXX";
    dir = mkdtemp(tmpl);
    env = {"TARVO_HOME=" + dir + "/home", "SDL_AUDIODRIVER=dummy", "SDL_VIDEODRIVER=dummy"};
  }
  void TearDown() override { fs::remove_all(dir); }

  struct Run {
    int status;
    std::string out, err;
  };
  Run run(const std::vector<std::string>& args) {
    AppProcess app(dir, args, env);
    const int status = app.waitForExit();
    return {status, app.out(), app.err()};
  }
};

TEST_F(CommandLine, HelpListsEveryOptionWithWhatItDoes) {
  for (const char* help : {"--help", "-h"}) {
    const Run run = this->run({help});
    EXPECT_EQ(run.status, 0) << help << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.rfind("usage: tarvo", 0), 0u) << run.out;
    for (const char* option : {"--headless", "--quit-after SECONDS", "--snapshot FILE.png",
                               "--window-size WxH", "-h, --help", "--version"}) {
      const size_t at = run.out.find("\n  " + std::string(option) + "  ");
      ASSERT_NE(at, std::string::npos) << option << "\n" << run.out;
      // Something said after the option on its line.
      const size_t end = run.out.find('\n', at + 1);
      EXPECT_GT(end - at, 30u) << option;
    }
  }
  EXPECT_FALSE(fs::exists(dir + "/home")) << "the app started";
}

TEST_F(CommandLine, VersionPrintsTheVersion) {
  const Run run = this->run({"--version"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "Tarvo " TARVO_VERSION "\n");
  EXPECT_EQ(run.err, "");
}

TEST_F(CommandLine, AnUnknownOptionIsAnError) {
  for (std::vector<std::string> args : {std::vector<std::string>{"--bogus"}, {"--quit-after"}}) {
    const Run run = this->run(args);
    EXPECT_EQ(run.status, 2) << args[0];
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(args[0]), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: tarvo"), std::string::npos) << run.err;
  }
}

}  // namespace
