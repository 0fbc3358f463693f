// LinkTarget: lstat first, realpath only for a link.
#include "platform/foundation/LinkTarget.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace tarvo {

namespace {

// The link's own text, for the message.
std::string linkText(const std::string& path) {
  char buf[PATH_MAX];
  const ssize_t n = readlink(path.c_str(), buf, sizeof buf);
  return n > 0 ? std::string(buf, size_t(n)) : std::string("?");
}

}  // namespace

bool LinkTarget::resolve(const std::string& path, std::string& target, std::string* error) {
  target = path;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved) {
    target = resolved;
    std::free(resolved);
    return true;
  }
  const int err = errno;
  if (error) {
    if (err == ENOENT)
      *error = path + " is a symbolic link to " + linkText(path) + ", which does not exist";
    else if (err == ELOOP)
      *error = path + " is a symbolic link that leads back to itself";
    else
      *error = "cannot follow the symbolic link " + path + ": " + std::strerror(err);
  }
  errno = err;
  return false;
}

}  // namespace tarvo
