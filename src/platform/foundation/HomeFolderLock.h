// One running copy of the app per home folder: an exclusive advisory lock
// (flock) on a file in the config folder, held for as long as the process
// lives. The system drops it when the process ends, however it ends (a crash
// or a kill included), so a lock is never left behind; the descriptor is
// closed on exec, so a program the app starts never inherits it.
//
// The holder writes its process number into the file: a second copy reads it
// to say who holds the folder.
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
    Unlocked,   // the lock file cannot be made (a read-only folder): nothing to hold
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
  explicit HomeFolderLock(int fd) : fd_(fd) {}
  int fd_;
};

}  // namespace tarvo
