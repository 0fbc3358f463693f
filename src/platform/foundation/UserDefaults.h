// The standard user defaults: one dictionary of values kept as a binary
// property list at <config folder>/defaults.plist.
//
// The file is read on first use, in the binary form or the XML form (a file
// set up by hand, which the next synchronize() writes back in binary).
// synchronize() writes the whole dictionary atomically (AtomicFile), so a
// crash leaves the previous file intact, and never leaves the file more open
// than its owner's read and write, as it can hold a service's secrets. A file
// that exists but does not parse is renamed aside to
// "defaults.plist.corrupt-<yyyyMMdd-HHmmss>" and reported in the log, then
// the defaults start empty. Temporaries left by an interrupted write beside
// the file (never through a link to it) are removed when the file is loaded.
// A link made before its target gets it made; a file in a folder the user
// cannot write is written in place. A file that cannot be read at all (permissions,
// I/O error) is left alone and never written over in this run.
// Registered defaults answer for keys the user has never set and are not
// stored. All methods are thread-safe.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "platform/foundation/Value.h"

namespace tarvo {

class UserDefaults {
 public:
  static constexpr const char* fileName = "defaults.plist";
  // A settings file larger than this is not read (nor overwritten in that run).
  static constexpr size_t kMaxFileBytes = size_t{16} << 20;

  static UserDefaults& standard();

  Value objectForKey(const std::string& key) const;
  // Storing null removes the key. Object references cannot be stored (use keyed archives as data).
  void setObject(const std::string& key, Value value);
  void removeObjectForKey(const std::string& key);

  bool boolForKey(const std::string& key, bool def = false) const { return objectForKey(key).asBool(def); }
  int64_t integerForKey(const std::string& key, int64_t def = 0) const {
    return objectForKey(key).asInt(def);
  }
  double doubleForKey(const std::string& key, double def = 0) const { return objectForKey(key).asReal(def); }
  float floatForKey(const std::string& key, float def = 0) const {
    return static_cast<float>(objectForKey(key).asReal(def));
  }
  std::string stringForKey(const std::string& key, const std::string& def = {}) const {
    return objectForKey(key).asString(def);
  }
  std::vector<uint8_t> dataForKey(const std::string& key) const { return objectForKey(key).asData(); }
  Value::ArrayType arrayForKey(const std::string& key) const { return objectForKey(key).asArray(); }
  Value::DictionaryType dictionaryForKey(const std::string& key) const {
    return objectForKey(key).asDictionary();
  }

  void setBool(const std::string& key, bool v) { setObject(key, Value(v)); }
  void setInteger(const std::string& key, int64_t v) { setObject(key, Value(static_cast<long long>(v))); }
  void setDouble(const std::string& key, double v) { setObject(key, Value(v)); }
  void setString(const std::string& key, const std::string& v) { setObject(key, Value(v)); }

  // Fallback values for keys that hold nothing; not written to disk.
  void registerDefaults(const Value::DictionaryType& defaults);

  // True when a settings file was there at load but could not be read or was
  // damaged: what the user had set is unknown in this run (which therefore is
  // not a first launch).
  bool lostStoredSettings() const;

  // Writes the dictionary now when it changed; false (and logged) when the write failed.
  bool synchronize();
  // Why the last write of this run failed; empty when it succeeded or none was tried.
  std::string saveFailure() const;

  // Where the defaults live.
  static std::string path();

  // Drops the loaded state and registered defaults so that the next call reads
  // AppPaths::config() again.
  static void resetForTests();

 private:
  UserDefaults() = default;
  void loadLocked() const;
  static void removeStaleTemporaries();

  mutable std::mutex mutex_;
  mutable bool loaded_ = false;
  mutable bool writable_ = true;  // false when an unreadable file must not be written over
  mutable bool lost_ = false;     // a file was there and gave nothing
  mutable Value values_ = Value::dictionary();
  Value registered_ = Value::dictionary();
  mutable bool dirty_ = false;  // set on load too: an XML file is due to be written in binary
  std::string saveFailure_;
};

}  // namespace tarvo
