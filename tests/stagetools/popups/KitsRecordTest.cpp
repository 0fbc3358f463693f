// The user kit-set record "usersets" on the real kit manager and settings:
// what a new set stores, positions counted from the set table, update,
// delete, repair, names, indexes outside the record and a write that dies
// before it lands.
#include <gtest/gtest.h>

#include "app/shell/UIController.h"
#include "platform/foundation/AtomicFile.h"
#include "stagetools/kits/KitSetChoice.h"
#include "stagetools/popups/KitsFixture.h"

using namespace tarvo;

namespace {

struct KitsRecordTest : KitsFixture {
  static Value record() { return UserKitSetRecord::read(); }
  static std::string stored(size_t p, const char* key) { return record()[p].stringFor(key); }
};

TEST_F(KitsRecordTest, TheFirstSetTakesTableIndex22AndTheThirdBackground) {
  ASSERT_EQ(kits().getsetscount(), 22);
  EXPECT_TRUE(UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserSets).isNull());
  kits().setSquarekitindex(40);
  UserKitSetRecord::create("mine");
  ASSERT_EQ(record().size(), 1u);
  const Value e = record()[0];
  EXPECT_EQ(e.stringFor("name"), "mine");
  EXPECT_EQ(e.stringFor("setid").size(), 14u);
  EXPECT_EQ(e.stringFor("circleref"), kits().getkitsrefatindex(kits().circlekitindex()));
  EXPECT_EQ(e.stringFor("squareref"), "dogg_cir");
  EXPECT_EQ(e.stringFor("bgfilename"), "bg_4");
  EXPECT_EQ(e.stringFor("bgcolor"), "5e8900");
  EXPECT_TRUE(e.boolFor("userkit"));
  EXPECT_EQ(e.realFor("bgdarkhaloalpha", -1), 0.0);
  // The kit manager's sets follow at once.
  ASSERT_EQ(kits().getsetscount(), 23);
  EXPECT_EQ(kits().getsetsnameatindex(22), "mine");
  EXPECT_EQ(UserKitSetRecord::position(22), 0);
  EXPECT_EQ(UserKitSetRecord::position(21), -1);
}

TEST_F(KitsRecordTest, TwoSetsWithOneNameAreTwoEntries) {
  UserKitSetRecord::create("twin");
  UserKitSetRecord::create("twin");
  ASSERT_EQ(record().size(), 2u);
  EXPECT_EQ(stored(1, "name"), "twin");
  EXPECT_EQ(stored(1, "bgcolor"), UIController::instance().getbgcolor(23));
}

TEST_F(KitsRecordTest, NamesLoseHyphensAndAreCutTo13Characters) {
  struct Case {
    const char* typed;
    const char* stored;
  } cases[] = {
      {"a-b-c", "abc"},
      {"abcdefghijklmnopqrst", "abcdefghijklm"},
      {"", ""},
      {"---", ""},
      {"a-bcdefghijklmnop", "abcdefghijklm"},
      // Thirteen characters of two bytes each stay whole.
      {"ééééééééééééééé", "ééééééééééééé"},
      {"日本語のセット名前がとても長い", "日本語のセット名前がとても"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(UserKitSetRecord::cleanname(c.typed), c.stored);
  }
  UserKitSetRecord::create("a-b-c");
  EXPECT_EQ(stored(0, "name"), "abc");
}

TEST_F(KitsRecordTest, UpdateWritesTheFourKitsAndKeepsTheRest) {
  UserKitSetRecord::create("one");
  const Value before = record()[0];
  kits().setCirclekitindex(30);
  kits().setRectanglekitindex(45);
  UserKitSetRecord::update(22);
  const Value e = record()[0];
  EXPECT_EQ(e.stringFor("circleref"), "wurli");
  EXPECT_EQ(e.stringFor("rectangleref"), "into_rec");
  for (const char* key : {"name", "setid", "bgfilename", "bgcolor", "squareref", "triangleref"})
    EXPECT_EQ(e.stringFor(key), before.stringFor(key)) << key;
  EXPECT_EQ(kits().kitssets()[22].stringFor("circleref"), "wurli");
}

TEST_F(KitsRecordTest, DeletingTheSecondOfThreeLeavesTheFirstAndTheThird) {
  for (const char* name : {"first", "second", "third"}) UserKitSetRecord::create(name);
  UserKitSetRecord::remove(23);
  ASSERT_EQ(record().size(), 2u);
  EXPECT_EQ(stored(0, "name"), "first");
  EXPECT_EQ(stored(1, "name"), "third");
  EXPECT_EQ(kits().getsetsnameatindex(23), "third");
  EXPECT_EQ(kits().getsetscount(), 24);
}

TEST_F(KitsRecordTest, IndexesOutsideTheRecordWriteNothing) {
  // Without a record, update and delete write nothing.
  UserKitSetRecord::update(22);
  UserKitSetRecord::remove(22);
  EXPECT_TRUE(UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserSets).isNull());
  UserKitSetRecord::create("only");
  const Value before = record();
  for (int index : {-1, 0, 21, 23, 1000}) {
    SCOPED_TRACE(index);
    UserKitSetRecord::update(index);
    UserKitSetRecord::remove(index);
    EXPECT_EQ(record(), before);
  }
  // A table that names more user sets than the record holds.
  kits().addkitsset("ghost", "", "a", "b", "c", "d", "bg_1", "000000", 0, true);
  UserKitSetRecord::remove(23);
  EXPECT_EQ(record(), before);
}

TEST_F(KitsRecordTest, RepairGivesRefsOfMissingKitsTheFirstSetsKits) {
  const int kit = adduserkit("20260101120000", "gone", 0);
  kits().setCirclekitindex(kit);
  UserKitSetRecord::create("a");
  UserKitSetRecord::create("b");
  ASSERT_EQ(stored(0, "circleref"), "20260101120000");
  // The kit leaves the table.
  UserDefaults::standard().setObject(EngineSettingsKeys::kUserKits, Value::array());
  kits().refreshkits();
  UserKitSetRecord::repair();
  const std::string first = kits().kitssets()[0].stringFor("circleref");
  EXPECT_EQ(stored(0, "circleref"), first);
  EXPECT_EQ(stored(1, "circleref"), first);
  EXPECT_EQ(kits().kitssets()[22].stringFor("circleref"), first);
  EXPECT_EQ(stored(0, "squareref"), kits().kitssets()[0].stringFor("squareref"));
}

TEST_F(KitsRecordTest, RepairWithNothingToMendStoresNothingButRefreshesTheSets) {
  UserKitSetRecord::create("keep");
  const Value before = record();
  kits().kitssets().pop_back();  // the table lost the user set
  bool wrote = false;
  AtomicFile::setBeforeRenameHookForTests([&](const std::string&) { return wrote = true; });
  UserKitSetRecord::repair();
  AtomicFile::setBeforeRenameHookForTests(nullptr);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(record(), before);
  EXPECT_EQ(kits().getsetscount(), 23);
}

// Each change is one atomic write of the settings file: a write that dies
// before its rename leaves the file with the record as it was.
TEST_F(KitsRecordTest, AWriteKilledBeforeItLandsKeepsTheOldRecord) {
  UserKitSetRecord::create("kept");
  ASSERT_TRUE(UserDefaults::standard().synchronize());
  const Value before = record();
  const std::vector<std::function<void()>> changes = {
      [] { UserKitSetRecord::create("lost"); },
      [] { UserKitSetRecord::update(22); },
      [] { UserKitSetRecord::remove(22); },
  };
  for (size_t i = 0; i < changes.size(); ++i) {
    SCOPED_TRACE(i);
    kits().setCirclekitindex(int(10 + i));
    int killed = 0;
    AtomicFile::setBeforeRenameHookForTests([&](const std::string&) {
      ++killed;
      return false;
    });
    changes[i]();
    AtomicFile::setBeforeRenameHookForTests(nullptr);
    EXPECT_EQ(killed, 1);
    // What a fresh start reads from the file.
    UserDefaults::resetForTests();
    EXPECT_EQ(record(), before);
  }
}

}  // namespace
