// One running copy of the app per home folder: exclusive advisory locks
// (flock) held for as long as the process lives, on the config folder itself
// and on the lock file in it. The system drops them when the process ends,
// however it ends (a crash or a kill included), so a lock is never left
// behind; the descriptors are closed on exec, so a program the app starts
// never inherits them.
//
// The folder's lock keeps a second copy out whatever stands at the lock
// file's name; the lock file, when it is a plain file of this user's with no
// other name, also holds the holder's process number, which a second copy
// reads to say who holds the folder. Nothing else is ever written into.
//
// Another user may lock the folder too when its mode lets them open it
// (0755), or the file: such a lock is not another copy's and never stops a
// start. A lock keeps a start out only when the system names a process of
// this user, or of the owner of what is locked, as its holder (or names none
// and nobody else can open what is locked).
#pragma once

#include <memory>
#include <string>

namespace tarvo {

class HomeFolderLock {
 public:
  static constexpr const char* kFile = "tarvo.lock";

  enum class Outcome {
    Held,       // this process holds the folder
    InUse,      // another process holds it
    Unlocked,   // nothing could be locked (the folder cannot be made or opened): nothing to hold
  };

  // Takes the lock of `configFolder` (made when missing). With InUse,
  // `holder` is the other process's number when it could be read (else 0).
  // `error` tells why when the answer is Unlocked.
  static Outcome take(const std::string& configFolder, std::unique_ptr<HomeFolderLock>& out, long* holder,
                      std::string* error);

  ~HomeFolderLock();
  HomeFolderLock(const HomeFolderLock&) = delete;
  HomeFolderLock& operator=(const HomeFolderLock&) = delete;

 private:
  HomeFolderLock(int folderFd, int fileFd) : folderFd_(folderFd), fileFd_(fileFd) {}
  int folderFd_;  // -1 when not held
  int fileFd_;    // -1 when not held
};

}  // namespace tarvo
