// The real `tarvo` program started from a test: its output goes to files in a
// folder of the test's, its environment is this process's with the test's
// variables set over it (a bare NAME without "=" unsets it; TARVO_VERBOSE
// dropped), and every wait has a deadline after which the program is killed.
// Optionally it runs in another working folder, through a command that
// execs it (`setpriv` to run it as another user), and from a copy of the
// program elsewhere (where another user can reach it). It runs in a process
// group of its own, and killing it kills the whole group: a process it
// started (SDL's message box shows in a child it forks) goes with it, rather
// than being left on the display.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

class AppProcess {
 public:
  static constexpr auto kDeadline = std::chrono::minutes(2);

  AppProcess(const std::string& dir, const std::vector<std::string>& args,
             const std::vector<std::string>& env, const std::string& workingFolder = "",
             const std::vector<std::string>& through = {}, const std::string& program = TARVO_APP_PATH)
      : dir_(dir) {
    // The test's own variables replace inherited ones of the same name (a
    // test of this process may have set TARVO_HOME for itself).
    auto nameOf = [](const std::string& v) { return v.substr(0, v.find('=')); };
    std::vector<std::string> vars;
    for (char** e = environ; *e; ++e) {
      const std::string v = *e;
      bool replaced = nameOf(v) == "TARVO_VERBOSE";
      for (const std::string& mine : env) replaced = replaced || nameOf(mine) == nameOf(v);
      if (!replaced) vars.push_back(v);
    }
    for (const std::string& mine : env)
      if (mine.find('=') != std::string::npos) vars.push_back(mine);
    std::vector<char*> envp;
    for (std::string& v : vars) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::vector<std::string> all = through;
    all.push_back(program);
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (dir + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (dir + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (!workingFolder.empty()) posix_spawn_file_actions_addchdir_np(&actions, workingFolder.c_str());
    if (posix_spawnp(&pid_, argv[0], &actions, &attributes, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
  }
  ~AppProcess() { killGroup(); }
  AppProcess(const AppProcess&) = delete;
  AppProcess& operator=(const AppProcess&) = delete;

  // A home of its own under `dir` (settings, documents, run folders), SDL's
  // dummy drivers and a JACK server name nobody runs: the normal desktop
  // without JACK.
  static std::vector<std::string> environmentIn(const std::string& dir) {
    return {"TARVO_HOME=" + dir + "/home",    "XDG_CONFIG_HOME=" + dir + "/config",
            "XDG_DATA_HOME=" + dir + "/data", "JACK_DEFAULT_SERVER=tarvo-none-" + std::to_string(getpid()),
            "SDL_AUDIODRIVER=dummy",          "SDL_VIDEODRIVER=dummy"};
  }

  bool started() const { return pid_ > 0; }
  // False once the program has ended (its status then kept for waitForExit).
  bool running() {
    int status = 0;
    if (pid_ <= 0 || waitpid(pid_, &status, WNOHANG) != pid_) return pid_ > 0;
    pid_ = -1;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return false;
  }
  pid_t pid() const { return pid_; }
  bool signal(int sig) const { return pid_ > 0 && kill(pid_, sig) == 0; }

  // Waits until the program's output holds `text`; false when it ended or the deadline passed first.
  bool waitForOutput(const std::string& text) { return waitForText(text, &AppProcess::out); }
  // The same for its error output (where the traces go).
  bool waitForErrorOutput(const std::string& text) { return waitForText(text, &AppProcess::err); }

  // The exit status; -1 when a signal ended the program or it had to be killed at the deadline.
  int waitForExit() {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (pid_ > 0) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        killGroup();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
  }

  std::string out() const { return readAll(dir_ + "/out"); }
  std::string err() const { return readAll(dir_ + "/err"); }

 private:
  // Kills the program and every process of its group, then reaps the program
  // (whose id, until then, still names the group).
  void killGroup() {
    if (pid_ <= 0) return;
    kill(-pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    status_ = -1;
  }
  bool waitForText(const std::string& text, std::string (AppProcess::*read)() const) {
    const auto deadline = std::chrono::steady_clock::now() + kDeadline;
    while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
      if ((this->*read)().find(text) != std::string::npos) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return (this->*read)().find(text) != std::string::npos;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  static std::string readAll(const std::string& path) {
    std::ifstream f(path);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
  }

  std::string dir_;
  pid_t pid_ = -1;
  int status_ = -1;
};
