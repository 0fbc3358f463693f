// The home folder's lock: see HomeFolderLock.h.
#include "platform/foundation/HomeFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/foundation/AppPaths.h"

namespace tarvo {

namespace {

enum class Flock { Held, InUse, Failed };

// An exclusive lock on `fd`, taken without waiting; `why` says why it failed.
Flock lockNow(int fd, std::string& why) {
  while (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    if (errno == EWOULDBLOCK) return Flock::InUse;
    why = std::strerror(errno);
    return Flock::Failed;
  }
  return Flock::Held;
}

// The lock file, when it may be written: a plain file of this user's with no
// other name (never a link's target: O_NOFOLLOW; never a FIFO's wait:
// O_NONBLOCK), as the open descriptor itself shows. -1 otherwise, `why`
// saying why.
int openLockFile(const std::string& path, std::string& why) {
  const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) {
    why = std::strerror(errno);
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0)
    why = std::strerror(errno);
  else if (!S_ISREG(st.st_mode))
    why = "not a plain file";
  else if (st.st_nlink != 1)
    why = "the file has other names";
  else if (st.st_uid != geteuid())
    why = "the file belongs to another user";
  else
    return fd;
  close(fd);
  return -1;
}

void closeFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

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
  std::string folderWhy, fileWhy;
  int folderFd = open(configFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd < 0) folderWhy = std::strerror(errno);
  int fileFd = openLockFile(path, fileWhy);
  const Flock folder = folderFd >= 0 ? lockNow(folderFd, folderWhy) : Flock::Failed;
  // Once the folder is taken the file is only read, for the holder's number.
  const Flock file = fileFd < 0                ? Flock::Failed
                     : folder == Flock::InUse ? Flock::InUse
                                              : lockNow(fileFd, fileWhy);
  if (folder == Flock::InUse || file == Flock::InUse) {
    if (holder && fileFd >= 0) *holder = readHolder(fileFd);
    closeFd(folderFd);
    closeFd(fileFd);
    return Outcome::InUse;
  }
  if (folder == Flock::Failed) closeFd(folderFd);
  if (file == Flock::Failed) closeFd(fileFd);
  if (folderFd < 0 && fileFd < 0) {
    if (error) *error = configFolder + ": " + folderWhy + "; " + path + ": " + fileWhy;
    return Outcome::Unlocked;
  }
  if (fileFd >= 0) writeHolder(fileFd);
  out.reset(new HomeFolderLock(folderFd, fileFd));
  return Outcome::Held;
}

HomeFolderLock::~HomeFolderLock() {
  if (fileFd_ >= 0) close(fileFd_);
  if (folderFd_ >= 0) close(folderFd_);
}

}  // namespace tarvo
