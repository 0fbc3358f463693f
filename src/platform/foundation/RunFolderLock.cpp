// Run folders and their locks: see RunFolderLock.h.
#include "platform/foundation/RunFolderLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/OwnEntries.h"

namespace tarvo {

namespace {
int lockFolder(const std::string& folder, bool create) {
  const std::string path = folder + "/" + RunFolderLock::kLockFile;
  // Close-on-exec keeps a program started by the app from inheriting the descriptor, which would
  // hold the lock after the run ended.
  const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0), 0600);
  if (fd < 0) return -1;
  // The lock belongs to this open of the file, so a second open conflicts even within the same
  // process; it fails at once instead of waiting.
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
  // The leading dot keeps OwnEntries::marked() from matching, which is what hides the folder from
  // unlockedFolders().
  std::string hidden = root + "/." + kPrefix + "new-XXXXXX";
  if (!mkdtemp(hidden.data())) return {};  // 0700
  const int fd = lockFolder(hidden, true);
  if (fd < 0) {
    rmdir(hidden.c_str());
    return {};
  }
  // The six characters mkdtemp filled in are reused: ".tarvo-run-new-Ab12Cd" becomes
  // "tarvo-run-Ab12Cd". The lock follows the open file through the rename.
  const std::string name = hidden.substr(hidden.size() - 6);
  const std::string folder = root + "/" + kPrefix + name;
  if (rename(hidden.c_str(), folder.c_str()) != 0) {
    close(fd);
    // rmdir takes only an empty folder, so the lock file goes first.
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
  if (!OwnEntries::isOwn(folder, OwnEntries::Kind::kFolder)) return -1;
  // A missing lock file is created, so a run folder without one counts as unlocked.
  return lockFolder(folder, true);
}

std::vector<std::string> RunFolderLock::unlockedFolders(const std::string& root, const std::string& own) {
  std::vector<std::string> found;
  for (const std::string& name : OwnEntries::in(root, OwnEntries::Kind::kFolder, OwnEntries::Folder::kTop)) {
    const std::string folder = root + "/" + name;
    // Compared as text, so `own` must be spelled as makeLockedFolder() returned it for the same
    // root.
    if (name.rfind(kPrefix, 0) != 0 || folder == own) continue;
    const int fd = tryLock(folder);
    if (fd < 0) continue;
    // The lock is only probed; whoever removes the folder has to take it again with tryLock().
    close(fd);
    found.push_back(folder);
  }
  return found;
}

}  // namespace tarvo
