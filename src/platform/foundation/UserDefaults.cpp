// User defaults store: lazy load, in-memory dictionary, atomic write on synchronize.
#include "platform/foundation/UserDefaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/BinaryPlist.h"
#include "platform/foundation/BoundedFile.h"
#include "platform/foundation/LinkTarget.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/XmlPlist.h"

namespace tarvo {

UserDefaults& UserDefaults::standard() {
  static UserDefaults defaults;
  return defaults;
}

std::string UserDefaults::path() {
  return AppPaths::config() + "/" + fileName;
}

// Temporaries of writes that a crash interrupted: ".defaults.plist.XXXXXX",
// beside the file the settings' path leads to (a link's target is written).
void UserDefaults::removeStaleTemporaries() {
  std::string target;
  if (!LinkTarget::resolve(path(), target)) return;
  const std::filesystem::path file(target);
  std::error_code ec;
  const std::string prefix = "." + file.filename().string() + ".";
  for (std::filesystem::directory_iterator it(file.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    std::error_code removed;
    if (name.size() == prefix.size() + 6 && name.compare(0, prefix.size(), prefix) == 0)
      std::filesystem::remove(it->path(), removed);
  }
}

void UserDefaults::loadLocked() const {
  if (loaded_) return;
  loaded_ = true;
  lost_ = false;
  values_ = Value::dictionary();
  const std::string file = path();
  removeStaleTemporaries();
  std::vector<uint8_t> bytes;
  std::string error;
  int err = 0;
  if (!BoundedFile::readAll(file, kMaxFileBytes, bytes, &error, &err)) {
    if (err != ENOENT) {
      writable_ = false;
      lost_ = true;
      TNOTICE("Cannot read the settings %s (%s); they will not be saved in this run", file.c_str(),
              error.c_str());
    }
    return;
  }
  // Settings written by hand may be the XML form: read, then saved back in binary.
  const bool xml = XmlPlist::looksLikeXml(bytes);
  std::optional<Value> parsed = xml ? XmlPlist::read(bytes, &error) : BinaryPlist::read(bytes, &error);
  if (parsed && parsed->isDictionary()) {
    values_ = std::move(*parsed);
    dirty_ = xml;
    return;
  }
  if (parsed) error = "top object is not a dictionary";
  lost_ = true;
  // Keep the damaged file for inspection instead of overwriting it on the next save.
  char stamp[32];
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::string aside = file + ".corrupt-" + stamp;
  for (int n = 1; n < 100 && access(aside.c_str(), F_OK) == 0; ++n) {
    aside = file + ".corrupt-" + stamp + "-" + std::to_string(n);
  }
  // A link (into a dotfiles folder, say) stays where the user put it: the
  // damage is copied aside and the next save goes through the link.
  struct stat st{};
  const bool linked = lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
  if (linked ? AtomicFile::write(aside, bytes, nullptr, nullptr, AtomicFile::kPrivate)
             : std::rename(file.c_str(), aside.c_str()) == 0) {
    TNOTICE("The settings %s are damaged (%s); kept as %s, starting with empty settings", file.c_str(),
            error.c_str(), aside.c_str());
  } else {
    writable_ = false;
    TNOTICE("The settings %s are damaged (%s) and cannot be moved aside; they will not be saved in this run",
            file.c_str(), error.c_str());
  }
}

Value UserDefaults::objectForKey(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  if (values_.contains(key)) return values_[key];
  return registered_[key];
}

void UserDefaults::setObject(const std::string& key, Value value) {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  if (value.isNull()) {
    if (values_.contains(key)) {
      values_.mutableDictionary().erase(key);
      dirty_ = true;
    }
    return;
  }
  values_.set(key, std::move(value));
  dirty_ = true;
}

void UserDefaults::removeObjectForKey(const std::string& key) {
  setObject(key, Value());
}

bool UserDefaults::lostStoredSettings() const {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  return lost_;
}

void UserDefaults::registerDefaults(const Value::DictionaryType& defaults) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [k, v] : defaults) registered_.set(k, v);
}

bool UserDefaults::synchronize() {
  std::lock_guard<std::mutex> lock(mutex_);
  loadLocked();
  if (!dirty_) return true;
  if (!writable_) {
    TNOTICE("Settings not saved: the file %s could not be read", path().c_str());
    return false;
  }
  std::string error;
  if (!AppPaths::makeFolders(AppPaths::config())) {
    TNOTICE("Settings not saved: cannot create the folder %s", AppPaths::config().c_str());
    return false;
  }
  // The settings can hold a service's secrets.
  if (!AtomicFile::write(path(), BinaryPlist::write(values_), &error, nullptr, AtomicFile::kPrivate)) {
    TNOTICE("Settings not saved: %s", error.c_str());
    return false;
  }
  dirty_ = false;
  return true;
}

void UserDefaults::resetForTests() {
  UserDefaults& d = standard();
  std::lock_guard<std::mutex> lock(d.mutex_);
  d.loaded_ = false;
  d.writable_ = true;
  d.lost_ = false;
  d.dirty_ = false;
  d.values_ = Value::dictionary();
  d.registered_ = Value::dictionary();
}

}  // namespace tarvo
