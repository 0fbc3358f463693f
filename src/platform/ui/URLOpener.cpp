// Link opening through xdg-open. The child is reaped by a detached thread
// waiting on its pid so no zombie is left behind, and the spawn call never
// blocks on the handler itself.
#include "platform/ui/URLOpener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <thread>

#include "platform/foundation/Log.h"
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

bool URLOpener::spawn(const std::vector<std::string>& argv) {
  if (argv.empty()) return false;
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = 0;
  int err = posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ);
  if (err != 0) {
    TLOG("posix_spawnp %s failed:%s", argv[0].c_str(), std::strerror(err));
    return false;
  }
  std::thread reaper([pid] {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  });
  ThreadName::set(reaper, "url-reaper");
  reaper.detach();
  return true;
}

}  // namespace tarvo
