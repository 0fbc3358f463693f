// Run folders and their locks: see RunFolderLock.h.
#include "platform/foundation/RunFolderLock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/AppPaths.h"

namespace tarvo {

namespace {
int lockFolder(const std::string& folder, bool create) {
  const std::string path = folder + "/" + RunFolderLock::kLockFile;
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
  if (fd < 0) return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}
}  // namespace

std::string RunFolderLock::makeLockedFolder(const std::string& root, int* lockFd) {
  *lockFd = -1;
  if (!AppPaths::makeFolders(root)) return {};
  std::string hidden = root + "/.new-XXXXXX";
  if (!mkdtemp(hidden.data())) return {};  // 0700
  const int fd = lockFolder(hidden, true);
  if (fd < 0) {
    rmdir(hidden.c_str());
    return {};
  }
  const std::string name = hidden.substr(hidden.size() - 6);
  const std::string folder = root + "/" + kPrefix + name;
  if (rename(hidden.c_str(), folder.c_str()) != 0) {
    close(fd);
    std::remove((hidden + "/" + kLockFile).c_str());
    rmdir(hidden.c_str());
    return {};
  }
  *lockFd = fd;
  return folder;
}

void RunFolderLock::release(int lockFd) {
  if (lockFd >= 0) close(lockFd);
}

int RunFolderLock::tryLock(const std::string& folder) {
  struct stat st {};
  if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return -1;
  return lockFolder(folder, true);
}

std::vector<std::string> RunFolderLock::unlockedFolders(const std::string& root, const std::string& own) {
  std::vector<std::string> found;
  DIR* dir = opendir(root.c_str());
  if (!dir) return found;
  while (dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name.rfind(kPrefix, 0) != 0) continue;
    const std::string folder = root + "/" + name;
    if (folder == own) continue;
    const int fd = tryLock(folder);
    if (fd < 0) continue;
    close(fd);
    found.push_back(folder);
  }
  closedir(dir);
  return found;
}

}  // namespace tarvo
