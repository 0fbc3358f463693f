/*
 * Works out where the program keeps its documents, settings, temporary files and resources, from
 * environment variables first and the user's home or the executable's place otherwise. Answers are
 * cached in one shared record under a mutex, so later changes to the environment have no effect
 * until a reset. The mutex is not recursive: code that holds it must not call another function
 * that takes it. Further checks explain in words why a folder cannot be used.
 */
#include "platform/foundation/AppPaths.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/foundation/OwnEntries.h"
#include "platform/foundation/RunFolderLock.h"

namespace tarvo {
namespace {

// An unset optional means not worked out yet, while an empty documents or config string is a
// settled answer: there is no home. temporaryLock is the descriptor that keeps this run's
// temporary folder locked.
struct Resolved {
  std::optional<std::string> documents, temporary, bundle, config;
  int temporaryLock = -1;
};

// Callers hold pathsMutex() while they use the record.
Resolved& resolved() {
  static Resolved r;
  return r;
}
std::mutex& pathsMutex() {
  static std::mutex m;
  return m;
}

// An unset variable and an empty one look the same to callers.
std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

// A base-directory variable counts only as an absolute path.
std::string absoluteEnv(const char* name) {
  std::string v = env(name);
  return !v.empty() && v.front() == '/' ? v : std::string();
}

std::optional<std::string>& accountHomeForTests() {
  static std::optional<std::string> home;
  return home;
}

// Asks the password database for the effective user's home. The entry's strings lie in the local
// buffer, so the folder is copied out before returning. Where the system names no buffer size,
// 16,384 bytes are used.
std::string accountHome() {
  if (accountHomeForTests()) return *accountHomeForTests();
  const long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::string buffer(size > 0 ? static_cast<size_t>(size) : 16384, '\0');
  struct passwd entry {};
  struct passwd* found = nullptr;
  // getpwuid_r() returns 0 for an unknown user too, so `found` has to be checked as well.
  if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found || !found->pw_dir)
    return {};
  const std::string dir = found->pw_dir;
  return !dir.empty() && dir.front() == '/' ? dir : std::string();
}

// Under `base` (an XDG variable's value, else "~/fallback"), or "" without a home.
std::string baseFolder(const char* variable, const char* fallback) {
  const std::string base = absoluteEnv(variable);
  if (!base.empty()) return base;
  const std::string home = AppPaths::home();
  return home.empty() ? std::string() : home + fallback;
}

// The first folder of `path` or above it that belongs to another user, "" when none.
std::string otherUsersFolder(const std::string& path, uid_t* owner) {
  const uid_t me = geteuid();
  // Goes from the deepest folder upwards: /a/b/c, /a/b, /a, and stops before the root. Folders
  // that cannot be looked up, such as ones not made yet, are passed over.
  for (size_t end = path.size(); end != std::string::npos && end > 0; end = path.rfind('/', end - 1)) {
    const std::string folder = path.substr(0, end);
    struct stat st {};
    if (stat(folder.c_str(), &st) != 0) continue;
    // Folders of root are accepted, since the upper levels of a normal path belong to it.
    if (st.st_uid != me && st.st_uid != 0) {
      *owner = st.st_uid;
      return folder;
    }
  }
  return {};
}

std::string executableFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  // readlink() adds no terminating zero, so the string is built from the returned length.
  std::string p(buf, static_cast<size_t>(n));
  auto slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

}  // namespace

// Makes each level in turn, private to the user: for /a/b first /a, then /a/b. EEXIST is no
// failure here, but it is also what a plain file gives, so the closing stat() decides whether the
// result is a folder.
bool AppPaths::makeFolders(const std::string& path) {
  if (path.empty()) return false;
  std::string partial;
  size_t pos = 0;
  while (pos != std::string::npos) {
    pos = path.find('/', pos + 1);
    partial = path.substr(0, pos);
    if (partial.empty()) continue;
    if (mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// TARVO_HOME wins over the XDG folder. The returned reference points into the cached record and
// holds until resetForTests().
const std::string& AppPaths::documents() {
  std::lock_guard<std::mutex> lock(pathsMutex());
  auto& r = resolved();
  if (!r.documents) {
    std::string home = env("TARVO_HOME");
    if (!home.empty()) {
      r.documents = home + "/Documents";
    } else {
      const std::string data = baseFolder("XDG_DATA_HOME", "/.local/share");
      r.documents = data.empty() ? std::string() : data + "/tarvo/Documents";
    }
  }
  return *r.documents;
}

const std::string& AppPaths::config() {
  std::lock_guard<std::mutex> lock(pathsMutex());
  auto& r = resolved();
  if (!r.config) {
    std::string home = env("TARVO_HOME");
    if (!home.empty()) {
      r.config = home + "/config";
    } else {
      const std::string cfg = baseFolder("XDG_CONFIG_HOME", "/.config");
      r.config = cfg.empty() ? std::string() : cfg + "/tarvo";
    }
  }
  return *r.config;
}

// The parent of the documents folder: /x/tarvo/Documents gives /x/tarvo.
std::string AppPaths::dataFolder() {
  const std::string& docs = documents();
  const size_t slash = docs.rfind('/');
  return slash == std::string::npos ? std::string(".") : docs.substr(0, slash);
}

std::string AppPaths::temporaryRoot() {
  return dataFolder() + "/tmp";
}

std::string AppPaths::home() {
  const std::string h = env("HOME");
  return h.empty() ? accountHome() : h;
}

void AppPaths::setAccountHomeForTests(std::optional<std::string> home) {
  accountHomeForTests() = std::move(home);
}

std::string AppPaths::unusableReason() {
  // Has to come before the ownership check: with empty documents, dataFolder() is "." and the
  // check would judge the current folder instead.
  if (config().empty() || documents().empty())
    return "there is no home folder to keep the settings and songs in: HOME is not set and the password "
           "database names none for this user. Set HOME, or set TARVO_HOME to a new, empty folder of your "
           "own: Tarvo makes its folders (config and Documents) in it.";
  for (const std::string& folder : {config(), dataFolder()}) {
    uid_t owner = 0;
    const std::string other = otherUsersFolder(folder, &owner);
    if (!other.empty())
      return "the folder " + other + " belongs to another user (uid " + std::to_string(owner) +
             "): the settings and songs are not kept in " + folder + ".";
  }
  return {};
}

// Returns the topmost level that fails, with the reason in `why`, or "" when all can be used. This
// tries to make the folders, so it changes the disk.
std::string AppPaths::unusableFolder(const std::vector<std::string>& keptIn, std::string* why) {
  std::vector<std::string> folders = {config(), documents(), documents() + "/.data"};
  folders.insert(folders.end(), keptIn.begin(), keptIn.end());
  for (const std::string& folder : folders) {
    if (folder.empty()) continue;
    // The result is not needed, as the walk below finds the level where it failed and why.
    makeFolders(folder);
    // Starting at 1 skips the root; at the last level find() gives npos, and substr() then takes
    // the whole path.
    for (size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
      const std::string prefix = folder.substr(0, end);
      const bool last = end == std::string::npos;
      struct stat st {};
      std::string problem;
      if (stat(prefix.c_str(), &st) != 0)
        problem = errno == ENOENT ? "it cannot be made" : std::strerror(errno);
      else if (!S_ISDIR(st.st_mode))
        problem = "not a folder";
      else if (access(prefix.c_str(), last ? R_OK | W_OK | X_OK : X_OK) != 0)
        problem = std::strerror(errno);
      if (!problem.empty()) {
        if (why) *why = problem;
        return prefix;
      }
      if (last) break;
    }
  }
  return {};
}

const std::string& AppPaths::temporary() {
  // Lets the function return a reference even when there is no folder.
  static const std::string none;
  // Worked out before locking, because it goes through documents(), which takes the same mutex.
  const std::string root = temporaryRoot();
  std::lock_guard<std::mutex> lock(pathsMutex());
  auto& r = resolved();
  if (!r.temporary) {
    // A folder of our own (0700, this user's, marked and locked for this
    // run): on the data volume, else in a shared temporary place. When none
    // takes one, the run has none for now, never the shared place itself:
    // the next use tries again.
    std::vector<std::string> places = {root};
    for (const std::string& place : sharedTemporaryPlaces()) places.push_back(place);
    for (size_t i = 0; i < places.size(); ++i) {
      struct stat st {};
      // Shared places must exist already; the first one, in the data folder, goes on without this
      // check.
      if (i > 0 && (stat(places[i].c_str(), &st) != 0 || !S_ISDIR(st.st_mode))) continue;
      int fd = -1;
      const std::string made = RunFolderLock::makeLockedFolder(places[i], &fd);
      if (made.empty()) continue;
      if (!OwnEntries::isOwn(made, OwnEntries::Kind::kFolder)) {
        // The lock of a rejected folder is given back before the next place is tried, or its
        // descriptor would stay open.
        RunFolderLock::release(fd);
        continue;
      }
      r.temporary = made;
      // Kept open so that the folder stays locked for this run; resetForTests() releases it.
      r.temporaryLock = fd;
      break;
    }
    if (!r.temporary) return none;
  }
  return *r.temporary;
}

// Callers must check for "": without this test a missing folder would turn the name into /name, in
// the root.
std::string AppPaths::temporaryFile(const std::string& name) {
  const std::string& folder = temporary();
  return folder.empty() ? std::string() : folder + "/" + name;
}

std::string AppPaths::scratchFile(const std::string& folderWithSlash, const std::string& name) {
  return folderWithSlash.empty() ? std::string() : folderWithSlash + name;
}

// TMPDIR comes first and duplicates are dropped: TMPDIR=/tmp gives /tmp, then /var/tmp.
std::vector<std::string> AppPaths::sharedTemporaryPlaces() {
  std::vector<std::string> places;
  const std::string tmp = absoluteEnv("TMPDIR");
  if (!tmp.empty()) places.push_back(tmp);
  for (const char* p : {"/var/tmp", "/tmp"})
    if (std::find(places.begin(), places.end(), p) == places.end()) places.push_back(p);
  return places;
}

const std::string& AppPaths::bundle() {
  std::lock_guard<std::mutex> lock(pathsMutex());
  auto& r = resolved();
  if (!r.bundle) {
    std::string res = env("TARVO_RESOURCES");
    r.bundle = res.empty() ? executableFolder() + "/resources" : res;
  }
  return *r.bundle;
}

// Finds one regular file directly in the resources folder: "Localizable" and "strings" give
// Localizable.strings. Returns "" when it is not there.
std::string AppPaths::bundlePath(const std::string& name, const std::string& type) {
  if (name.empty() || name.find('/') != std::string::npos || name == "..") return {};
  std::string path = bundle() + "/" + name;
  if (!type.empty()) path += "." + type;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return path;
}

// One text file stands for the whole folder: if it is found, the resources count as present.
std::string AppPaths::missingBundleReason() {
  if (!bundlePath("Localizable", "strings").empty()) return {};
  return "its resources (texts, pictures and sounds) are not in " + bundle() +
         ". Keep the program beside the resources folder it was built with, or set TARVO_RESOURCES to that "
         "folder.";
}

// Replacing the record ends the life of the cached strings, so references returned earlier must
// not be used afterwards.
void AppPaths::resetForTests() {
  std::lock_guard<std::mutex> lock(pathsMutex());
  RunFolderLock::release(resolved().temporaryLock);
  resolved() = Resolved{};
}

std::string AppPaths::forDisplay(const std::string& path) {
  std::string home = AppPaths::home();
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  // With "/" as home, shortening would only obscure paths, so they are shown in full.
  if (home.empty() || home == "/") return path;
  if (path == home) return "~";
  // The slash after the prefix matters: with home /home/u, /home/u/songs becomes ~/songs, but
  // /home/u2 stays as it is.
  if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
    return "~" + path.substr(home.size());
  return path;
}

}  // namespace tarvo
