/*
 * Keeps the user kits' records in the user defaults in step with the numbered sample folders they
 * name. save() reads the current folder number from the stored record, builds the next folder
 * beside it, switches the record and then clears the old samples. samplePath() resolves through
 * the same record, so it follows the switch as soon as the list is set.
 */
#include "importexport/kitstore/UserKitStore.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/kits/UserKitFolder.h"
#include "audioengine/kits/UserKitRef.h"
#include "importexport/files/FileOps.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/UserDefaults.h"

namespace tarvo {

namespace {

// A kit sample is at most 3 s of 16-bit mono: far below this.
constexpr unsigned long long kMaxSampleBytes = 4ULL << 20;

Value recordOf(const UserKitSave& kit, int generation) {
  Value infos = Value::array();
  for (const UserKitTrackInfo& t : kit.tracks) {
    Value info = Value::dictionary();
    info.set("filename", t.filename);
    info.set("importtype", t.importtype);
    infos.append(std::move(info));
  }
  Value record = Value::dictionary();
  record.set("ref", kit.ref);
  record.set("name", kit.name);
  record.set("type", kit.type);
  record.set("shapetype", kit.shapetype);
  record.set(UserKitFolder::kSamplesFolderKey, UserKitFolder::generationName(generation));
  record.set("tracksinfos", std::move(infos));
  return record;
}

// Where the record of `ref` lies in the list, or -1.
int indexOf(const Value& list, const std::string& ref) {
  // The first match wins, and entries that are not dictionaries are passed over rather than
  // treated as errors.
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].isDictionary() && list[i].stringFor("ref") == ref) return int(i);
  return -1;
}

// The record at `at`; for -1, a record of a kit stored in its folder itself.
Value recordAt(const Value& list, int at, const std::string& ref) {
  if (at >= 0) return list[size_t(at)];
  Value bare = Value::dictionary();
  bare.set("ref", ref);
  return bare;
}

void removeAll(const std::string& path) {
  UserKitFolder::remove(path);
}

bool createMark(const std::string& path, std::string* error) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (error) *error = "cannot create " + path;
    return false;
  }
  ::close(fd);
  return true;
}

}  // namespace

// A valid ref without a record still resolves, as a kit whose samples lie directly in its folder.
std::string UserKitStore::samplePath(const std::string& ref, int n) {
  if (!UserKitRef::isValid(ref)) return {};
  const Value list = UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserKits);
  const std::string folder = UserKitFolder::samples(recordAt(list, indexOf(list, ref), ref));
  return folder.empty() ? std::string() : folder + "/" + UserKitFolder::sampleName(ref, n);
}

UserKitStore::Result UserKitStore::save(const UserKitSave& kit, std::string* error) {
  if (!UserKitRef::isValid(kit.ref)) {
    if (error) *error = "refused ref \"" + kit.ref + "\"";
    return Result::BadRef;
  }
  FileOps& ops = FileOps::current();
  const std::string root = UserKitFolder::root(kit.ref);
  std::error_code ec;
  // This has to return before abandon() can be reached: for a new kit abandon() deletes the whole
  // root, which here would be a folder that this save did not create.
  if (kit.newkit && std::filesystem::exists(root, ec)) {
    if (error) *error = "the kit folder exists already";
    return Result::FolderExists;
  }
  UserDefaults& defaults = UserDefaults::standard();
  const Value before = defaults.objectForKey(EngineSettingsKeys::kUserKits);
  Value list = before.isArray() ? before : Value::array();
  // An edited kit whose record is not found also gets -1: it is read as stored in its folder
  // itself, and its record is appended.
  const int at = kit.newkit ? -1 : indexOf(list, kit.ref);
  const Value current = recordAt(list, at, kit.ref);
  const int currentGeneration = UserKitFolder::generation(current);
  if (currentGeneration < 0) {
    if (error) *error = "the kit record names a refused folder";
    return Result::Failed;
  }
  const std::string currentFolder = UserKitFolder::samples(current);
  // With the record at 2, this save writes "3.part", renames it to "3", points the record at 3 and
  // removes 2. A kit stored in its folder itself counts as 0 and moves to 1.
  const int generation = currentGeneration + 1;
  const std::string folder = root + "/" + UserKitFolder::generationName(generation);
  const std::string part = folder + UserKitFolder::kPartSuffix;
  const std::string mark = root + "/" + UserKitFolder::kUnsavedMark;

  std::string why;
  // Reads `why` when called, so each failure must set it first. It removes just what this save
  // made; an edited kit's current samples stay untouched.
  auto abandon = [&] {
    removeAll(part);
    removeAll(folder);
    if (kit.newkit) removeAll(root);
    if (error) *error = why;
    return Result::Failed;
  };
  if (!AppPaths::makeFolders(root)) {
    why = "cannot create " + root;
    return abandon();
  }
  // The mark must be on disk before any sample, so that a new kit cut short is recognisable as
  // unsaved.
  if (kit.newkit && (!createMark(mark, &why) || !ops.syncFolder(root, &why))) return abandon();
  ops.step("folder");

  // The six samples, whole and synced, in a folder no record names yet.
  removeAll(part);
  // An interrupted save may have left a folder with this number. No record names it, and a rename
  // cannot replace a folder that still has files in it.
  removeAll(folder);
  if (!AppPaths::makeFolders(part)) {
    why = "cannot create " + part;
    return abandon();
  }
  for (int n = 1; n <= 6; ++n) {
    std::string from = kit.samples[size_t(n - 1)];
    if (from.empty()) {
      if (kit.newkit) {
        why = "track " + std::to_string(n) + " has no sample";
        return abandon();
      }
      // Kept samples are copied too, since their folder is removed once the record has switched.
      from = currentFolder + "/" + UserKitFolder::sampleName(kit.ref, n);  // an edited kit keeps this one
    }
    if (!ops.copyAndSync(from, part + "/" + UserKitFolder::sampleName(kit.ref, n), &why, kMaxSampleBytes))
      return abandon();
    ops.step("sample written");
  }
  // The entries are synced under the ".part" name first, so the final name never stands for a
  // half-written folder.
  if (!ops.syncFolder(part, &why) || !ops.renameOver(part, folder, &why)) return abandon();
  ops.step("samples folder");

  // Writing the record switches the kit to its new folder.
  Value record = recordOf(kit, generation);
  // Replacing in place keeps the kit's position in the list; `at` is still valid because the list
  // has not changed since the lookup.
  if (at >= 0)
    list.mutableArray()[size_t(at)] = std::move(record);
  else
    list.append(std::move(record));
  defaults.setObject(EngineSettingsKeys::kUserKits, list);
  if (!defaults.synchronize()) {
    // The list in memory already names the new folder, which abandon() is about to delete, so the
    // earlier value goes back first.
    defaults.setObject(EngineSettingsKeys::kUserKits, before);
    why = "the kit record could not be written";
    return abandon();
  }
  ops.step("record");

  // The old samples go (or, when this is cut short, at the next start).
  if (currentGeneration > 0) {
    removeAll(currentFolder);
  } else if (!kit.newkit) {
    // These samples lie in the root, next to the new numbered folder, so they are removed by name:
    // deleting currentFolder would take the new samples with it.
    for (int n = 1; n <= 6; ++n) {
      const std::string sample = root + "/" + UserKitFolder::sampleName(kit.ref, n);
      removeAll(sample);
      removeAll(sample + UserKitFolder::kPartSuffix);
    }
  }
  // The mark goes only after the record is written; removed earlier, an interrupted save would
  // leave an unmarked folder without a record.
  if (kit.newkit) removeAll(mark);
  ops.step("old samples removed");
  return Result::Saved;
}

}  // namespace tarvo
