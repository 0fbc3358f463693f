#include "importexport/kitstore/UserKitStore.h"

#include <unistd.h>

#include <filesystem>

#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/kits/UserKitRef.h"
#include "importexport/files/FileOps.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"

namespace tarvo {

namespace {

// A kit sample is at most 3 s of 16-bit mono: far below this.
constexpr unsigned long long kMaxSampleBytes = 4ULL << 20;

Value recordOf(const UserKitSave& kit) {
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
  record.set("tracksinfos", std::move(infos));
  return record;
}

}  // namespace

std::string UserKitStore::samplePath(const std::string& ref, int n) {
  if (!UserKitRef::isValid(ref)) return {};
  return MKitManager::userkitfolder(ref) + "/" + ref + "_" + std::to_string(n) + ".caf";
}

UserKitStore::Result UserKitStore::save(const UserKitSave& kit, std::string* error) {
  if (!UserKitRef::isValid(kit.ref)) {
    if (error) *error = "refused ref \"" + kit.ref + "\"";
    return Result::BadRef;
  }
  FileOps& ops = FileOps::current();
  const std::string folder = MKitManager::userkitfolder(kit.ref);
  std::error_code ec;
  if (kit.newkit && std::filesystem::exists(folder, ec)) {
    if (error) *error = "the kit folder exists already";
    return Result::FolderExists;
  }
  if (!AppPaths::makeFolders(folder)) {
    if (error) *error = "cannot create " + folder;
    return Result::Failed;
  }
  ops.step("folder");

  // Every sample first lands whole beside its kit file.
  std::array<std::string, 6> parts;
  auto dropParts = [&] {
    for (const std::string& p : parts)
      if (!p.empty()) ::unlink(p.c_str());
  };
  for (int i = 0; i < 6; ++i) {
    const std::string& sample = kit.samples[size_t(i)];
    if (sample.empty()) {
      if (kit.newkit) {
        dropParts();
        if (error) *error = "track " + std::to_string(i + 1) + " has no sample";
        return Result::Failed;
      }
      continue;  // an edited kit keeps this track's file
    }
    const std::string part = samplePath(kit.ref, i + 1) + ".part";
    if (!ops.copyAndSync(sample, part, error, kMaxSampleBytes)) {
      dropParts();
      return Result::Failed;
    }
    parts[size_t(i)] = part;
    ops.step("part written");
  }
  for (int i = 0; i < 6; ++i) {
    if (parts[size_t(i)].empty()) continue;
    if (!ops.renameOver(parts[size_t(i)], samplePath(kit.ref, i + 1), error)) {
      dropParts();
      return Result::Failed;
    }
    parts[size_t(i)].clear();
    ops.step("sample renamed");
  }

  // The record follows the six files.
  UserDefaults& defaults = UserDefaults::standard();
  const Value before = defaults.objectForKey(EngineSettingsKeys::kUserKits);
  Value list = before;
  if (!list.isArray()) list = Value::array();
  Value record = recordOf(kit);
  bool replaced = false;
  if (!kit.newkit) {
    for (Value& entry : list.mutableArray()) {
      if (entry.isDictionary() && entry.stringFor("ref") == kit.ref) {
        entry = record;
        replaced = true;
        break;
      }
    }
  }
  if (!replaced) list.append(record);
  defaults.setObject(EngineSettingsKeys::kUserKits, list);
  if (!defaults.synchronize()) {
    defaults.setObject(EngineSettingsKeys::kUserKits, before);
    if (error) *error = "the kit record could not be written";
    return Result::Failed;
  }
  ops.step("record");
  return Result::Saved;
}

}  // namespace tarvo
