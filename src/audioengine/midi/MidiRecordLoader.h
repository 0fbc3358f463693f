// Loads a stored MIDI record (settings or learn map) from the user defaults:
// the keyed archive kept as data under `key`. Nothing stored gives a new
// record with its defaults; a value that is not data, an archive that does not
// decode or a root of another class gives the defaults too, with one log line.
#pragma once

#include <memory>
#include <string>

#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

class MidiRecordLoader {
 public:
  template <class T>
  static std::shared_ptr<T> load(const char* key) {
    const tarvo::Value stored = tarvo::UserDefaults::standard().objectForKey(key);
    if (stored.isNull()) return std::make_shared<T>();
    std::string error = "not data";
    if (stored.isData()) {
      error.clear();
      if (auto record =
              std::dynamic_pointer_cast<T>(tarvo::KeyedUnarchiver::unarchiveData(stored.asData(), &error)))
        return record;
      if (error.empty()) error = "the record is of another class";
    }
    TLOG("Error reading %s, using the defaults: %s", key, error.c_str());
    return std::make_shared<T>();
  }
};
