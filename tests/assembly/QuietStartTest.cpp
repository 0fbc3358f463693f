// The terminal of a real start: the `tarvo` program, headless on SDL's dummy
// drivers, with no JACK server and fresh settings (no cloud keys), quitting a
// second after its first frame. By default it prints only its own start lines;
// TARVO_VERBOSE=1 brings back the trace lines and the libraries' messages.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct AppRun {
  int status = -1;  // exit status, -1 when it had to be killed
  std::string out, err;
};

std::string readAll(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs the app with `env` added to this process's environment, its output in
// files; killed if it has not ended within two minutes.
AppRun runApp(const std::string& dir, const std::vector<std::string>& env) {
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("TARVO_VERBOSE=", 0) != 0) vars.push_back(v);
  }
  vars.insert(vars.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = {TARVO_APP_PATH, "--headless", "--quit-after", "1"};
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, (dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  AppRun run;
  if (spawned != 0) return run;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      status = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  run.status = status >= 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = readAll(dir + "/out");
  run.err = readAll(dir + "/err");
  return run;
}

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
