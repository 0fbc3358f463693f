// The app's own entries among the user's: see OwnEntries.h.
#include "platform/foundation/OwnEntries.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace tarvo {

bool OwnEntries::marked(const std::string& name) {
  return name.rfind(kNameMark, 0) == 0 || name.find(kTemporaryMark) != std::string::npos;
}

bool OwnEntries::isOwn(const std::string& path, Kind kind) {
  const size_t slash = path.rfind('/');
  if (!marked(slash == std::string::npos ? path : path.substr(slash + 1))) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || st.st_uid != geteuid()) return false;
  return kind == Kind::kFile ? S_ISREG(st.st_mode) : S_ISDIR(st.st_mode);
}

bool OwnEntries::sweepable(const std::string& folder, Folder where) {
  struct stat st {};
  const int got = where == Folder::kBelow ? lstat(folder.c_str(), &st) : stat(folder.c_str(), &st);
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
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tarvo
