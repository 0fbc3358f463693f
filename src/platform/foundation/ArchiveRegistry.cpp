// Class registry for keyed archives: a locked map from class name to entry.
#include "platform/foundation/ArchiveRegistry.h"

#include <mutex>
#include <unordered_map>

namespace tarvo {
namespace {

// One process-wide map holds a factory and a class chain per name, and each method takes its mutex
// before touching it. Registering a name again replaces the whole entry; classChain hands back a
// copy, so a caller's chain outlives a later change to the map.
struct Entry {
  ArchiveRegistry::Factory factory;
  std::vector<std::string> classes;
};

struct Registry {
  std::mutex mutex;
  std::unordered_map<std::string, Entry> entries;
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

void ArchiveRegistry::registerClass(const std::string& name, Factory factory,
                                    std::vector<std::string> classes) {
  // Makes the chain start with the class itself, which also leaves it non-empty for the back()
  // below: "Note" with no classes becomes {"Note"}, then {"Note", "NSObject"}.
  if (classes.empty() || classes.front() != name) classes.insert(classes.begin(), name);
  if (classes.back() != "NSObject") classes.push_back("NSObject");
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.entries[name] = Entry{std::move(factory), std::move(classes)};
}

void ArchiveRegistry::unregisterClass(const std::string& name) {
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  r.entries.erase(name);
}

bool ArchiveRegistry::isRegistered(const std::string& name) {
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  return r.entries.count(name) > 0;
}

std::shared_ptr<Archivable> ArchiveRegistry::create(const std::string& name) {
  Factory factory;
  {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    auto it = r.entries.find(name);
    if (it == r.entries.end() || !it->second.factory) return nullptr;
    // Copied so that the factory runs after the lock is released: one that used the registry
    // itself would otherwise deadlock on this non-recursive mutex.
    factory = it->second.factory;
  }
  return factory();
}

std::vector<std::string> ArchiveRegistry::classChain(const std::string& name) {
  auto& r = registry();
  std::lock_guard<std::mutex> lock(r.mutex);
  auto it = r.entries.find(name);
  if (it != r.entries.end()) return it->second.classes;
  return {name, "NSObject"};
}

}  // namespace tarvo
