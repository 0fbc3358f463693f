// The classes a keyed archive may name: class name -> factory of a fresh
// instance, plus the class chain recorded under "$classes" (the class itself
// first, then its ancestors; "NSObject" closes the chain when not given).
// Registration happens at start-up on the main thread; lookups are locked so
// that worker threads may unarchive.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Archivable.h"

namespace tarvo {

class ArchiveRegistry {
 public:
  using Factory = std::function<std::shared_ptr<Archivable>()>;

  static void registerClass(const std::string& name, Factory factory, std::vector<std::string> classes = {});
  template <class T>
  static void registerClass(const std::string& name, std::vector<std::string> classes = {}) {
    registerClass(
        name, [] { return std::make_shared<T>(); }, std::move(classes));
  }
  static void unregisterClass(const std::string& name);
  static bool isRegistered(const std::string& name);

  // A new instance, or nullptr when the name is not registered.
  static std::shared_ptr<Archivable> create(const std::string& name);
  // The chain for "$classes": the registered one, else {name, "NSObject"}.
  static std::vector<std::string> classChain(const std::string& name);
};

}  // namespace tarvo
