// A JACK server for the tests of one test program: jackd on its dummy driver
// (no sound hardware), named after this process, started on first use and
// ended by its pid (at exit, or by a test that kills it). Waits are bounded.
// Without jackd installed the tests skip, except under CI, where they fail.
//   TARVO_REQUIRE_JACKD(44100);   // first statement of a test
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <jack/jack.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

// libjack's metadata calls open a Berkeley DB environment for the process and
// keep it to the end: not ours to free, so the leak check leaves it out.
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
  return "leak:libdb-5.3.so\n";
}

// How long a wait for the server or for a state lasts at most: only a guard
// against a hang, far beyond what a loaded machine takes.
constexpr double kJackWaitGuardSeconds = 120;

class JackTestServer {
 public:
  static JackTestServer& instance() {
    static JackTestServer server;
    return server;
  }
  ~JackTestServer() { stop(); }

  static bool installed() { return access("/usr/bin/jackd", X_OK) == 0; }

  // Runs the server at `rate` (restarting it at another rate); false with the reason when it does not answer.
  bool start(uint32_t rate, std::string* why) {
    if (pid_ > 0 && rate_ == rate && answers()) return true;
    stop();
    name_ = "tarvo-test-" + std::to_string(getpid());
    setenv("JACK_DEFAULT_SERVER", name_.c_str(), 1);
    const std::string r = std::to_string(rate);
    const char* argv[] = {"jackd", "--no-realtime", "-n", name_.c_str(), "-d",   "dummy",
                          "-r",    r.c_str(),       "-p", "256",         nullptr};
    // The server ends with this process, however it ends.
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      const int quiet = open("/dev/null", O_WRONLY);
      dup2(quiet, 1);
      dup2(quiet, 2);
      execv("/usr/bin/jackd", const_cast<char**>(argv));
      _exit(127);
    }
    if (pid_ < 0) {
      pid_ = 0;
      *why = "jackd could not be started";
      return false;
    }
    rate_ = rate;
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(kJackWaitGuardSeconds);
    while (std::chrono::steady_clock::now() < end) {
      if (answers()) return true;
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = 0;
        *why = "jackd ended at start";
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    stop();
    *why = "jackd did not answer within " + std::to_string(int(kJackWaitGuardSeconds)) + " s";
    return false;
  }

  // Ends the server by its pid and waits (bounded) for it to go.
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 100; ++i) {
      if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
        pid_ = 0;
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    pid_ = 0;
  }

  const std::string& name() const { return name_; }
  uint32_t rate() const { return rate_; }

 private:
  static bool answers() {
    // JACK prints every failed attempt; the probes fail until the server is up.
    jack_set_error_function([](const char*) {});
    jack_status_t status{};
    jack_client_t* probe = jack_client_open("tarvo-probe", JackNoStartServer, &status);
    if (!probe) return false;
    jack_client_close(probe);
    return true;
  }

  pid_t pid_ = 0;
  uint32_t rate_ = 0;
  std::string name_;
};

// Polls `condition` every 5 ms for at most `seconds`: the state a test waits
// for, never how long it took.
template <class Condition>
bool waitUntil(Condition condition, double seconds = kJackWaitGuardSeconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

#define TARVO_REQUIRE_JACKD(rate)                                                   \
  do {                                                                              \
    if (!JackTestServer::installed()) {                                             \
      if (std::getenv("CI")) FAIL() << "jackd is not installed (scripts/deps.txt)"; \
      GTEST_SKIP() << "jackd is not installed";                                     \
    }                                                                               \
    std::string why_;                                                               \
    ASSERT_TRUE(JackTestServer::instance().start(rate, &why_)) << why_;             \
  } while (0)
