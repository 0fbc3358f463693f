// The home folder's lock: see HomeFolderLock.h.
#include "platform/foundation/HomeFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/AppPaths.h"

namespace tarvo {

namespace {

long readHolder(int fd) {
  char buf[32] = {};
  const ssize_t n = pread(fd, buf, sizeof buf - 1, 0);
  if (n <= 0) return 0;
  char* end = nullptr;
  const long pid = std::strtol(buf, &end, 10);
  return end != buf && pid > 0 ? pid : 0;
}

void writeHolder(int fd) {
  const std::string text = std::to_string(static_cast<long>(getpid())) + "\n";
  if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, text.data(), text.size(), 0);
}

}  // namespace

HomeFolderLock::Outcome HomeFolderLock::take(const std::string& configFolder,
                                             std::unique_ptr<HomeFolderLock>& out, long* holder,
                                             std::string* error) {
  out.reset();
  if (holder) *holder = 0;
  const std::string path = configFolder + "/" + kFile;
  AppPaths::makeFolders(configFolder);
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    if (error) *error = path + ": " + std::strerror(errno);
    return Outcome::Unlocked;
  }
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    const int err = errno;
    if (err == EWOULDBLOCK) {
      if (holder) *holder = readHolder(fd);
      close(fd);
      return Outcome::InUse;
    }
    close(fd);
    if (error) *error = path + ": " + std::strerror(err);
    return Outcome::Unlocked;
  }
  writeHolder(fd);
  out.reset(new HomeFolderLock(fd));
  return Outcome::Held;
}

HomeFolderLock::~HomeFolderLock() {
  close(fd_);
}

}  // namespace tarvo
