/*
 * Keeps the user's kit sets as one array in the user defaults. Edits of a single set go through
 * change, which turns the table index into a record position, lets a callback alter the array and
 * hands the result to store. store writes, synchronises and refreshes the kit manager's sets, so
 * the table and the record stay in step.
 */
#include "stagetools/kits/UserKitSetRecord.h"

#include "app/shell/UIController.h"
#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/kits/MKitManager.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "stage/song/MSongManager.h"
#include "stagetools/kits/KitSetChoice.h"

using tarvo::Value;

namespace {

// Bytes of the UTF-8 sequence that starts with `lead` (1 for a stray byte).
size_t sequencelength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // The top bits of the lead byte give the length: 0xC3 >> 5 is 0x6, so two bytes; 0xE2 >> 4 is
  // 0xE, so three; 0xF0 >> 3 is 0x1E, so four.
  if ((lead >> 5) == 0x6) return 2;
  if ((lead >> 4) == 0xE) return 3;
  if ((lead >> 3) == 0x1E) return 4;
  return 1;
}

bool hasrecord() {
  return tarvo::UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserSets).isArray();
}

}  // namespace

// Dashes go before the cut, so they use up none of the length: "Drum-Kit-Number-One" becomes
// "DrumKitNumber".
std::string UserKitSetRecord::cleanname(const std::string& typed) {
  std::string name;
  for (char c : typed)
    if (c != '-') name += c;
  size_t at = 0;
  for (size_t count = 0; at < name.size() && count < kNameLength; ++count)
    at += sequencelength(static_cast<unsigned char>(name[at]));
  // A sequence broken off at the end of the text can carry `at` past the end, hence the min.
  return name.substr(0, std::min(at, name.size()));
}

int UserKitSetRecord::position(int tableindex) {
  const auto& sets = MKitManager::instance().kitssets();
  if (tableindex < 0 || tableindex >= int(sets.size()) || !sets[size_t(tableindex)].boolFor("userkit"))
    return -1;
  int p = 0;
  // With five factory sets, table index 6 has one user set before it and gives position 1.
  for (int i = 0; i < tableindex; ++i)
    if (sets[size_t(i)].boolFor("userkit")) ++p;
  return p < int(read().size()) ? p : -1;
}

Value UserKitSetRecord::read() {
  Value record = tarvo::UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserSets);
  return record.isArray() ? record : Value::array();
}

void UserKitSetRecord::store(const Value& record) {
  auto& defaults = tarvo::UserDefaults::standard();
  defaults.setObject(EngineSettingsKeys::kUserSets, record);
  defaults.synchronize();
  MKitManager::instance().refreshsets();
}

void UserKitSetRecord::create(const std::string& typed) {
  MKitManager& kits = MKitManager::instance();
  const UIController& ui = UIController::instance();
  Value record = read();
  std::string setid = MSongManager::instance().getInstantDateFileName();
  if (setid.empty()) setid = "0000000";
  // Counted before the new entry is stored, so n is the index the set is about to get.
  const int n = kits.getsetscount();
  Value entry = Value::dictionary();
  entry.set("name", cleanname(typed));
  entry.set("setid", setid);
  for (int family = 0; family < 4; ++family)
    entry.set(KitSetChoice::refkey(family), KitSetChoice::kitref(family));
  entry.set("bgfilename", ui.getbgimgfilename(n));
  entry.set("bgcolor", ui.getbgcolor(n));
  entry.set("userkit", true);
  entry.set("bgdarkhaloalpha", 0.0);
  record.append(std::move(entry));
  store(record);
}

void UserKitSetRecord::change(int tableindex, const std::function<void(Value::ArrayType&, size_t)>& edit) {
  if (!hasrecord()) return;
  const int p = position(tableindex);
  if (p < 0) return;
  Value record = read();
  edit(record.mutableArray(), size_t(p));
  store(record);
}

void UserKitSetRecord::update(int tableindex) {
  change(tableindex, [](Value::ArrayType& entries, size_t p) {
    Value& entry = entries[p];
    // An entry of another type is replaced by an empty dictionary, so that the refs can be set.
    if (!entry.isDictionary()) entry = Value::dictionary();
    for (int family = 0; family < 4; ++family)
      entry.set(KitSetChoice::refkey(family), KitSetChoice::kitref(family));
    TLOG("savecurrentset setindex=%i circlekitindex=%i", int(p), KitSetChoice::kitindex(0));
  });
}

void UserKitSetRecord::remove(int tableindex) {
  change(tableindex, [](Value::ArrayType& entries, size_t p) { entries.erase(entries.begin() + long(p)); });
}

void UserKitSetRecord::repair() {
  MKitManager& kits = MKitManager::instance();
  const Value first = kits.kitssets().empty() ? Value::dictionary() : kits.kitssets().front();
  Value record = read();
  bool replaced = false;
  for (Value& entry : record.mutableArray()) {
    if (!entry.isDictionary()) continue;
    for (int family = 0; family < 4; ++family) {
      const std::string key = KitSetChoice::refkey(family);
      if (kits.getkitsrefindex(entry.stringFor(key)) >= 0) continue;
      entry.set(key, first.stringFor(key));
      replaced = true;
    }
  }
  // store already refreshes the sets, so only the other branch has to ask for it.
  if (replaced)
    store(record);
  else
    kits.refreshsets();
}
