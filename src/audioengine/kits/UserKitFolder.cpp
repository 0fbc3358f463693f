/*
 * Turns a kit record into the paths of its sample files. samples() has the ref checked by root()
 * and the folder name by generation(), and joins the two only when both pass. The functions keep
 * no state, and apart from remove() they do not change the disk.
 */
#include "audioengine/kits/UserKitFolder.h"

#include "audioengine/kits/MKitManager.h"
#include "audioengine/kits/UserKitRef.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/OwnEntries.h"

std::string UserKitFolder::kits() {
  return tarvo::AppPaths::documents() + "/.data/userkit";
}

std::string UserKitFolder::root(const std::string& ref) {
  return UserKitRef::isValid(ref) ? MKitManager::userkitfolder(ref) : std::string();
}

int UserKitFolder::generation(const tarvo::Value& record) {
  if (!record.isDictionary() || !record.contains(kSamplesFolderKey)) return 0;
  const tarvo::Value& name = record[kSamplesFolderKey];
  return name.isString() ? generationOf(name.asString()) : -1;
}

int UserKitFolder::generationOf(const std::string& name) {
  // Nine digits reach at most 999999999, which fits an int without overflow. Refusing a leading
  // zero makes each number have one spelling, so generationName() gives back the very name that
  // was parsed.
  if (name.empty() || name.size() > 9 || name[0] == '0') return -1;
  int n = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return -1;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string UserKitFolder::samples(const tarvo::Value& record) {
  const std::string folder = root(record.stringFor("ref"));
  const int g = generation(record);
  if (folder.empty() || g < 0) return {};
  return g == 0 ? folder : folder + "/" + generationName(g);
}

std::string UserKitFolder::generationName(int generation) {
  return std::to_string(generation);
}

std::string UserKitFolder::sampleName(const std::string& ref, int n) {
  return ref + "_" + std::to_string(n) + ".caf";
}

bool UserKitFolder::remove(const std::string& path) {
  return tarvo::OwnEntries::removeWithin(path, kits());
}
