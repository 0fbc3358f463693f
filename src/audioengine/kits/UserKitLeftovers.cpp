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

// The numbered folders the records of each ref name (0: the kit's folder
// itself), and the files the records name, by where they really lie (a
// samples folder may be reached through links).
struct Records {
  std::map<std::string, std::set<int>> folders;
  std::vector<fs::path> files;
};

Records readRecords() {
  Records records;
  const tarvo::Value list = tarvo::UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserKits);
  for (const tarvo::Value& record : list.asArray()) {
    const std::string ref = record.stringFor("ref");
    if (!UserKitRef::isValid(ref)) continue;
    records.folders[ref].insert(UserKitFolder::generation(record));
    const std::string samples = UserKitFolder::samples(record);
    if (samples.empty()) continue;
    for (int n = 1; n <= 6; ++n) {
      std::error_code ec;
      const fs::path real = fs::weakly_canonical(fs::path(samples) / UserKitFolder::sampleName(ref, n), ec);
      if (!ec) records.files.push_back(real);
    }
  }
  return records;
}

// Whether `inner` is `outer` or lies inside it.
bool within(const fs::path& inner, const fs::path& outer) {
  auto i = inner.begin();
  for (auto o = outer.begin(); o != outer.end(); ++o, ++i)
    if (i == inner.end() || *i != *o) return false;
  return true;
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

// Removes what a stopped save left, unless a record names a file in it.
void drop(const fs::path& path, const Records& records) {
  std::error_code ec;
  const fs::path real = fs::weakly_canonical(path, ec);
  if (ec) return;
  for (const fs::path& file : records.files)
    if (within(file, real)) {
      TLOG("Kept %s: a kit record names a sample in it", path.c_str());
      return;
    }
  if (!UserKitFolder::remove(path.string())) TLOG("Could not remove %s", path.c_str());
}

bool isSampleOf(const std::string& ref, const std::string& name) {
  for (int n = 1; n <= 6; ++n)
    if (name == UserKitFolder::sampleName(ref, n)) return true;
  return false;
}

void tidyKit(const fs::path& folder, const std::string& ref, const std::set<int>& named,
             const Records& records) {
  if (named.count(-1)) return;  // a record naming a refused folder: nothing here is known
  // Only while every named folder is there, a folder of its own and not a
  // link, may the others go.
  bool whole = true;
  std::error_code ec;
  for (int g : named)
    if (g > 0 && !fs::is_directory(fs::symlink_status(folder / UserKitFolder::generationName(g), ec)))
      whole = false;
  for (const fs::directory_entry& entry : entriesOf(folder)) {
    if (entry.is_symlink(ec) || ec) continue;  // a save never makes a link
    const std::string name = entry.path().filename().string();
    const bool part = endsWith(name, UserKitFolder::kPartSuffix);
    if (entry.is_directory(ec)) {
      const std::string bare =
          part ? name.substr(0, name.size() - std::string(UserKitFolder::kPartSuffix).size()) : name;
      const int g = UserKitFolder::generationOf(bare);
      if (g > 0 && (part || (whole && !named.count(g)))) drop(entry.path(), records);
    } else if (part || name == UserKitFolder::kUnsavedMark ||
               (whole && !named.count(0) && isSampleOf(ref, name))) {
      drop(entry.path(), records);
    }
  }
}

}  // namespace

void UserKitLeftovers::remove() {
  const fs::path kits = UserKitFolder::kits();
  std::error_code ec;
  if (!fs::is_directory(kits, ec)) return;
  const Records records = readRecords();
  for (const fs::directory_entry& entry : entriesOf(kits)) {
    const std::string ref = entry.path().filename().string();
    if (!UserKitRef::isValid(ref) || entry.is_symlink(ec) || !entry.is_directory(ec)) continue;
    const auto it = records.folders.find(ref);
    if (it != records.folders.end()) {
      tidyKit(entry.path(), ref, it->second, records);
    } else if (fs::is_regular_file(fs::symlink_status(entry.path() / UserKitFolder::kUnsavedMark, ec))) {
      TLOG("Removing the user kit %s: its save stopped before its record was written", ref.c_str());
      drop(entry.path(), records);
    } else {
      fs::remove(entry.path(), ec);  // only when empty (and not a link: looked at above)
    }
  }
}
