// The app's own entries among the user's: see OwnEntries.h.
#include "platform/foundation/OwnEntries.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>

namespace tarvo {

namespace {
// An absolute path of plain names: no "." or "..", no empty name, no trailing
// slash, so that the folders above it are what its text says they are.
bool plainPath(const std::string& path) {
  // The walk starts past the leading slash, which callers check first. The <= lets a trailing
  // slash give one last empty name: for "/x/" start reaches 3, the size, and the path is refused,
  // as is "/" alone.
  for (size_t start = 1; start <= path.size();) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string name = path.substr(start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    start = end + 1;
  }
  return true;
}
}  // namespace

bool OwnEntries::marked(const std::string& name) {
  // The first mark counts only at position 0, so "my-tarvo-run" stays the user's, while the
  // temporary mark counts anywhere in the name.
  return name.rfind(kNameMark, 0) == 0 || name.find(kTemporaryMark) != std::string::npos;
}

bool OwnEntries::isOwn(const std::string& path, Kind kind) {
  const size_t slash = path.rfind('/');
  if (!marked(slash == std::string::npos ? path : path.substr(slash + 1))) return false;
  struct stat st {};
  // A link is judged as itself here, so it fails both type tests below, whatever it points to.
  if (lstat(path.c_str(), &st) != 0 || st.st_uid != geteuid()) return false;
  return kind == Kind::kFile ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode);
}

bool OwnEntries::sweepable(const std::string& folder, Folder where) {
  struct stat st {};
  const int got = where == Folder::kBelow ? lstat(folder.c_str(), &st) : stat(folder.c_str(), &st);
  // A shared folder usually belongs to root, so its owner is not compared; isOwn() still checks
  // the owner of each entry.
  return got == 0 && S_ISDIR(st.st_mode) && (where == Folder::kShared || st.st_uid == geteuid());
}

std::vector<std::string> OwnEntries::in(const std::string& folder, Kind kind, Folder where) {
  std::vector<std::string> names;
  if (!sweepable(folder, where)) return names;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return names;
  while (const dirent* e = readdir(dir)) {
    const std::string name = e->d_name;
    if (name != "." && name != ".." && isOwn(folder + "/" + name, kind)) names.push_back(name);
  }
  closedir(dir);
  // readdir gives no fixed order. The list is complete and the folder closed before a caller acts
  // on it, so removing entries cannot disturb the walk.
  std::sort(names.begin(), names.end());
  return names;
}

bool OwnEntries::removable(const std::string& path) {
  if (path.empty() || path.front() != '/' || !plainPath(path)) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || st.st_uid != geteuid()) return false;
  // Sockets, pipes and devices stop here. A link passes but fails isOwn() below, so only an own
  // folder above it can make it removable.
  if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
  if (isOwn(path, S_ISDIR(st.st_mode) ? Kind::kFolder : Kind::kFile)) return true;
  // Up from it: every folder on the way is this user's and no link, until
  // one of them is the app's own.
  for (size_t slash = path.rfind('/'); slash != std::string::npos && slash > 0;
       slash = path.rfind('/', slash - 1)) {
    // For "/d/tarvo-run-a/x/y" this checks "/d/tarvo-run-a/x", then "/d/tarvo-run-a", which ends
    // the walk; "/d" is never looked at.
    const std::string folder = path.substr(0, slash);
    struct stat up {};
    if (lstat(folder.c_str(), &up) != 0 || !S_ISDIR(up.st_mode) || up.st_uid != geteuid()) return false;
    if (isOwn(folder, Kind::kFolder)) return true;
  }
  return false;
}

bool OwnEntries::remove(const std::string& path) {
  struct stat st {};
  // Asked before removable(), so a missing entry counts as gone even where its path would be
  // refused. Any other error, such as a denied lookup, is a failure.
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!removable(path)) return false;
  std::error_code ec;
  // With the error code nothing is thrown; a removal that fails midway returns false and may have
  // deleted part of the tree.
  std::filesystem::remove_all(path, ec);
  return !ec;
}

bool OwnEntries::removableWithin(const std::string& path, const std::string& folder) {
  if (folder.empty() || folder.front() != '/' || !plainPath(folder)) return false;
  // The slash test keeps "/a/kits2/x" out of "/a/kits"; the size test before it keeps that index
  // in range and refuses the folder itself.
  if (path.size() <= folder.size() + 1 || path.compare(0, folder.size(), folder) != 0 ||
      path[folder.size()] != '/' || !plainPath(path))
    return false;
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid()) return false;
  // Down from it, each name looked at as it is, a link never followed.
  for (size_t slash = path.find('/', folder.size() + 1);; slash = path.find('/', slash + 1)) {
    // With folder "/k" and path "/k/a/b", "/k/a" must be a folder, then "/k/a/b" is the entry
    // itself.
    const std::string at = slash == std::string::npos ? path : path.substr(0, slash);
    if (lstat(at.c_str(), &st) != 0 || st.st_uid != geteuid()) return false;
    if (slash == std::string::npos) return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode);
    if (!S_ISDIR(st.st_mode)) return false;
  }
}

bool OwnEntries::removeWithin(const std::string& path, const std::string& folder) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
  if (!removableWithin(path, folder)) return false;
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  return !ec;
}

}  // namespace tarvo
