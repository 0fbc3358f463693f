// Link opening through xdg-open. The child is reaped by a detached thread
// waiting on its pid so no zombie is left behind, and the spawn call never
// blocks on the handler itself. Its outputs share one pipe, read by a second
// detached thread until every writer has closed it: a browser the helper
// started may keep it open long after the helper has ended, and must not
// find it closed under it.
#include "platform/ui/URLOpener.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadName.h"

extern char** environ;

namespace tarvo {
namespace {

bool startsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::strlen(prefix);
  if (s.size() < n) return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}

// Writes what a helper prints to the trace, a line at a time, until the
// pipe's last writer has closed it; then closes the reading end.
void traceOutput(int fd, const std::string& program) {
  std::FILE* in = ::fdopen(fd, "r");
  if (!in) {
    ::close(fd);
    return;
  }
  char* line = nullptr;
  size_t size = 0;
  ssize_t n = 0;
  while ((n = ::getline(&line, &size, in)) >= 0) {
    if (n > 0 && line[n - 1] == '\n') line[n - 1] = '\0';
    TLOG("%s: %s", program.c_str(), line);
  }
  std::free(line);
  std::fclose(in);
}

// The link as it may be logged: control characters shown as '?', so a
// refused link cannot forge log lines.
std::string printable(const std::string& url) {
  std::string out = url.substr(0, 200);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

}  // namespace

URLOpener& URLOpener::shared() {
  static URLOpener opener;
  return opener;
}

bool URLOpener::isAllowed(const std::string& url) {
  size_t rest = 0;
  if (startsWithNoCase(url, "http://"))
    rest = 7;
  else if (startsWithNoCase(url, "https://"))
    rest = 8;
  else if (startsWithNoCase(url, "mailto:"))
    rest = 7;
  else
    return false;
  if (url.size() <= rest) return false;  // a scheme alone names nothing
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;  // spaces, newlines, NUL, other controls
  return true;
}

bool URLOpener::open(const std::string& url) {
  if (!isAllowed(url)) {
    TLOG("Refused to open link:%s", printable(url).c_str());
    return false;
  }
  std::vector<std::string> argv{"xdg-open", url};
  bool started = launcher_ ? launcher_(argv) : spawn(argv);
  if (!started) TNOTICE("Could not open the link %s: is xdg-open installed?", printable(url).c_str());
  return started;
}

void URLOpener::setLauncher(Launcher launcher) {
  launcher_ = std::move(launcher);
}

bool URLOpener::spawn(const std::vector<std::string>& argv, std::function<void(bool succeeded)> ended) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  int output[2];
  if (::pipe2(output, O_CLOEXEC) != 0) {
    TLOG("pipe for %s failed:%s", argv[0].c_str(), std::strerror(errno));
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, output[1], STDERR_FILENO);
  pid_t pid = 0;
  const int err = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(output[1]);
  if (err != 0) {
    ::close(output[0]);
    TLOG("posix_spawnp %s failed:%s", argv[0].c_str(), std::strerror(err));
    return false;
  }
  std::thread reader(traceOutput, output[0], argv[0]);
  ThreadName::set(reader, "helper-output");
  reader.detach();
  std::thread reaper([pid, program = argv[0], ended = std::move(ended)] {
    int status = 0;
    pid_t reaped = -1;
    while ((reaped = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    // A child that cannot be waited for is taken as ended well: nothing says otherwise.
    const bool succeeded = reaped != pid || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (!succeeded)
      TLOG("%s ended with status %d", program.c_str(), WIFEXITED(status) ? WEXITSTATUS(status) : -1);
    if (ended) RunLoop::main().performOnMain([ended, succeeded] { ended(succeeded); });
  });
  ThreadName::set(reaper, "url-reaper");
  reaper.detach();
  return true;
}

}  // namespace tarvo
