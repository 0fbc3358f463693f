// The object kinds' table: every kind once, stored codes unique and
// round-tripping, collision types numbered as before, and the checks the song
// reader applies to the kinds' own keys.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <set>
#include <string>

#include "stage/objects/ObjectKindTable.h"
#include "stage/song/MObjectRecord.h"
#include "stage/world/StageCollisionTypes.h"

using tarvo::Value;
using Check = ObjectKindTable::Check;

namespace {

// Every enumerator with the code songs store for it.
const std::pair<ObjectKind, int> kEveryKind[] = {
    {ObjectKind::Circle, 0},    {ObjectKind::Square, 1},     {ObjectKind::Triangle, 2},
    {ObjectKind::Rectangle, 3}, {ObjectKind::Line, 10},      {ObjectKind::Source, 20},
    {ObjectKind::Planet, 21},   {ObjectKind::BlackHole, 22}, {ObjectKind::Bumper, 23},
    {ObjectKind::FxPad, 24},    {ObjectKind::Car, 25},       {ObjectKind::Cross, 26},
    {ObjectKind::Wheel, 27},    {ObjectKind::Scale, 28},     {ObjectKind::Lfo, 29},
    {ObjectKind::Switcher, 30},
};

TEST(ObjectKindTable, CoversEveryKindOnceWithItsStoredCode) {
  // An equal size together with one row for each listed kind leaves no room for extra or repeated
  // rows. It is an ASSERT because the checks below mean little if the counts differ.
  ASSERT_EQ(ObjectKindTable::all().size(), std::size(kEveryKind));
  for (const auto& [kind, code] : kEveryKind) {
    EXPECT_EQ(kindcode(kind), code);
    int rows = 0;
    // The comparison adds 1 for a match and 0 otherwise, so rows counts the definitions of this
    // kind.
    for (const auto& d : ObjectKindTable::all()) rows += d.kind == kind;
    EXPECT_EQ(rows, 1) << code;
    EXPECT_EQ(ObjectKindTable::of(kind).kind, kind) << code;
  }
}

TEST(ObjectKindTable, CodesAreUniqueAndRoundTrip) {
  std::set<int> codes;
  std::set<std::string> names;
  for (const auto& d : ObjectKindTable::all()) {
    // insert() returns false in second when the value was there already, which exposes a repeated
    // code, and likewise a repeated collision name below.
    EXPECT_TRUE(codes.insert(kindcode(d.kind)).second) << kindcode(d.kind);
    EXPECT_TRUE(names.insert(d.collisiontype).second) << d.collisiontype;
    const ObjectKindTable::Definition* found = ObjectKindTable::find(kindcode(d.kind));
    ASSERT_NE(found, nullptr);
    // Compares addresses: find() must return the table's own row, not a copy. The loop therefore
    // has to take d by reference.
    EXPECT_EQ(found, &d);
    EXPECT_TRUE(MObjectRecord::knownshapetype(kindcode(d.kind)));
  }
  // Codes from the gaps in the numbering: 4 and 9 lie between the balls and the line, 11 and 19
  // between the line and the source, and 31 just after the last kind.
  for (int code : {-1, 4, 9, 11, 19, 31, 1000}) {
    EXPECT_EQ(ObjectKindTable::find(code), nullptr) << code;
    EXPECT_FALSE(MObjectRecord::knownshapetype(code)) << code;
    EXPECT_FALSE(ObjectKindTable::isball(code)) << code;
  }
  // The balls are the four kinds with codes 0 to 3; the codes on the next line are known kinds but
  // not balls.
  for (int code : {0, 1, 2, 3}) EXPECT_TRUE(ObjectKindTable::isball(code));
  for (int code : {10, 20, 25, 30}) EXPECT_FALSE(ObjectKindTable::isball(code));
}

TEST(ObjectKindTable, CollisionTypesKeepTheirNumbers) {
  // The position in this list fixes the number, counted from 1: circle is 1, carwheel 12 and
  // homeremovebounds 19. A new type inserted in the middle would shift the ones after it. carwheel
  // and the two bounds have no object kind of their own.
  const char* const before[] = {
      "circle",          "square",    "triangle", "rectangle", "line",     "source",
      "planet",          "blackhole", "bumper",   "fx",        "car",      "carwheel",
      "cross",           "wheel",     "scale",    "lfo",       "switcher", "stageremovebounds",
      "homeremovebounds"};
  for (size_t i = 0; i < std::size(before); ++i) {
    EXPECT_EQ(StageCollisionTypes::typeFor(before[i]), i + 1) << before[i];
    EXPECT_STREQ(StageCollisionTypes::nameOf(static_cast<cpCollisionType>(i + 1)), before[i]);
    // The four ball types come first, so a type is a ball exactly when its index is below 4.
    EXPECT_EQ(StageCollisionTypes::isBall(static_cast<cpCollisionType>(i + 1)), i < 4) << before[i];
  }
  // 0 is kept for unknown names, and looking up 0 or a number past the end gives an empty name,
  // not null.
  EXPECT_EQ(StageCollisionTypes::typeFor("nothing"), 0u);
  EXPECT_STREQ(StageCollisionTypes::nameOf(0), "");
  EXPECT_STREQ(StageCollisionTypes::nameOf(static_cast<cpCollisionType>(std::size(before) + 1)), "");
  for (const auto& d : ObjectKindTable::all())
    EXPECT_STREQ(StageCollisionTypes::nameOf(StageCollisionTypes::typeFor(d.kind)), d.collisiontype);
}

TEST(ObjectKindTable, PlacedTypes) {
  // asked is the type requested on placing, placed the one the object gets. Circle and car keep
  // what was asked. The source, planet, black hole, bumper, LFO and switcher become 1 even when 0
  // is asked, and the pad, cross, wheel and scale become 0 even when 1 is asked.
  struct Case {
    ObjectKind kind;
    int asked, placed;
  } cases[] = {
      {ObjectKind::Circle, 0, 0},    {ObjectKind::Circle, 1, 1}, {ObjectKind::Car, 1, 1},
      {ObjectKind::Car, 0, 0},       {ObjectKind::Source, 0, 1}, {ObjectKind::Planet, 0, 1},
      {ObjectKind::BlackHole, 0, 1}, {ObjectKind::Bumper, 0, 1}, {ObjectKind::Lfo, 0, 1},
      {ObjectKind::Switcher, 0, 1},  {ObjectKind::FxPad, 1, 0},  {ObjectKind::Cross, 1, 0},
      {ObjectKind::Wheel, 1, 0},     {ObjectKind::Scale, 1, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ObjectKindTable::placedtype(c.kind, c.asked), c.placed) << kindcode(c.kind) << " " << c.asked;
}

TEST(ObjectKindTable, EveryKeyBelongsToOneKindAndHasAUsableRange) {
  for (const auto& d : ObjectKindTable::all()) {
    // A fresh set for each kind, so a name may not repeat within a kind but may appear in two
    // different kinds.
    std::set<std::string> keys;
    for (const auto& k : d.filekeys) {
      EXPECT_TRUE(keys.insert(k.name).second) << d.collisiontype << " " << k.name;
      // These four checks use the limits and the default. The default must lie within the limits,
      // since the reader falls back to it when a key is missing or unusable.
      if (k.check == Check::Integer || k.check == Check::Real || k.check == Check::Angle ||
          k.check == Check::Sign) {
        EXPECT_LE(k.lo, k.hi) << k.name;
        EXPECT_GE(k.def, k.lo) << k.name;
        EXPECT_LE(k.def, k.hi) << k.name;
      }
    }
  }
}

// A stored object of the code, with the keys every object needs.
Value objectDict(double code) {
  // The code is a double so that a fractional one such as 20.5 can be stored and refused.
  Value d = Value::dictionary();
  d.set("shape_type", Value(code));
  d.set("transform_ratio", Value(1.0));
  d.set("pos.x", Value(100.0));
  d.set("pos.y", Value(200.0));
  return d;
}

// A line needs its two ends besides the common keys; this is the smallest line the reader accepts.
Value lineDict() {
  Value d = objectDict(10);
  d.set("from.x", Value(0.0));
  d.set("from.y", Value(10.0));
  d.set("to.x", Value(300.0));
  d.set("to.y", Value(40.0));
  return d;
}

TEST(ObjectKindTable, ReaderRefusesWhatItRefusedBefore) {
  struct Case {
    const char* what;
    Value dict;
  };
  // Each broken line starts from a valid one and spoils a single key, so the refusal can be put
  // down to that key.
  Value noEnd = lineDict();
  noEnd.set("to.y", Value("far"));
  Value farEnd = lineDict();
  farEnd.set("from.x", Value(1e7));
  Value nanEnd = lineDict();
  nanEnd.set("to.x", Value(std::nan("")));
  const Case cases[] = {
      {"unknown code", objectDict(5)},   {"code above the kinds", objectDict(31)},
      {"negative code", objectDict(-1)}, {"fractional code", objectDict(20.5)},
      {"line end missing", noEnd},       {"line end far away", farEnd},
      {"line end not finite", nanEnd},   {"not a dictionary", Value(20)},
  };
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(MObjectRecord::read(c.dict, &why)) << c.what;
    // A refusal must also give its reason, not just an empty result.
    EXPECT_FALSE(why.empty()) << c.what;
  }
  // The unspoiled line passes, which shows that the refusals above come from the spoiled keys. The
  // reason argument may be left out.
  EXPECT_TRUE(MObjectRecord::read(lineDict()));
  for (const auto& d : ObjectKindTable::all()) {
    // objectDict() has no line ends, so a line made with it would be refused; it is checked
    // separately above.
    if (d.kind == ObjectKind::Line) continue;
    EXPECT_TRUE(MObjectRecord::read(objectDict(kindcode(d.kind)))) << d.collisiontype;
  }
}

TEST(ObjectKindTable, ReaderClampsTheKindsOwnKeys) {
  using K = ObjectKindTable;
  struct Case {
    ObjectKind kind;
    // A reference to the table's key, so name, limits and default come from the definition that
    // the reader itself uses.
    const K::FileKey& key;
    std::optional<Value> stored;  // none: the key is missing
    double expected;
  };
  const double twoPi = 2 * M_PI;
  // Numbers out of range go to the nearest limit (track 99 becomes 40) and integers drop their
  // fraction (7.9 becomes 7). Text, NaN and missing keys give the default. Angles are limited
  // first and folded into one turn afterwards, so 1e9 becomes 1e6 modulo 2 pi. A direction keeps
  // only its sign, -5 becoming -1, while 0 gives 1.
  const Case cases[] = {
      {ObjectKind::Source, K::SourceKeys::trackindex, Value(99), 40},
      {ObjectKind::Source, K::SourceKeys::trackindex, Value(-5), -1},
      {ObjectKind::Source, K::SourceKeys::trackindex, Value(7.9), 7},
      {ObjectKind::Source, K::SourceKeys::trackindex, Value("seven"), 0},
      {ObjectKind::Source, K::SourceKeys::trackindex, Value(std::nan("")), 0},
      {ObjectKind::Source, K::SourceKeys::sourceshapetype, Value(9), 3},
      {ObjectKind::Source, K::SourceKeys::sourcecollcountbeforedie, std::nullopt, -1},
      {ObjectKind::Source, K::SourceKeys::sourcecollcountbeforedie, Value(-20), -1},
      {ObjectKind::Source, K::SourceKeys::impulseangle, std::nullopt, M_PI / 2},
      {ObjectKind::Source, K::SourceKeys::impulseangle, Value(7.0), std::fmod(7.0, twoPi)},
      {ObjectKind::Source, K::SourceKeys::impulseangle, Value(1e9), std::fmod(1e6, twoPi)},
      {ObjectKind::Source, K::SourceKeys::impulseratio, Value(2.0), 1},
      {ObjectKind::Source, K::SourceKeys::impulseratio, std::nullopt, 0.5},
      {ObjectKind::FxPad, K::FxPadKeys::effectindex, Value(7), 1},
      {ObjectKind::FxPad, K::FxPadKeys::effectindex, Value(-3), 0},
      {ObjectKind::Lfo, K::LfoKeys::lfotype, Value(5), 2},
      {ObjectKind::Lfo, K::LfoKeys::lfoparam, Value(99), 12},
      {ObjectKind::Lfo, K::LfoKeys::lfoparam, std::nullopt, 0},
      {ObjectKind::Lfo, K::LfoKeys::lfofrequency, Value(-1.0), 0},
      {ObjectKind::Lfo, K::LfoKeys::lfofrequency, std::nullopt, 0.8},
      {ObjectKind::Lfo, K::LfoKeys::lfomax, std::nullopt, 1},
      {ObjectKind::Lfo, K::LfoKeys::currentparaminitvalue, Value(1e9), 1e6},
      {ObjectKind::Lfo, K::LfoKeys::direction, Value(-5), -1},
      {ObjectKind::Lfo, K::LfoKeys::direction, Value(0), 1},
      {ObjectKind::Lfo, K::LfoKeys::direction, std::nullopt, 1},
      {ObjectKind::Lfo, K::LfoKeys::attachedobjectID, Value(-9), -1},
      {ObjectKind::Switcher, K::SwitcherKeys::on, std::nullopt, 1},
      {ObjectKind::Switcher, K::SwitcherKeys::on, Value(0), 0},
      {ObjectKind::Switcher, K::SwitcherKeys::on, Value("no"), 1},
      {ObjectKind::Switcher, K::SwitcherKeys::collthreshold, Value(0), 1},
      {ObjectKind::Switcher, K::SwitcherKeys::collthreshold, Value(5), 5},
  };
  for (const Case& c : cases) {
    Value d = objectDict(kindcode(c.kind));
    // Leaves the key out when nothing is stored, which is how the defaults are reached.
    if (c.stored) d.set(c.key.name, *c.stored);
    auto rec = MObjectRecord::read(d);
    ASSERT_TRUE(rec) << c.key.name;
    EXPECT_DOUBLE_EQ(rec->value(c.key), c.expected)
        << c.key.name << " " << (c.stored ? c.stored->describe() : "-");
    // has() tells whether the key was in the file, not whether its value was usable: a track of
    // "seven" reads as the default 0 but still counts as present.
    EXPECT_EQ(rec->has(c.key), c.stored.has_value()) << c.key.name;
  }
}

}  // namespace
