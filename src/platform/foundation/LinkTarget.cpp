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

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

// The missing file a chain of links ends at, as an absolute path in a folder
// that exists: "" when the chain ends elsewhere (a loop, a missing folder).
std::string missingEndOf(const std::string& path) {
  std::string at = path;
  for (int hop = 0; hop < 40; ++hop) {
    struct stat st {};
    if (lstat(at.c_str(), &st) != 0) {
      if (errno != ENOENT) return {};
      const size_t slash = at.rfind('/');
      const std::string name = slash == std::string::npos ? at : at.substr(slash + 1);
      char* folder = realpath(folderOf(at).c_str(), nullptr);
      if (!folder) return {};
      std::string end = folder;
      std::free(folder);
      if (name.empty() || name == "." || name == "..") return {};
      return (end == "/" ? "" : end) + "/" + name;
    }
    if (!S_ISLNK(st.st_mode)) return {};
    const std::string text = linkText(at);
    if (text == "?") return {};
    at = text[0] == '/' ? text : folderOf(at) + "/" + text;
  }
  return {};
}

}  // namespace

bool LinkTarget::resolve(const std::string& path, std::string& target, std::string* error, bool missingEnd) {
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
  if (err == ENOENT && missingEnd) {
    const std::string end = missingEndOf(path);
    if (!end.empty()) {
      target = end;
      return true;
    }
  }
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
