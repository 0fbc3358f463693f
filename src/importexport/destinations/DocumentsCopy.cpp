// link(2) refuses an existing target, which makes "no overwrite" atomic.
#include "importexport/destinations/DocumentsCopy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/foundation/Log.h"

namespace {

// Copies until end of file. A call interrupted by a signal is repeated, and a short write goes on
// from the first unwritten byte.
bool copyBytes(int from, int to) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(from, buffer, sizeof buffer);
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    ssize_t done = 0;
    while (done < n) {
      const ssize_t w = ::write(to, buffer + done, size_t(n - done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return false;
      done += w;
    }
  }
}

}  // namespace

// The number goes before the last dot: "a.b.wav" with 3 gives "a.b (3).wav". A name without a dot,
// or with its only dot in front, gets it at the end, so ".wav" becomes ".wav (2)".
std::string DocumentsCopy::numbered(const std::string& name, int n) {
  if (n <= 1) return name;
  const size_t dot = name.rfind('.');
  const std::string suffix = " (" + std::to_string(n) + ")";
  if (dot == std::string::npos || dot == 0) return name + suffix;
  return name.substr(0, dot) + suffix + name.substr(dot);
}

// A slash is refused because the name could then point outside the folder.
std::string DocumentsCopy::copy(const std::string& source, const std::string& folder, const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return {};
  const int from = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (from < 0) return {};
  // The temporary file lies in the target folder because a hard link cannot cross file systems.
  std::string temp = folder + "/.export.XXXXXX";
  const int to = ::mkostemp(temp.data(), O_CLOEXEC);
  if (to < 0) {
    ::close(from);
    return {};
  }
  bool ok = copyBytes(from, to) && ::fsync(to) == 0;
  ::close(from);
  ok = ::close(to) == 0 && ok;
  ::fchmodat(AT_FDCWD, temp.c_str(), 0644, 0);
  std::string written;
  // Tries the plain name, then (2) up to (999). Only a taken name moves on to the next number;
  // another error ends the loop.
  for (int n = 1; ok && n < 1000 && written.empty(); ++n) {
    const std::string target = folder + "/" + numbered(name, n);
    if (::link(temp.c_str(), target.c_str()) == 0)
      written = target;
    else if (errno != EEXIST)
      ok = false;
  }
  ::unlink(temp.c_str());
  if (!written.empty()) {
    // Syncing the folder makes the new name itself last through a crash.
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  } else {
    TLOG("The copy into the Documents folder failed");
  }
  return written;
}
