// A path's file identity from stat.
#include "platform/foundation/FileIdentity.h"

#include <cerrno>

namespace tarvo {

FileIdentity FileIdentity::of(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  id.modified = st.st_mtim;
  return id;
}

// errno is copied straight after stat, before another call can change it. On success `*error`
// becomes 0, so a caller need not set it first.
std::optional<FileIdentity> FileIdentity::at(const std::string& path, int* error) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (error) *error = errno;
    return std::nullopt;
  }
  if (error) *error = 0;
  return of(st);
}

}  // namespace tarvo
