// The home folder's lock: see HomeFolderLock.h.
#include "platform/foundation/HomeFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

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

// The users whose processes hold a flock on the file (dev, ino), as the
// system lists them; empty when it names none (no /proc, or holders this
// process cannot see, in another pid namespace).
std::vector<uid_t> flockHolders(dev_t dev, ino_t ino) {
  std::vector<uid_t> users;
  FILE* locks = std::fopen("/proc/locks", "re");
  if (!locks) return users;
  char line[256];
  while (std::fgets(line, sizeof line, locks)) {
    // "1: FLOCK  ADVISORY  WRITE 1234 fe:00:5678 0 EOF"; waiters are listed with "->" and hold nothing.
    char type[16] = {};
    long pid = 0;
    unsigned devMajor = 0, devMinor = 0;
    unsigned long inode = 0;
    if (std::sscanf(line, "%*d: %15s %*s %*s %ld %x:%x:%lu", type, &pid, &devMajor, &devMinor, &inode) != 5 ||
        std::strcmp(type, "FLOCK") != 0 || pid <= 0 || inode != ino || devMajor != major(dev) ||
        devMinor != minor(dev))
      continue;
    struct stat process {};
    if (stat(("/proc/" + std::to_string(pid)).c_str(), &process) == 0) users.push_back(process.st_uid);
  }
  std::fclose(locks);
  return users;
}

// Whether the lock on `fd` that kept this process out can be another copy's:
// its holder is a process of this user, or of the user who owns what is
// locked. Any user who can open a folder or file can lock it, so another
// user's lock on a config folder left readable (0755) says nothing about who
// uses this home, and never stops a start. When the system names no holder,
// the lock counts only if nobody but the owner (and root) can open what is
// locked.
bool heldByACopy(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return true;
  const std::vector<uid_t> holders = flockHolders(st.st_dev, st.st_ino);
  if (holders.empty()) return (st.st_mode & (S_ISDIR(st.st_mode) ? 0044 : 0066)) == 0;
  for (const uid_t holder : holders)
    if (holder == geteuid() || holder == st.st_uid) return true;
  return false;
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
  Flock folder = folderFd >= 0 ? lockNow(folderFd, folderWhy) : Flock::Failed;
  if (folder == Flock::InUse && !heldByACopy(folderFd)) {
    folder = Flock::Failed;
    folderWhy = "locked by another user's process";
  }
  // Once the folder is taken the file is only read, for the holder's number.
  Flock file = fileFd < 0                ? Flock::Failed
               : folder == Flock::InUse ? Flock::InUse
                                        : lockNow(fileFd, fileWhy);
  if (file == Flock::InUse && folder != Flock::InUse && !heldByACopy(fileFd)) {
    file = Flock::Failed;
    fileWhy = "locked by another user's process";
  }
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
