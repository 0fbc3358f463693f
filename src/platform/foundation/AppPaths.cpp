#include "platform/foundation/AppPaths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>

#include "platform/foundation/RunFolderLock.h"

namespace tarvo {
namespace {

struct Resolved {
  std::optional<std::string> documents, temporary, bundle, config;
  int temporaryLock = -1;
};

Resolved& resolved() {
  static Resolved r;
  return r;
}
std::mutex& pathsMutex() {
  static std::mutex m;
  return m;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? std::string(v) : std::string();
}

std::string homeFolder() {
  std::string h = env("HOME");
  return h.empty() ? std::string("/tmp") : h;
}

std::string executableFolder() {
  char buf[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string p(buf, static_cast<size_t>(n));
  auto slash = p.rfind('/');
  return slash == std::string::npos ? std::string(".") : p.substr(0, slash);
}

}  // namespace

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

const std::string& AppPaths::documents() {
  std::lock_guard<std::mutex> lock(pathsMutex());
  auto& r = resolved();
  if (!r.documents) {
    std::string home = env("TARVO_HOME");
    if (!home.empty()) {
      r.documents = home + "/Documents";
    } else {
      std::string data = env("XDG_DATA_HOME");
      if (data.empty()) data = homeFolder() + "/.local/share";
      r.documents = data + "/tarvo/Documents";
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
      std::string cfg = env("XDG_CONFIG_HOME");
      if (cfg.empty()) cfg = homeFolder() + "/.config";
      r.config = cfg + "/tarvo";
    }
  }
  return *r.config;
}

std::string AppPaths::temporaryRoot() {
  const std::string& docs = documents();
  const size_t slash = docs.rfind('/');
  return (slash == std::string::npos ? std::string(".") : docs.substr(0, slash)) + "/tmp";
}

const std::string& AppPaths::temporary() {
  const std::string root = temporaryRoot();
  std::lock_guard<std::mutex> lock(pathsMutex());
  auto& r = resolved();
  if (!r.temporary) {
    // A folder of our own on the data volume, 0700, locked for this run.
    std::string made = RunFolderLock::makeLockedFolder(root, &r.temporaryLock);
    if (made.empty()) {
      // No data folder to write to: a private folder in the system's temporary one.
      std::string base = env("TMPDIR");
      if (base.empty()) base = "/tmp";
      std::string tmpl = base + "/tarvo-XXXXXX";
      made = mkdtemp(tmpl.data()) ? tmpl : base;
    }
    r.temporary = made;
  }
  return *r.temporary;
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

std::string AppPaths::bundlePath(const std::string& name, const std::string& type) {
  if (name.empty() || name.find('/') != std::string::npos || name == "..") return {};
  std::string path = bundle() + "/" + name;
  if (!type.empty()) path += "." + type;
  struct stat st {};
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
  return path;
}

void AppPaths::resetForTests() {
  std::lock_guard<std::mutex> lock(pathsMutex());
  RunFolderLock::release(resolved().temporaryLock);
  resolved() = Resolved{};
}

std::string AppPaths::forDisplay(const std::string& path) {
  const char* env = std::getenv("HOME");
  std::string home = env ? env : "";
  while (home.size() > 1 && home.back() == '/') home.pop_back();
  if (home.empty() || home == "/") return path;
  if (path == home) return "~";
  if (path.size() > home.size() && path.compare(0, home.size(), home) == 0 && path[home.size()] == '/')
    return "~" + path.substr(home.size());
  return path;
}

}  // namespace tarvo
