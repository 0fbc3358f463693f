// The `tarvo` program run by a test: started with variables added to this
// process's environment (TARVO_VERBOSE left out, the variables given replacing its own), its output in files of a
// folder, ended by the test or killed when it overstays.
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

namespace apptest {

struct AppRun {
  int status = -1;  // exit status, -1 when it had to be killed
  std::string out, err;
};

inline std::string readAll(const std::string& path) {
  std::ifstream f(path);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// The environment of a start on a fresh desktop: home, config and data in
// `dir`, SDL's dummy drivers and no JACK server.
inline std::vector<std::string> freshDesktop(const std::string& dir) {
  return {"TARVO_HOME=" + dir + "/home", "XDG_CONFIG_HOME=" + dir + "/config", "XDG_DATA_HOME=" + dir + "/data",
          // A server name nobody runs: the normal desktop without JACK.
          "JACK_DEFAULT_SERVER=tarvo-none-" + std::to_string(getpid()), "SDL_AUDIODRIVER=dummy",
          "SDL_VIDEODRIVER=dummy"};
}

// Starts the app with `args`; its output goes to `<dir>/<tag>out` and `<dir>/<tag>err`.
inline pid_t startApp(const std::string& dir, const std::vector<std::string>& env, std::vector<std::string> args,
                      const std::string& tag = "") {
  // A variable given in `env` replaces this process's own (another test may have set TARVO_HOME).
  auto given = [&env](const std::string& v) {
    const std::string name = v.substr(0, v.find('=') + 1);
    for (const std::string& e : env)
      if (e.rfind(name, 0) == 0) return true;
    return name == "TARVO_VERBOSE=";
  };
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (!given(v)) vars.push_back(v);
  }
  vars.insert(vars.end(), env.begin(), env.end());
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  args.insert(args.begin(), TARVO_APP_PATH);
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, (dir + "/" + tag + "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  posix_spawn_file_actions_addopen(&actions, 2, (dir + "/" + tag + "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  return spawned == 0 ? pid : -1;
}

// Waits for the app to end, killing it when it has not ended within two minutes.
inline AppRun waitApp(pid_t pid, const std::string& dir, const std::string& tag = "") {
  AppRun run;
  if (pid <= 0) return run;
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
  run.out = readAll(dir + "/" + tag + "out");
  run.err = readAll(dir + "/" + tag + "err");
  return run;
}

// Runs the app headless, quitting a second after its first frame.
inline AppRun runApp(const std::string& dir, const std::vector<std::string>& env) {
  return waitApp(startApp(dir, env, {"--headless", "--quit-after", "1"}), dir);
}

}  // namespace apptest
