// Which file a path names, as far as telling "still the same file" goes: its
// device, inode, size and modification time. A file renamed over the path,
// removed, or written to in place by another program answers differently.
#pragma once

#include <sys/stat.h>

#include <optional>
#include <string>

namespace tarvo {

struct FileIdentity {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{};

  static FileIdentity of(const struct stat& st);
  // The file `path` names, through symbolic links (a write through a link
  // replaces the file at its end); none when there is no such file, or when
  // it cannot be looked at: `error` (optional) then holds errno (ENOENT: there
  // is no such file, or a link leads nowhere).
  static std::optional<FileIdentity> at(const std::string& path, int* error = nullptr);

  bool operator==(const FileIdentity& o) const {
    return device == o.device && inode == o.inode && size == o.size && modified.tv_sec == o.modified.tv_sec &&
           modified.tv_nsec == o.modified.tv_nsec;
  }
  bool operator!=(const FileIdentity& o) const { return !(*this == o); }
};

}  // namespace tarvo
