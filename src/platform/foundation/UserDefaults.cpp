// User defaults store: lazy load, in-memory dictionary, atomic write on synchronize.
#include "platform/foundation/UserDefaults.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>

#include "platform/foundation/AppPaths.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/BinaryPlist.h"
#include "platform/foundation/BoundedFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/OwnEntries.h"
#include "platform/foundation/XmlPlist.h"

namespace tarvo {

UserDefaults& UserDefaults::standard() {
  static UserDefaults defaults;
  return defaults;
}

std::string UserDefaults::path() {
  return AppPaths::config() + "/" + fileName;
}

// Temporaries of writes that a crash interrupted, beside the settings file in
// the settings folder: only the app's own (see OwnEntries), never through a
// link: the folder a linked settings file lives in (a dotfiles folder) is the
// user's, whatever its files are called.
void UserDefaults::removeStaleTemporaries() {
  struct stat st {};
  if (lstat(path().c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return;
  const std::string folder = AppPaths::config();
  for (const std::string& name : OwnEntries::in(folder, OwnEntries::Kind::kFile, OwnEntries::Folder::kTop)) {
    std::string of;
    if (AtomicFile::isTemporaryName(name, &of) && of == fileName) ::unlink((folder + "/" + name).c_str());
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
  struct stat st {};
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

std::string UserDefaults::saveFailure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return saveFailure_;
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
  std::string failure;
  if (!writable_) {
    failure = "the file " + path() + " could not be read";
  } else if (!AppPaths::makeFolders(AppPaths::config())) {
    failure = "cannot create the folder " + AppPaths::config();
  } else {
    // The settings can hold a service's secrets. A link made before its
    // target gets it; a file in a folder the user cannot write is written in place.
    std::string error;
    if (AtomicFile::write(path(), BinaryPlist::write(values_), &error, nullptr, AtomicFile::kPrivate,
                          AtomicFile::kMakeLinkTarget | AtomicFile::kInPlaceWhenNoTemporary)) {
      saveFailure_.clear();
      dirty_ = false;
      return true;
    }
    failure = error;
  }
  // Said once, not at every save that fails the same way.
  if (failure != saveFailure_) TNOTICE("Settings not saved: %s", failure.c_str());
  saveFailure_ = failure;
  return false;
}

void UserDefaults::resetForTests() {
  UserDefaults& d = standard();
  std::lock_guard<std::mutex> lock(d.mutex_);
  d.loaded_ = false;
  d.writable_ = true;
  d.lost_ = false;
  d.dirty_ = false;
  d.saveFailure_.clear();
  d.values_ = Value::dictionary();
  d.registered_ = Value::dictionary();
}

}  // namespace tarvo
