// One private temporary folder per run of the app, on the data volume beside
// Documents (so recordings never fill RAM and free-space checks read the disk
// they are written to). A run holds an exclusive lock on its folder for as long
// as it lives; a folder whose lock can be taken belongs to a run that ended
// (cleanly or not), and only such folders may be swept at start-up.
//
// A new folder is made under a hidden name, locked, then renamed to
// "tarvo-run-…", so a sweeping run never sees a run folder before its lock is
// held. Only folders of this user that carry that name are ever swept (see
// OwnEntries): a "run-logs" folder of the user's in the same place is theirs.
#pragma once

#include <string>
#include <vector>

namespace tarvo {

class RunFolderLock {
 public:
  static constexpr const char* kPrefix = "tarvo-run-";
  static constexpr const char* kLockFile = ".lock";

  // Makes and locks a new run folder (0700) inside `root`; "" on failure.
  // The lock lasts until release() or the end of the process.
  static std::string makeLockedFolder(const std::string& root, int* lockFd);
  static void release(int lockFd);

  // The run folders in `root` whose lock nobody holds, except `own`.
  static std::vector<std::string> unlockedFolders(const std::string& root, const std::string& own);
  // Takes the lock of `folder` if nobody holds it: the descriptor (release it
  // after removing the folder), or -1.
  static int tryLock(const std::string& folder);
};

}  // namespace tarvo
