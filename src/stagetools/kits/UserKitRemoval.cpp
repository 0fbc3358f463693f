/*
 * Deletes a user kit in two passes over the kit table. Each family's kit is first noted as a ref,
 * since refs survive the rebuild of the table and indexes do not. The replacements are then
 * loaded, the folder and the record entry go, and the refreshed table is searched for the same
 * refs again.
 */
#include "stagetools/kits/UserKitRemoval.h"

#include <array>

#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/kits/UserKitFolder.h"
#include "audioengine/kits/UserKitRef.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "stage/song/MSongManager.h"
#include "stagetools/kits/KitSetChoice.h"
#include "stagetools/kits/UserKitSetRecord.h"

using tarvo::Value;

namespace {

void removeuserkitsentry(const std::string& ref) {
  auto& defaults = tarvo::UserDefaults::standard();
  Value list = defaults.objectForKey(EngineSettingsKeys::kUserKits);
  // A missing or malformed default counts as an empty list.
  if (!list.isArray()) list = Value::array();
  auto& entries = list.mutableArray();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->stringFor("ref") == ref) {
      entries.erase(it);
      // Erasing invalidates the iterator, so the loop must stop here; one entry at most is
      // removed.
      break;
    }
  }
  defaults.setObject(EngineSettingsKeys::kUserKits, list);
  defaults.synchronize();
}

}  // namespace

bool UserKitRemoval::remove(const std::string& ref, int stripfamily) {
  MKitManager& kits = MKitManager::instance();
  const int index = kits.getkitsrefindex(ref);
  if (index < 0 || !kits.kitisuserkit(index)) return false;

  const Value first = kits.kitssets().empty() ? Value::dictionary() : kits.kitssets().front();
  std::array<std::string, 4> keep;
  std::array<int, 4> before{};
  for (int family = 0; family < 4; ++family) {
    before[size_t(family)] = KitSetChoice::kitindex(family);
    const std::string had = KitSetChoice::kitref(family);
    keep[size_t(family)] = family == stripfamily || had.empty() || had == ref
                               ? first.stringFor(KitSetChoice::refkey(family))
                               : had;
    KitSetChoice::setkitindex(family, kits.getkitsrefindex(keep[size_t(family)]));
  }
  kits.loadcurrentkits();

  // Only a ref that passes the check names a folder; the record goes either way.
  if (UserKitRef::isValid(ref) && !UserKitFolder::remove(MKitManager::userkitfolder(ref)))
    TNOTICE("Could not remove the kit %s", ref.c_str());
  removeuserkitsentry(ref);
  kits.refreshkits();

  bool changed = false;
  for (int family = 0; family < 4; ++family) {
    KitSetChoice::setkitindex(family, kits.getkitsrefindex(keep[size_t(family)]));
    // Moved indexes count as a change even when the kit is the same: with kit 10 deleted, a family
    // on kit 12 now has index 11, and the song must be saved again.
    changed = changed || KitSetChoice::kitindex(family) != before[size_t(family)];
  }
  UserKitSetRecord::repair();
  // The song stores kit indexes: keep its copy in step with the new ones.
  if (changed) MSongManager::instance().saveneeded();
  return true;
}
