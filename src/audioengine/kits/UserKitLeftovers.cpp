#include "audioengine/kits/UserKitLeftovers.h"

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/kits/UserKitFolder.h"
#include "audioengine/kits/UserKitRef.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace fs = std::filesystem;

namespace {

// The numbered folders the records of each ref name (0: the kit's folder itself).
using Named = std::map<std::string, std::set<int>>;

Named namedFolders() {
  Named named;
  const tarvo::Value records = tarvo::UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserKits);
  for (const tarvo::Value& record : records.asArray()) {
    const std::string ref = record.stringFor("ref");
    if (UserKitRef::isValid(ref)) named[ref].insert(UserKitFolder::generation(record));
  }
  return named;
}

// Read whole before anything in the folder is removed.
std::vector<fs::directory_entry> entriesOf(const fs::path& folder) {
  std::vector<fs::directory_entry> entries;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) entries.push_back(*it);
  return entries;
}

bool endsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

void drop(const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) TLOG("Could not remove %s: %s", path.c_str(), ec.message().c_str());
}

bool isSampleOf(const std::string& ref, const std::string& name) {
  for (int n = 1; n <= 6; ++n)
    if (name == UserKitFolder::sampleName(ref, n)) return true;
  return false;
}

void tidyKit(const fs::path& folder, const std::string& ref, const std::set<int>& named) {
  if (named.count(-1)) return;  // a record naming a refused folder: nothing here is known
  // Only while every named folder is there may the others go.
  bool whole = true;
  for (int g : named)
    if (g > 0 && !fs::is_directory(folder / UserKitFolder::generationName(g))) whole = false;
  std::error_code ec;
  for (const fs::directory_entry& entry : entriesOf(folder)) {
    const std::string name = entry.path().filename().string();
    const bool part = endsWith(name, UserKitFolder::kPartSuffix);
    if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
      const std::string bare =
          part ? name.substr(0, name.size() - std::string(UserKitFolder::kPartSuffix).size()) : name;
      const int g = UserKitFolder::generationOf(bare);
      if (g > 0 && (part || (whole && !named.count(g)))) drop(entry.path());
    } else if (part || name == UserKitFolder::kUnsavedMark ||
               (whole && !named.count(0) && isSampleOf(ref, name))) {
      drop(entry.path());
    }
  }
}

}  // namespace

void UserKitLeftovers::remove() {
  const fs::path kits = UserKitFolder::kits();
  std::error_code ec;
  if (!fs::is_directory(kits, ec)) return;
  const Named named = namedFolders();
  for (const fs::directory_entry& entry : entriesOf(kits)) {
    const std::string ref = entry.path().filename().string();
    if (!UserKitRef::isValid(ref) || entry.is_symlink(ec) || !entry.is_directory(ec)) continue;
    const auto it = named.find(ref);
    if (it != named.end()) {
      tidyKit(entry.path(), ref, it->second);
    } else if (fs::exists(entry.path() / UserKitFolder::kUnsavedMark, ec)) {
      TLOG("Removing the user kit %s: its save stopped before its record was written", ref.c_str());
      drop(entry.path());
    } else {
      fs::remove(entry.path(), ec);  // only when empty
    }
  }
}
