// MKitManager: kit table, kit-set table, current indices and the family loads.
#include "audioengine/kits/MKitManager.h"

#include <algorithm>
#include <cctype>

#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/kits/KitSampleLoader.h"
#include "audioengine/kits/KitSetBackgrounds.h"
#include "audioengine/kits/UserKitFolder.h"
#include "audioengine/kits/UserKitLeftovers.h"
#include "audioengine/kits/UserKitRef.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/ServiceSlot.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// Builds two tables, kits and kit sets, from the constant lists followed by the records in the
// user defaults, and turns a kit index per shape family into sample loads. Sets name their kits by
// ref, and reset resolves those refs to indices. The family setters only store an index; samples
// move when a load method runs, and that load also replaces an index outside the table. Position
// is identity throughout: user entries are appended after the built-in ones, and the first four
// kits double as the fallbacks of the four families.
constexpr const char* kMelodic = "melodic";
constexpr const char* kRythmic = "rythmic";  // spelled so in stored records

// The position of an entry is its kit index. Entries 0 to 3 must stay the circle, square, triangle
// and rectangle kits of set 0, because the fallback code uses the family number itself as a kit
// index.
struct BuiltinKit {
  const char* ref;
  const char* name;
  const char* type;
};

// Kits are named by ref, not by index, so a ref here must match one in the kit table exactly;
// otherwise its lookup gives -1 and the next load takes the family's fallback. A family may hold a
// kit of either type: FLORIDA KEYS puts the melodic xylo in the rectangle place.
struct BuiltinSet {
  const char* name;
  const char* refs[4];  // circle, square, triangle, rectangle
  float bgdarkhaloalpha;
};

// The built-in kits, in kit index order.
const BuiltinKit kBuiltinKits[MKitManager::builtinKitsCount] = {
    {"marimba", "marimba", kMelodic},                   // 0
    {"xylo", "xylophone", kMelodic},                    // 1
    {"celesta", "celesta", kMelodic},                   // 2
    {"mallet_rec", "percussions", kRythmic},            // 3
    {"kit5_circle", "sheffield synth 1", kMelodic},     // 4
    {"kit6_circle", "sheffield synth 2", kMelodic},     // 5
    {"soft", "sheffield synth 3", kMelodic},            // 6
    {"synth_rec", "sheffield drums", kRythmic},         // 7
    {"kit2_square", "jazz vibraphone", kMelodic},       // 8
    {"kit3_square", "jazz xylophone", kMelodic},        // 9
    {"modern_rec", "jazz drums", kRythmic},             // 10
    {"long", "keyboards synth 1", kMelodic},            // 11
    {"med", "keyboards synth 2", kMelodic},             // 12
    {"piou", "keyboards synth 3", kMelodic},            // 13
    {"keyboarddrums", "keyboards drums", kRythmic},     // 14
    {"basic", "arcades synth 1", kMelodic},             // 15
    {"simple", "arcades synth 2", kMelodic},            // 16
    {"short", "arcades synth 3", kMelodic},             // 17
    {"arcadedrums", "arcade drums", kRythmic},          // 18
    {"happychimesdrums", "arboretum drums", kRythmic},  // 19
    {"Kraft_A", "tiny carribean synth 2", kMelodic},    // 20
    {"Kraft_B", "tiny carribean synth 1", kMelodic},    // 21
    {"basseb", "basseb", kMelodic},                     // 22
    {"guitl", "guitl", kMelodic},                       // 23
    {"guits", "guits", kMelodic},                       // 24
    {"guitdrums", "guitdrums", kRythmic},               // 25
    {"long2", "arboretum synth 1", kMelodic},           // 26
    {"bound", "arboretum synth 2", kMelodic},           // 27
    {"nova", "arboretum synth 3", kMelodic},            // 28
    {"keyboarddrums", "keyboards drums", kRythmic},     // 29
    {"wurli", "wurlitzer", kMelodic},                   // 30
    {"rhodes", "rhodes", kMelodic},                     // 31
    {"art_cir", "art nouveau synth 1", kMelodic},       // 32
    {"art_squ", "art nouveau synth 2", kMelodic},       // 33
    {"art_tri", "art nouveau synth 3", kMelodic},       // 34
    {"art_rec", "art nouveau drums", kRythmic},         // 35
    {"digi_cir", "digital woods synth 1", kMelodic},    // 36
    {"digi_squ", "digital woods synth 2", kMelodic},    // 37
    {"digi_tri", "digital woods synth 3", kMelodic},    // 38
    {"digi_rec", "digital woods drums", kRythmic},      // 39
    {"dogg_cir", "doggy bag synth 1", kMelodic},        // 40
    {"dogg_squ", "doggy bag synth 2", kMelodic},        // 41
    {"into_cir", "into the valley synth 1", kMelodic},  // 42
    {"into_squ", "into the valley synth 2", kMelodic},  // 43
    {"into_tri", "into the valley synth 3", kMelodic},  // 44
    {"into_rec", "into the valley drums", kRythmic},    // 45
    {"old_tri", "doggy bag synth 3", kMelodic},         // 46
    {"old_rec", "doggy bag drums", kRythmic},           // 47
    {"retro_cir", "retro-future synth 1", kMelodic},    // 48
    {"retro_tri", "retro-future synth 3", kMelodic},    // 49
    {"star_cir", "star rider synth 1", kMelodic},       // 50
    {"star_squ", "star rider synth 2", kMelodic},       // 51
    {"star_tri", "star rider synth 3", kMelodic},       // 52
    {"star_rec", "star rider drums", kRythmic},         // 53
    {"subu_squ", "retro-future synth 2", kMelodic},     // 54
    {"subu_rec", "retro-future drums", kRythmic},       // 55
    {"tiny_tri", "tiny carribean synth 3", kMelodic},   // 56
    {"tiny_rec", "tiny carribean drums", kRythmic},     // 57
    {"contrepizz", "contrepizz", kMelodic},             // 58
    {"flutebec", "flutebec", kMelodic},                 // 59
    {"flutetraver", "flutetraver", kMelodic},           // 60
    {"percu1", "another green percussions", kRythmic},  // 61
    {"percu", "percu", kRythmic},                       // 62
    {"tamboa", "tamboa", kRythmic},                     // 63
    {"violoncelpizz", "Cello 1", kMelodic},             // 64
    {"violoncelpizzaigu", "cello 2", kMelodic},         // 65
    {"micro2", "micro preset synth 1", kMelodic},       // 66
    {"micro4", "micro preset synth 2", kMelodic},       // 67
    {"micro6", "micro preset synth 3", kMelodic},       // 68
    {"dogg_rec", "micro preset drums", kRythmic},       // 69
    {"new1_circ", "new1_circ", kMelodic},               // 70
    {"new1_squ", "new1_squ", kMelodic},                 // 71
    {"new1_tri", "new1_tri", kMelodic},                 // 72
    {"new1_rec", "new1_rec", kRythmic},                 // 73
    {"new2_cir", "new2_cir", kMelodic},                 // 74
    {"new2_squ", "new2_squ", kMelodic},                 // 75
    {"new2_tri", "new2_tri", kMelodic},                 // 76
    {"new2_rec", "new2_rec", kRythmic},                 // 77
    {"basson", "basson", kMelodic},                     // 78
    {"voix", "voix", kMelodic},                         // 79
    {"clarinette", "clarinette", kMelodic},             // 80
    {"trombone", "trombone", kRythmic},                 // 81
    {"new3_cir", "new3_cir", kMelodic},                 // 82
    {"new3_squ", "new3_squ", kMelodic},                 // 83
    {"new3_tri", "new3_tri", kMelodic},                 // 84
    {"new3_rec", "new3_rec", kRythmic},                 // 85
};

// The built-in kit sets, in set index order: name, circle, square, triangle and
// rectangle kit refs, dark-halo alpha.
const BuiltinSet kBuiltinSets[MKitManager::builtinSetsCount] = {
    {"SOFT MALLETS", {"marimba", "xylo", "celesta", "mallet_rec"}, 0},                 // 0
    {"SHEFFIELD SOUND", {"kit5_circle", "kit6_circle", "soft", "synth_rec"}, 1},       // 1
    {"MODERN JAZZ", {"kit2_square", "kit3_square", "kit3_square", "modern_rec"}, 0},   // 2
    {"INTO THE VALLEY", {"into_cir", "into_squ", "into_tri", "into_rec"}, 0},          // 3
    {"ARCADES", {"basic", "simple", "short", "arcadedrums"}, 0},                       // 4
    {"ART NOUVEAU", {"art_cir", "art_squ", "art_tri", "art_rec"}, 0},                  // 5
    {"ARBORETUM", {"long2", "bound", "nova", "happychimesdrums"}, 0},                  // 6
    {"STAR RIDER", {"star_cir", "star_squ", "star_tri", "star_rec"}, 0},               // 7
    {"KEYBOARDS", {"long", "med", "piou", "keyboarddrums"}, 0},                        // 8
    {"FLORIDA KEYS", {"wurli", "rhodes", "xylo", "xylo"}, 0},                          // 9
    {"DIGITAL WOODS", {"digi_cir", "digi_squ", "digi_tri", "digi_rec"}, 0},            // 10
    {"RETRO-FUTURE", {"retro_cir", "subu_squ", "retro_tri", "subu_rec"}, 0},           // 11
    {"DOGGY BAG", {"dogg_cir", "dogg_squ", "old_tri", "old_rec"}, 0},                  // 12
    {"ANOTHER GREEN", {"violoncelpizz", "violoncelpizzaigu", "tamboa", "percu1"}, 0},  // 13
    {"TINY CARRIBEAN", {"Kraft_B", "Kraft_A", "tiny_tri", "tiny_rec"}, 0},             // 14
    {"MICRO PRESET", {"micro2", "micro4", "micro6", "dogg_rec"}, 0},                   // 15
    {"STRINGS", {"guits", "basseb", "guitl", "guitdrums"}, 0},                         // 16
    {"EVEREST PEAK", {"contrepizz", "flutebec", "flutetraver", "percu"}, 0},           // 17
    {"ACID JUNK", {"new1_circ", "new1_squ", "new1_tri", "new1_rec"}, 1},               // 18
    {"MEET THE JUNOOS", {"new2_cir", "new2_squ", "new2_tri", "new2_rec"}, 1},          // 19
    {"WINDY DAYS", {"basson", "voix", "clarinette", "trombone"}, 1},                   // 20
    {"FUNNY HALL", {"new3_cir", "new3_squ", "new3_tri", "new3_rec"}, 1},               // 21
};

// Keys of a set record holding each family's kit ref.
constexpr const char* kFamilyRefKeys[4] = {"circleref", "squareref", "triangleref", "rectangleref"};

KitSampleLoader gEngineLoader;
const KitSetBackgrounds gShellBackgrounds;
// Neither pointer is ever null, since the setters put the default object back for null; the code
// below therefore uses them without a test.
KitSampleLoader* gLoader = &gEngineLoader;
const KitSetBackgrounds* gBackgrounds = &gShellBackgrounds;

}  // namespace

MKitManager& MKitManager::instance() {
  return tarvo::ServiceSlot<MKitManager>::get([] { return std::make_unique<MKitManager>(); });
}

// The loader and background pointers live outside the manager and survive this call, so a test
// that replaced them has to restore them separately.
void MKitManager::resetForTests() {
  tarvo::ServiceSlot<MKitManager>::dropMade();
}

void MKitManager::setSampleLoader(KitSampleLoader* loader) {
  gLoader = loader ? loader : &gEngineLoader;
}

void MKitManager::setBackgrounds(const KitSetBackgrounds* backgrounds) {
  gBackgrounds = backgrounds ? backgrounds : &gShellBackgrounds;
}

std::string MKitManager::userkitfolder(const std::string& ref) {
  return UserKitFolder::kits() + "/" + ref;
}

// Leftovers are removed before the user records are read. Building the tables loads no samples,
// and all four families stand at kit 0 until reset or a setter changes them.
MKitManager::MKitManager() {
  UserKitLeftovers::remove();
  initkits();
  initsets();
  basicshapeimages_ = tarvo::Value::dictionary();
}

// Can run again at any time to pick up changed user records. The current family indices are left
// alone, so one that no longer fits the shorter table is only replaced at that family's next load.
// References handed out by getuserkitatindex do not survive the rebuild.
void MKitManager::initkits() {
  kitsrefs_.clear();
  kitsnames_.clear();
  kitsuserkits_.clear();
  kitstypes_.clear();
  kitscolors_.assign(5, std::string());
  for (const BuiltinKit& kit : kBuiltinKits) addkit(kit.ref, kit.name, kit.type);

  // Every element keeps its place, so that the indexes of the kits after it
  // (which songs store) hold; a record whose ref fails the check names no files.
  tarvo::Value records = tarvo::UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserKits);
  // User kits start right after the built-in ones: the first record becomes kit 86, the third kit
  // 88.
  for (const tarvo::Value& record : records.asArray()) {
    // A broken element still takes up a row, as an empty dictionary. The ref set on the next line
    // leaves that dictionary with one key, so kitisuserkit still counts the row as a user kit.
    tarvo::Value kept = record.isDictionary() ? record : tarvo::Value::dictionary();
    if (!kept["ref"].isString()) kept.set("ref", "");
    const std::string ref = kept.stringFor("ref");
    // The check only writes to the log; the kit is added either way, because skipping it would
    // shift every later index down by one.
    if (!UserKitRef::isValid(ref)) TLOG("user kit record with the ref \"%s\" names no files", ref.c_str());
    const tarvo::Value& type = kept["type"];
    // A record without a string type counts as melodic, while a type that is a string is stored as
    // it stands.
    addkit(ref, kept.stringFor("name"), kept, type.isString() ? type.asString() : std::string("melodic"));
  }
}

void MKitManager::initsets() {
  kitssets_.clear();
  // The set index also picks the background. With the default lists of ten, set 12 wraps to entry
  // 2, which is "bg_4" with "5e8900".
  for (int i = 0; i < builtinSetsCount; ++i) {
    const BuiltinSet& set = kBuiltinSets[i];
    addkitsset(set.name, std::to_string(i), set.refs[0], set.refs[1], set.refs[2], set.refs[3],
               gBackgrounds->getbgimgfilename(i), gBackgrounds->getbgcolor(i), set.bgdarkhaloalpha, false);
  }
  // Every element becomes a set, so that set indices keep matching the
  // positions in "usersets"; a missing key reads as the empty string.
  tarvo::Value records = tarvo::UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserSets);
  // User sets follow at index 22 and up. Their halo alpha is fixed at 0 and their user flag is
  // true, whatever the record says.
  for (const tarvo::Value& r : records.asArray()) {
    addkitsset(r.stringFor("name"), r.stringFor("setid"), r.stringFor("circleref"), r.stringFor("squareref"),
               r.stringFor("triangleref"), r.stringFor("rectangleref"), r.stringFor("bgfilename"),
               r.stringFor("bgcolor"), 0.0f, true);
  }
}

void MKitManager::addkit(const std::string& ref, const std::string& name, const std::string& type) {
  addkit(ref, name, tarvo::Value::dictionary(), type);
}

// The four arrays are parallel, so each row must be pushed to all of them together. A userkit
// value that is no dictionary is stored as an empty one, which is what marks a kit as built-in.
void MKitManager::addkit(const std::string& ref, const std::string& name, const tarvo::Value& userkit,
                         const std::string& type) {
  kitsrefs_.push_back(ref);
  kitsnames_.push_back(name);
  kitsuserkits_.push_back(userkit.isDictionary() ? userkit : tarvo::Value::dictionary());
  kitstypes_.push_back(type);
}

// The ref keys written here are the ones kFamilyRefKeys reads back in reset, so both places must
// change together. In a set record "userkit" is a plain flag, unlike the per-kit record of the
// same name.
void MKitManager::addkitsset(const std::string& name, const std::string& /*setid: not kept*/,
                             const std::string& circleref, const std::string& squareref,
                             const std::string& triangleref, const std::string& rectangleref,
                             const std::string& bgfilename, const std::string& bgcolor, float bgdarkhaloalpha,
                             bool userkit) {
  tarvo::Value set = tarvo::Value::dictionary();
  set.set("name", name);
  set.set("circleref", circleref);
  set.set("squareref", squareref);
  set.set("triangleref", triangleref);
  set.set("rectangleref", rectangleref);
  set.set("bgfilename", bgfilename);
  set.set("bgcolor", bgcolor);
  set.set("userkit", userkit);
  set.set("bgdarkhaloalpha", bgdarkhaloalpha);
  kitssets_.push_back(std::move(set));
}

// With the built-in tables the four refs of set 0 resolve to kits 0, 1, 2 and 3. Going through
// setfamilyindex also drops any index kept for an earlier song.
void MKitManager::reset() {
  setkitindex_ = 0;
  // The conditional joins a temporary and an element, so it produces a copy of the set, and the
  // reference keeps that copy alive to the end of the function.
  const tarvo::Value& set = kitssets_.empty() ? tarvo::Value() : kitssets_[0];
  for (int family = 0; family < 4; ++family) {
    setfamilyindex(family, getkitsrefindex(set.stringFor(kFamilyRefKeys[family])));
  }
  loadcurrentkits();
}

// The first match wins, which matters for repeated refs: "keyboarddrums" stands at 14 and 29, and
// this answers 14. A user kit that shares a built-in ref is likewise found as the built-in one.
int MKitManager::getkitsrefindex(const std::string& ref) const {
  for (size_t i = 0; i < kitsrefs_.size(); ++i) {
    if (kitsrefs_[i] == ref) return static_cast<int>(i);
  }
  return -1;
}

std::string MKitManager::getkitsrefatindex(int index) const {
  return validKit(index) ? kitsrefs_[index] : "";
}

std::string MKitManager::getkitsnameatindex(int index) const {
  return validKit(index) ? kitsnames_[index] : "";
}

std::string MKitManager::getkitstypeatindex(int index) const {
  return validKit(index) ? kitstypes_[index] : "";
}

// Returns a reference, hence the static empty record for an index outside the table. A reference
// into the table holds only until the kit arrays are next changed.
const tarvo::Value& MKitManager::getuserkitatindex(int index) const {
  static const tarvo::Value empty = tarvo::Value::dictionary();
  return validKit(index) ? kitsuserkits_[index] : empty;
}

// Works because addkit gives built-in kits an empty record, while initkits makes sure that each
// user record has at least a "ref" key.
bool MKitManager::kitisuserkit(int index) const {
  return getuserkitatindex(index).size() > 0;
}

// Only the exact text "melodic" counts; an index outside the table has the type "" and so answers
// false.
bool MKitManager::kitismelodic(int index) const {
  return getkitstypeatindex(index) == kMelodic;
}

// Takes the shortest of the four arrays, since the property accessors let a caller resize one
// alone. With 86 refs but 80 names, index 82 is rejected although getkitscount still says 86.
bool MKitManager::validKit(int index) const {
  size_t n = std::min({kitsrefs_.size(), kitsnames_.size(), kitstypes_.size(), kitsuserkits_.size()});
  return index >= 0 && static_cast<size_t>(index) < n;
}

// Reads without storing, unlike loadfamily. With 86 kits and a stored index of 90, the triangle
// family answers 2, celesta. The fallback is not checked again, so in an emptied table it is
// outside too and the lookups answer their empty values.
int MKitManager::effectivekitindex(int family) const {
  int index = familyindex_[family];
  return validKit(index) ? index : family;
}

// A shape type outside 0 to 3 is read as the rectangle family, whereas kitismelodicforshapetype
// answers false for it.
std::string MKitManager::getcurrentkitstypeforshapetype(int shapetype) const {
  return getkitstypeatindex(effectivekitindex(familyOf(shapetype)));
}

bool MKitManager::kitismelodicforshapetype(int shapetype) const {
  // A family at -1, a failed ref lookup, answers false until a load stores its fallback. Other
  // indices outside the table go through the fallback at once: 90 in family 0 answers true for
  // marimba.
  if (shapetype < 0 || shapetype > 3 || familyindex_[shapetype] == -1) return false;
  return kitismelodic(effectivekitindex(shapetype));
}

std::string MKitManager::getsetsnameatindex(int index) const {
  if (index < 0 || index >= getsetscount()) return "";
  return kitssets_[index].stringFor("name");
}

MKitManager::Color MKitManager::getcolorwithkitindex(int /*index*/) const {
  return {1, 0, 0, 1};
}

// If a song chose kit 90 and the table holds only 86, the load plays the fallback, but this still
// answers 90, so saving the song again keeps its choice.
int MKitManager::songkitindex(int family) const {
  if (family < 0 || family > 3) return -1;
  return unresolvedindex_[family] >= 0 ? unresolvedindex_[family] : familyindex_[family];
}

// For explicit choices only: a new choice cancels the index kept from an earlier load. loadfamily
// does not use it when it stores a fallback, since that would erase what it has just kept.
void MKitManager::setfamilyindex(int family, int index) {
  familyindex_[family] = index;
  unresolvedindex_[family] = -1;
}

void MKitManager::loadcurrentkits() {
  kitsunloaded_ = false;
  for (int family = 0; family < 4; ++family) loadfamily(family);
}

// Empties slots 0 to 23 but leaves the family indices in place, so loadcurrentkits can bring the
// same kits back.
void MKitManager::unloadcurrentkits() {
  kitsunloaded_ = true;
  for (int slot = 0; slot < 4 * familySlots; ++slot) gLoader->unloadAudioData(slot);
}

// Reloads a kit wherever it is in use, for instance after its samples changed. Several families
// can share one kit: if circle and triangle both stand at 86, slots 0..5 and 12..17 are loaded
// again. A family playing its fallback is matched by the fallback's index, not by the one kept for
// the song. The unloaded flag is not touched.
void MKitManager::loadkitforindex(int index) {
  for (int family = 0; family < 4; ++family) {
    if (familyindex_[family] == index) loadfamily(family);
  }
}

// The unsigned casts let one comparison catch both ends, because -1 turns into the largest
// unsigned value. Only an index past the table is kept for the song; a negative one names no kit
// and is simply replaced.
void MKitManager::loadfamily(int family) {
  // An index past the table or negative (a failed ref lookup) falls back to the
  // family's kit of set 0, and that choice is kept.
  if (static_cast<unsigned>(familyindex_[family]) >= static_cast<unsigned>(getkitscount())) {
    // Past the table, the song's own choice waits for its record to come back.
    if (familyindex_[family] >= 0) unresolvedindex_[family] = familyindex_[family];
    // After this the index is valid, so loading again skips this branch and the kept index stays
    // as it was.
    familyindex_[family] = family;
  }
  const int kit = familyindex_[family];
  if (!validKit(kit)) return;  // only when the table was emptied through the property
  // Sample names count from 1 and slots from 0. For the triangle family with celesta, n = 3 gives
  // slot 6 * 2 + 3 - 1 = 14 and the name "celesta_3".
  for (int n = 1; n <= familySlots; ++n) {
    // The kit's record goes along with the name because the ref alone does not tell the loader
    // whether the sample is a bundle resource or a user file.
    gLoader->loadAudioData(familySlots * family + n - 1, kitsrefs_[kit] + "_" + std::to_string(n),
                           kitsuserkits_[kit]);
  }
}
