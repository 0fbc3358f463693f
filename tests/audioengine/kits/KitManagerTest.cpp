// MKitManager: the built-in tables, applying and loading kits, fallbacks,
// bounds-checked lookups, and the user kits and sets read from the user defaults.
#include <climits>

#include "KitTestSupport.h"
#include "audioengine/EngineSettingsKeys.h"

namespace {

// Checks the kit manager without an engine: the fixture's loader collects a request for each
// sample, with its slot, file name and user kit record, and the helpers here pull out one of these
// for comparison. Tests set a family's kit index, call a load and look at the requests, or query
// the kit and set tables directly. User kits and sets come from records in the user defaults,
// which the manager reads when it is built and again on refreshkits and refreshsets. User kit
// indexes start at 86 and user set indexes at 22, right after the built-in ones.
std::vector<std::string> filenames(const std::vector<LoadRequest>& requests) {
  std::vector<std::string> out;
  for (const auto& r : requests) out.push_back(r.filename);
  return out;
}

std::vector<int> slots(const std::vector<LoadRequest>& requests) {
  std::vector<int> out;
  for (const auto& r : requests) out.push_back(r.slot);
  return out;
}

// The names a kit's load asks for, in order and without extension: "xylo" gives xylo_1 to xylo_6.
std::vector<std::string> sixOf(const std::string& ref) {
  std::vector<std::string> out;
  for (int n = 1; n <= 6; ++n) out.push_back(ref + "_" + std::to_string(n));
  return out;
}

// A complete record as the user defaults hold it. Tests that need a damaged one erase or replace a
// key afterwards.
tarvo::Value userKit(const std::string& ref, const std::string& name, const std::string& type) {
  tarvo::Value kit = tarvo::Value::dictionary();
  kit.set("ref", ref);
  kit.set("name", name);
  kit.set("type", type);
  kit.set("shapetype", 1);
  return kit;
}

using KitManagerTest = KitFixture;

TEST_F(KitManagerTest, FreshManagerHoldsTheBuiltinTablesWithAllIndicesZero) {
  MKitManager& m = MKitManager::instance();
  EXPECT_EQ(m.getkitscount(), 86);
  EXPECT_EQ(m.getsetscount(), 22);
  EXPECT_EQ(m.setkitindex(), 0);
  EXPECT_EQ(m.circlekitindex(), 0);
  EXPECT_EQ(m.squarekitindex(), 0);
  EXPECT_EQ(m.trianglekitindex(), 0);
  EXPECT_EQ(m.rectanglekitindex(), 0);
  // Five entries, each an empty string.
  EXPECT_EQ(m.kitscolors(), std::vector<std::string>(5));
  EXPECT_TRUE(m.basicshapeimages().isDictionary());
  // Building the manager loads nothing by itself; samples are requested only once a load or reset
  // is called.
  EXPECT_TRUE(loader.requests.empty());
}

TEST_F(KitManagerTest, BuiltinKitsKeepTheirTableRows) {
  struct Row {
    int index;
    const char* ref;
    const char* name;
    const char* type;
  };
  // Indexes 14 and 29 hold the same ref, so a ref does not identify one row of the table.
  const Row rows[] = {
      {0, "marimba", "marimba", "melodic"},
      {3, "mallet_rec", "percussions", "rythmic"},
      {14, "keyboarddrums", "keyboards drums", "rythmic"},
      {29, "keyboarddrums", "keyboards drums", "rythmic"},
      {20, "Kraft_A", "tiny carribean synth 2", "melodic"},
      {64, "violoncelpizz", "Cello 1", "melodic"},
      {81, "trombone", "trombone", "rythmic"},
      {85, "new3_rec", "new3_rec", "rythmic"},
  };
  MKitManager& m = MKitManager::instance();
  for (const Row& r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(m.getkitsrefatindex(r.index), r.ref);
    EXPECT_EQ(m.getkitsnameatindex(r.index), r.name);
    EXPECT_EQ(m.getkitstypeatindex(r.index), r.type);
    EXPECT_FALSE(m.kitisuserkit(r.index));
    // The type is compared as stored, with the spelling "rythmic"; correcting it in one place
    // would break the match.
    EXPECT_EQ(m.kitismelodic(r.index), std::string(r.type) == "melodic");
  }
  int melodic = 0;
  for (int i = 0; i < 86; ++i) melodic += m.kitismelodic(i) ? 1 : 0;
  // The other 23 of the 86 are rythmic. Changing the type of a built-in kit changes this total.
  EXPECT_EQ(melodic, 63);
}

TEST_F(KitManagerTest, RefLookupFindsTheFirstMatch) {
  MKitManager& m = MKitManager::instance();
  // Index 29 has this ref too, but the search stops at 14, so 29 can't be reached by its ref.
  EXPECT_EQ(m.getkitsrefindex("keyboarddrums"), 14);
  EXPECT_EQ(m.getkitsrefindex("marimba"), 0);
  EXPECT_EQ(m.getkitsrefindex("new3_rec"), 85);
  EXPECT_EQ(m.getkitsrefindex("nothere"), -1);
  // An empty ref is treated as not found, like an unknown one, and gives -1 instead of an index.
  EXPECT_EQ(m.getkitsrefindex(""), -1);
}

TEST_F(KitManagerTest, ResetAppliesSetZeroAndLoadsSlotsInOrder) {
  MKitManager& m = MKitManager::instance();
  // Moves two indexes away from zero, so that the checks after reset prove it sets them.
  m.setSetkitindex(7);
  m.setCirclekitindex(40);
  m.reset();
  EXPECT_EQ(m.setkitindex(), 0);
  EXPECT_EQ(m.circlekitindex(), 0);
  EXPECT_EQ(m.squarekitindex(), 1);
  EXPECT_EQ(m.trianglekitindex(), 2);
  EXPECT_EQ(m.rectanglekitindex(), 3);

  std::vector<std::string> expected;
  for (const char* ref : {"marimba", "xylo", "celesta", "mallet_rec"}) {
    for (auto& f : sixOf(ref)) expected.push_back(f);
  }
  // Four families of six samples make 24 requests, circle first and rectangle last, filling slots
  // 0 to 23 without a gap.
  EXPECT_EQ(filenames(loader.requests), expected);
  std::vector<int> expectedSlots(24);
  for (int i = 0; i < 24; ++i) expectedSlots[i] = i;
  EXPECT_EQ(slots(loader.requests), expectedSlots);
  // A built-in kit has no record, so its requests carry an empty dictionary.
  for (const auto& r : loader.requests) EXPECT_EQ(r.userkit, tarvo::Value::dictionary());
}

// Built-in sets: name, the kit index each family's ref resolves to, halo.
struct SetRow {
  const char* name;
  // In the order circle, square, triangle, rectangle. One index may appear twice, as 9 does in
  // MODERN JAZZ, because families can share a kit.
  int kits[4];
  float halo;
};
const SetRow kSetRows[] = {
    {"SOFT MALLETS", {0, 1, 2, 3}, 0},       {"SHEFFIELD SOUND", {4, 5, 6, 7}, 1},
    {"MODERN JAZZ", {8, 9, 9, 10}, 0},       {"INTO THE VALLEY", {42, 43, 44, 45}, 0},
    {"ARCADES", {15, 16, 17, 18}, 0},        {"ART NOUVEAU", {32, 33, 34, 35}, 0},
    {"ARBORETUM", {26, 27, 28, 19}, 0},      {"STAR RIDER", {50, 51, 52, 53}, 0},
    {"KEYBOARDS", {11, 12, 13, 14}, 0},      {"FLORIDA KEYS", {30, 31, 1, 1}, 0},
    {"DIGITAL WOODS", {36, 37, 38, 39}, 0},  {"RETRO-FUTURE", {48, 54, 49, 55}, 0},
    {"DOGGY BAG", {40, 41, 46, 47}, 0},      {"ANOTHER GREEN", {64, 65, 63, 61}, 0},
    {"TINY CARRIBEAN", {21, 20, 56, 57}, 0}, {"MICRO PRESET", {66, 67, 68, 69}, 0},
    {"STRINGS", {24, 22, 23, 25}, 0},        {"EVEREST PEAK", {58, 59, 60, 62}, 0},
    {"ACID JUNK", {70, 71, 72, 73}, 1},      {"MEET THE JUNOOS", {74, 75, 76, 77}, 1},
    {"WINDY DAYS", {78, 79, 80, 81}, 1},     {"FUNNY HALL", {82, 83, 84, 85}, 1},
};

TEST_F(KitManagerTest, BuiltinSetsResolveTheirRefs) {
  MKitManager& m = MKitManager::instance();
  const char* keys[4] = {"circleref", "squareref", "triangleref", "rectangleref"};
  for (int i = 0; i < 22; ++i) {
    SCOPED_TRACE(i);
    const SetRow& row = kSetRows[i];
    const tarvo::Value& set = m.kitssets()[i];
    EXPECT_EQ(m.getsetsnameatindex(i), row.name);
    // A set stores refs, not indexes, so each one goes through the lookup and gives the first kit
    // with that ref. KEYBOARDS therefore ends on 14, not 29.
    for (int f = 0; f < 4; ++f) EXPECT_EQ(m.getkitsrefindex(set.stringFor(keys[f])), row.kits[f]);
    // The default of -1 is no value in the table, so a missing key can't pass for a halo of 0.
    EXPECT_EQ(set.realFor("bgdarkhaloalpha", -1), row.halo);
    EXPECT_EQ(set["userkit"], tarvo::Value(false));
    // These names come from the backgrounds the fixture installs; the test of the default
    // backgrounds takes them away first.
    EXPECT_EQ(set.stringFor("bgfilename"), "bg#" + std::to_string(i));
    EXPECT_EQ(set.stringFor("bgcolor"), "color#" + std::to_string(i));
    EXPECT_FALSE(set.contains("setid"));
  }
}

// Set zero holds kits 0, 1, 2 and 3, so each family falls back to the kit whose index equals its
// own number.
TEST_F(KitManagerTest, FamilyIndexOutsideTheTableFallsBackToSetZerosKit) {
  struct Case {
    int family;
    int index;
    int fallback;
  };
  const int count = 86;
  // 86 is the first index past the table; INT_MIN and the other negatives cover the lower side.
  const Case cases[] = {{0, -1, 0},  {0, count, 0},     {1, INT_MIN, 1},
                        {2, 500, 2}, {3, count + 3, 3}, {3, -7, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "family " << c.family << " index " << c.index);
    MKitManager& m = MKitManager::instance();
    // The manager and loader are shared by all the cases, so earlier requests must go before the
    // count of six below.
    loader.requests.clear();
    switch (c.family) {
      case 0:
        m.setCirclekitindex(c.index);
        m.circleloadkit();
        // The load also stores the fallback as the family's index, so later queries see the kit
        // that was really loaded.
        EXPECT_EQ(m.circlekitindex(), c.fallback);
        break;
      case 1:
        m.setSquarekitindex(c.index);
        m.squareloadkit();
        EXPECT_EQ(m.squarekitindex(), c.fallback);
        break;
      case 2:
        m.setTrianglekitindex(c.index);
        m.triangleloadkit();
        EXPECT_EQ(m.trianglekitindex(), c.fallback);
        break;
      default:
        m.setRectanglekitindex(c.index);
        m.rectangleloadkit();
        EXPECT_EQ(m.rectanglekitindex(), c.fallback);
    }
    EXPECT_EQ(filenames(loader.requests), sixOf(m.getkitsrefatindex(c.fallback)));
    ASSERT_EQ(loader.requests.size(), 6u);
    // For the rectangle, family 3, this is slot 18.
    EXPECT_EQ(loader.requests.front().slot, 6 * c.family);
  }
}

TEST_F(KitManagerTest, LoadKitForIndexReloadsEveryFamilyUsingItCircleFirst) {
  MKitManager& m = MKitManager::instance();
  m.setCirclekitindex(9);
  m.setSquarekitindex(4);
  m.setTrianglekitindex(9);
  m.setRectanglekitindex(10);
  // Circle and triangle both use kit 9, so it is loaded twice, into slots 0 to 5 and 12 to 17. The
  // square on 4 and the rectangle on 10 are left alone.
  m.loadkitforindex(9);
  std::vector<int> expectedSlots = {0, 1, 2, 3, 4, 5, 12, 13, 14, 15, 16, 17};
  EXPECT_EQ(slots(loader.requests), expectedSlots);
  for (const auto& r : loader.requests) EXPECT_EQ(r.filename.substr(0, 12), "kit3_square_");
  loader.requests.clear();
  // No family uses kit 30, so there is nothing to reload.
  m.loadkitforindex(30);
  EXPECT_TRUE(loader.requests.empty());
}

TEST_F(KitManagerTest, AppliedSetsShareKitsAcrossFamilies) {
  MKitManager& m = MKitManager::instance();
  // Applies a set by hand: each ref is resolved to an index and stored, and the load comes last
  // because it works from the four stored indexes.
  auto apply = [&](int set) {
    const char* keys[4] = {"circleref", "squareref", "triangleref", "rectangleref"};
    m.setSetkitindex(set);
    m.setCirclekitindex(m.getkitsrefindex(m.kitssets()[set].stringFor(keys[0])));
    m.setSquarekitindex(m.getkitsrefindex(m.kitssets()[set].stringFor(keys[1])));
    m.setTrianglekitindex(m.getkitsrefindex(m.kitssets()[set].stringFor(keys[2])));
    m.setRectanglekitindex(m.getkitsrefindex(m.kitssets()[set].stringFor(keys[3])));
    m.loadcurrentkits();
  };
  apply(2);  // MODERN JAZZ
  EXPECT_EQ(m.squarekitindex(), 9);
  EXPECT_EQ(m.trianglekitindex(), 9);
  apply(9);  // FLORIDA KEYS: a melodic kit on the rectangle
  EXPECT_EQ(m.trianglekitindex(), 1);
  EXPECT_EQ(m.rectanglekitindex(), 1);
  // Shape types follow the family order, so 3 is the rectangle. Its kit may be melodic even though
  // set zero puts a rythmic one there.
  EXPECT_TRUE(m.kitismelodicforshapetype(3));
  EXPECT_EQ(m.getcurrentkitstypeforshapetype(3), "melodic");
  apply(13);  // ANOTHER GREEN: a rhythmic kit on the triangle
  EXPECT_EQ(m.trianglekitindex(), 63);
  EXPECT_FALSE(m.kitismelodicforshapetype(2));
  EXPECT_EQ(m.getcurrentkitstypeforshapetype(2), "rythmic");
  // Each apply requests all 24 samples, even when two families share a kit or a kit was loaded
  // before: 3 * 24 = 72.
  EXPECT_EQ(loader.requests.size(), 3u * 24u);
}

TEST_F(KitManagerTest, ShapeTypeQueries) {
  MKitManager& m = MKitManager::instance();
  m.setCirclekitindex(0);
  m.setRectanglekitindex(7);
  // Kit 7 on the rectangle is rythmic and kit 0 on the circle melodic, so the answer shows which
  // family was read.
  EXPECT_EQ(m.getcurrentkitstypeforshapetype(4), "rythmic");  // any other shape reads the rectangle
  EXPECT_EQ(m.getcurrentkitstypeforshapetype(-2), "rythmic");
  EXPECT_FALSE(m.kitismelodicforshapetype(4));
  EXPECT_FALSE(m.kitismelodicforshapetype(-1));
  EXPECT_TRUE(m.kitismelodicforshapetype(0));
  m.setCirclekitindex(-1);  // a failed ref lookup
  // This query takes the stored index as it is, so -1 is no kit and not melodic. The type query
  // below goes through the fallback and says "melodic" for the same state, so one can't stand in
  // for the other.
  EXPECT_FALSE(m.kitismelodicforshapetype(0));
  EXPECT_EQ(m.getcurrentkitstypeforshapetype(0), "melodic");  // read as its fallback, marimba
  m.setRectanglekitindex(1000);                               // stale index: read as the fallback, mallet_rec
  EXPECT_EQ(m.getcurrentkitstypeforshapetype(3), "rythmic");
  EXPECT_FALSE(m.kitismelodicforshapetype(3));
}

TEST_F(KitManagerTest, LookupsOutsideTheTablesAnswerDefaults) {
  MKitManager& m = MKitManager::instance();
  // The set table ends at 21 and the kit table at 85, so each of these values lies outside both.
  for (int bad : {-1, 86, 1000, INT_MIN, INT_MAX}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(m.getkitsrefatindex(bad), "");
    EXPECT_EQ(m.getkitsnameatindex(bad), "");
    EXPECT_EQ(m.getkitstypeatindex(bad), "");
    EXPECT_EQ(m.getuserkitatindex(bad), tarvo::Value::dictionary());
    EXPECT_FALSE(m.kitisuserkit(bad));
    EXPECT_FALSE(m.kitismelodic(bad));
    EXPECT_EQ(m.getsetsnameatindex(bad), "");
    EXPECT_EQ(m.getcolorwithkitindex(bad), (MKitManager::Color{1, 0, 0, 1}));
  }
}

// Seven records, only some of them usable, take indexes 86 to 92 in stored order. Skipping one
// would shift the kits behind it and make saved indexes point at other kits.
TEST_F(KitManagerTest, UserKitsFollowTheBuiltinsAndEveryRecordKeepsItsPlace) {
  tarvo::Value records = tarvo::Value::array();
  records.append(userKit("20240102030405", "mine", "melodic"));
  tarvo::Value noName = userKit("20240102030406", "x", "melodic");
  noName.mutableDictionary().erase("name");
  records.append(noName);
  tarvo::Value noRef = userKit("x", "norref", "melodic");
  noRef.mutableDictionary().erase("ref");
  records.append(noRef);
  records.append(userKit("../../etc", "escape", "melodic"));
  records.append(tarvo::Value("not a record"));
  tarvo::Value numberRef = userKit("x", "number", "rythmic");
  // A ref stored as a number, though it has 14 digits, is not read as text: index 91 answers an
  // empty ref.
  numberRef.set("ref", 20240102030408LL);
  records.append(numberRef);
  records.append(userKit("0000000", "undated", "rythmic"));
  tarvo::UserDefaults::standard().setObject(EngineSettingsKeys::kUserKits, records);

  MKitManager& m = MKitManager::instance();
  ASSERT_EQ(m.getkitscount(), 93);
  EXPECT_EQ(m.getkitsrefatindex(86), "20240102030405");
  EXPECT_EQ(m.getkitsnameatindex(86), "mine");
  EXPECT_TRUE(m.kitismelodic(86));
  EXPECT_TRUE(m.kitisuserkit(86));
  EXPECT_EQ(m.getuserkitatindex(86).intFor("shapetype"), 1);
  // Only the name is missing here, so the name alone reads as empty and the record still holds
  // index 87.
  EXPECT_EQ(m.getkitsnameatindex(87), "");
  EXPECT_EQ(m.getkitsrefatindex(88), "");
  // The lookup answers the ref as stored. Whether it may be used to find samples is decided at
  // loading.
  EXPECT_EQ(m.getkitsrefatindex(89), "../../etc");
  // Even the plain string among the records counts as a user kit, since what matters is its place
  // after the built-ins.
  EXPECT_TRUE(m.kitisuserkit(90));
  EXPECT_EQ(m.getkitsrefatindex(91), "");
  EXPECT_EQ(m.getkitsrefatindex(92), "0000000");
  EXPECT_FALSE(m.kitismelodic(92));

  m.setSquarekitindex(86);
  m.squareloadkit();
  ASSERT_EQ(loader.requests.size(), 6u);
  EXPECT_EQ(loader.requests[0].slot, 6);
  EXPECT_EQ(loader.requests[0].filename, "20240102030405_1");
  EXPECT_EQ(loader.requests[5].filename, "20240102030405_6");
  // The request carries the kit's own record along with the file name, unlike a built-in kit's
  // empty dictionary.
  EXPECT_EQ(loader.requests[0].userkit.stringFor("ref"), "20240102030405");
}

TEST_F(KitManagerTest, RebuildsReadTheDefaultsAgainAndKeepTheIndices) {
  MKitManager& m = MKitManager::instance();
  // Neither index exists yet: the tables end at 85 and 21. The rebuild must leave them as they
  // are, and they become valid once the new records are in.
  m.setCirclekitindex(86);
  m.setSetkitindex(22);
  tarvo::Value kits = tarvo::Value::array();
  kits.append(userKit("20250101000000", "new", "rythmic"));
  tarvo::UserDefaults::standard().setObject(EngineSettingsKeys::kUserKits, kits);
  tarvo::Value set = tarvo::Value::dictionary();
  set.set("name", "MINE");
  set.set("setid", "20250101000001");
  set.set("circleref", "20250101000000");
  set.set("squareref", "xylo");
  set.set("triangleref", "celesta");
  // Matches no kit. The set is kept all the same, and this ref later resolves to -1.
  set.set("rectangleref", "nothere");
  set.set("bgfilename", "bg_2");
  set.set("bgcolor", "12516c");
  // This flag and the halo below are deliberately the opposite of what the rebuilt set shows: it
  // is marked as a user set with halo 0 whatever the record says.
  set.set("userkit", false);
  set.set("bgdarkhaloalpha", 1.0);
  tarvo::Value partial = tarvo::Value::dictionary();
  partial.set("name", "PARTIAL");
  tarvo::Value sets = tarvo::Value::array();
  sets.append(set);
  sets.append(partial);
  tarvo::UserDefaults::standard().setObject(EngineSettingsKeys::kUserSets, sets);

  // The manager already exists, so the new records are seen only after these calls, one for each
  // table.
  m.refreshkits();
  m.refreshsets();
  EXPECT_EQ(m.circlekitindex(), 86);
  EXPECT_EQ(m.setkitindex(), 22);
  ASSERT_EQ(m.getkitscount(), 87);
  // 22 built-in sets plus the complete and the partial record.
  ASSERT_EQ(m.getsetscount(), 24);
  const tarvo::Value& mine = m.kitssets()[22];
  EXPECT_EQ(m.getsetsnameatindex(22), "MINE");
  EXPECT_EQ(m.getkitsrefindex(mine.stringFor("circleref")), 86);
  EXPECT_EQ(m.getkitsrefindex(mine.stringFor("rectangleref")), -1);
  EXPECT_EQ(mine.stringFor("bgfilename"), "bg_2");
  EXPECT_EQ(mine.stringFor("bgcolor"), "12516c");
  EXPECT_EQ(mine["userkit"], tarvo::Value(true));
  EXPECT_EQ(mine.realFor("bgdarkhaloalpha", -1), 0.0);
  // A record missing keys still takes its place, so set indices match "usersets".
  const tarvo::Value& p = m.kitssets()[23];
  EXPECT_EQ(m.getsetsnameatindex(23), "PARTIAL");
  // The "?" would come back if the key were absent, so this shows that the rebuilt set holds the
  // key with an empty string.
  EXPECT_EQ(p.stringFor("circleref", "?"), "");
  EXPECT_EQ(p["userkit"], tarvo::Value(true));
}

TEST_F(KitManagerTest, DefaultBackgroundsComeFromTheShellListsAndWrap) {
  // With no backgrounds installed the built-in lists are used. The reset must follow, because the
  // set table takes its backgrounds when the manager is built.
  MKitManager::setBackgrounds(nullptr);
  MKitManager::resetForTests();
  MKitManager& m = MKitManager::instance();
  struct Case {
    int set;
    const char* image;
    const char* color;
  };
  // The lists repeat after ten entries: set 10 gets the image and color of set 0, and set 21 those
  // of set 1.
  const Case cases[] = {{0, "bg_3", "8e111b"},
                        {1, "bg_2", "12516c"},
                        {9, "bg_13", "34375d"},
                        {10, "bg_3", "8e111b"},
                        {21, "bg_2", "12516c"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.set);
    EXPECT_EQ(m.kitssets()[c.set].stringFor("bgfilename"), c.image);
    EXPECT_EQ(m.kitssets()[c.set].stringFor("bgcolor"), c.color);
  }
  KitSetBackgrounds shell;
  // Negative indexes wrap from the end: -1 and -11 both land on entry 9. In C++ -11 % 10 is -1, so
  // a plain remainder would not do.
  EXPECT_EQ(shell.getbgimgfilename(-1), "bg_13");
  EXPECT_EQ(shell.getbgcolor(-11), "34375d");
}

TEST_F(KitManagerTest, EmptiedKitTableLoadsNothing) {
  MKitManager& m = MKitManager::instance();
  // The four tables run in parallel, one entry per kit in each, so they are emptied together.
  m.kitsrefs().clear();
  m.kitsnames().clear();
  m.kitstypes().clear();
  m.kitsuserkits().clear();
  // Set zero is still there, but its refs match nothing and the fallback kits are gone too, so the
  // load has to stop without a request.
  m.reset();
  EXPECT_TRUE(loader.requests.empty());
  EXPECT_EQ(m.getcurrentkitstypeforshapetype(0), "");
}

}  // namespace
