// The file steps of the kit import (copies, renames, syncs) in one place, so
// that every write goes through the same checks and tests can inject faults:
// a full disk after some bytes, a failed rename, or a stop after any step.
// Thread-safe: the conversions call it from their queues.
#pragma once

#include <sys/types.h>

#include <string>

namespace tarvo {

class FileOps {
 public:
  virtual ~FileOps() = default;

  // The operations in use: the plain ones, or a test's.
  static FileOps& current();
  static void setForTests(FileOps* ops);

  // Copies `from` (a regular file of at most maxBytes) into `to`, created or
  // truncated, and syncs it to disk. On failure `to` is removed.
  bool copyAndSync(const std::string& from, const std::string& to, std::string* error,
                   unsigned long long maxBytes = 2ULL << 30);
  // Renames over `to`, then syncs the folder of `to`.
  bool renameOver(const std::string& from, const std::string& to, std::string* error);
  // Syncs a finished file's bytes to disk.
  bool syncFile(const std::string& path, std::string* error);
  // Syncs a folder's entries (files created or renamed in it) to disk.
  bool syncFolder(const std::string& folder, std::string* error);
  // A point between two steps (tests may stop the process there).
  virtual void step(const char* what) { (void)what; }

 protected:
  virtual ssize_t writeSome(int fd, const void* data, size_t size);
  virtual int renameFile(const char* from, const char* to);
};

}  // namespace tarvo
