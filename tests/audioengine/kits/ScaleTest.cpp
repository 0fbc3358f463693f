// MScale and MScaleManager: the six scales, the default and custom scales,
// list edits with the current index, and the keyed-archive form.
#include <gtest/gtest.h>

#include <vector>

#include "audioengine/kits/MScale.h"
#include "audioengine/kits/MScaleManager.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/VerboseLog.h"

namespace {

// Puts the scale manager through its defaults, list edits and out-of-range reads, and sends single
// scales through the keyed archiver and back. The manager is a singleton, so it is reset before
// and after each test; later tests count on the list then holding one entry, scale 0 with root 0,
// as FreshManager checks. List edits are compared through listOf, which flattens the shared list
// to pairs, while the getters are read after the current index is set. The archive test works on
// MScale objects alone.
class ScaleTest : public ::testing::Test {
 protected:
  void SetUp() override { MScaleManager::resetForTests(); }
  void TearDown() override { MScaleManager::resetForTests(); }

  // The scales of the custom list, as (scale index, root note) pairs.
  static std::vector<std::pair<int, int>> listOf(const MScaleManager& m) {
    std::vector<std::pair<int, int>> out;
    for (const auto& s : *m.customscales()) out.emplace_back(s->scale(), s->rootnote());
    return out;
  }
  using Pairs = std::vector<std::pair<int, int>>;
};

TEST_F(ScaleTest, SixScalesWithTheirNamesAndIntervals) {
  struct Row {
    int scale;
    const char* name;
    std::vector<int> intervals;
  };
  // Valid scale indexes run from 0 to 5. The last two rows sit just outside on either side and
  // expect an empty name and no notes.
  const Row rows[] = {
      {0, "PENTATONIC MINOR", {0, 3, 5, 7, 10}},
      {1, "PENTATONIC MAJOR", {0, 4, 5, 7, 11}},
      {2, "PENTATONIC BALINESE", {0, 1, 5, 7, 8}},
      {3, "PENTATONIC ARABIC", {0, 1, 4, 5, 7, 8, 11}},
      {4, "MINOR", {0, 2, 3, 5, 7, 8, 10}},
      {5, "MAJOR", {0, 2, 4, 5, 7, 9, 11}},
      {6, "", {}},
      {-1, "", {}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.scale);
    EXPECT_EQ(MScaleManager::getscalename(r.scale), r.name);
    MScale s(r.scale, 2);
    EXPECT_EQ(s.name(), r.name);
    EXPECT_EQ(s.intervals(), r.intervals);
    EXPECT_EQ(s.rootnote(), 2);
    // As the default scale: count, every note, out-of-range notes read 0.
    MScaleManager& m = MScaleManager::instance();
    // Each row replaces the default scale of the row before, so the manager needs no reset inside
    // the loop.
    m.setdefaultscale(std::make_shared<MScale>(r.scale, 2));
    ASSERT_EQ(m.getdefaultscalenotescount(), static_cast<int>(r.intervals.size()));
    for (size_t i = 0; i < r.intervals.size(); ++i)
      EXPECT_EQ(m.getdefaultscalenotewithindex(i), r.intervals[i]);
    EXPECT_EQ(m.getdefaultscalenotewithindex(-1), 0);
    // One past the last note. For the two empty rows this is index 0, so a scale without notes has
    // to answer 0 as well.
    EXPECT_EQ(m.getdefaultscalenotewithindex(static_cast<int>(r.intervals.size())), 0);
    EXPECT_EQ(m.getdefaultscalerootnote(), 2);
  }
}

TEST_F(ScaleTest, FreshManager) {
  MScaleManager& m = MScaleManager::instance();
  // There is no default scale at first, and the getters must answer 0 for the null pointer. The
  // custom list differs: it already holds one scale.
  EXPECT_EQ(m.defaultscale(), nullptr);
  EXPECT_EQ(m.getdefaultscalenotescount(), 0);
  EXPECT_EQ(m.getdefaultscalenotewithindex(0), 0);
  EXPECT_EQ(m.getdefaultscalerootnote(), 0);
  // Asserted, not just expected, because front() below needs an entry.
  ASSERT_EQ(m.customscales()->size(), 1u);
  EXPECT_EQ(m.customscales()->front()->name(), "PENTATONIC MINOR");
  EXPECT_EQ(m.getcustomscalenotescount(), 5);
  EXPECT_EQ(m.customscaleindex(), 0);
  EXPECT_TRUE(m.lowoctave());
  EXPECT_TRUE(m.hioctave());
}

TEST_F(ScaleTest, CustomGettersReadTheCurrentScale) {
  MScaleManager& m = MScaleManager::instance();
  m.addcustomscale(5, 4);
  // The added scale sits behind the starting entry, at index 1. MAJOR is 0, 2, 4, 5, 7, 9, 11, so
  // note 2 reads 4 and index 7 is the first one past the end.
  m.setCustomscaleindex(1);
  EXPECT_EQ(m.getcustomscalenotescount(), 7);
  EXPECT_EQ(m.getcustomscalenotewithindex(2), 4);
  EXPECT_EQ(m.getcustomscalenotewithindex(7), 0);
  EXPECT_EQ(m.getcustomscalenotewithindex(-3), 0);
  EXPECT_EQ(m.getcustomscalerootnote(), 4);
}

TEST_F(ScaleTest, IndexPastTheListLogsAndReadsScaleZeroEverywhere) {
  VerboseLog verbose;  // what it traces is read
  MScaleManager& m = MScaleManager::instance();
  m.addcustomscale(5, 9);
  // The list has two entries here, so 3 lies past its end and -1 before its start.
  for (int index : {3, -1}) {
    SCOPED_TRACE(index);
    m.setCustomscaleindex(index);
    // The capture wraps a single call, so the text searched below comes from that getter and not
    // from the ones after it.
    testing::internal::CaptureStderr();
    EXPECT_EQ(m.getcustomscalenotescount(), 5);
    std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("getcustomscalenotescount index >= [customscales count] || index < 0"),
              std::string::npos);
    // The added MAJOR scale would give 2 here and 9 as the root below, so these values show that
    // the bad index is not answered with the last entry.
    EXPECT_EQ(m.getcustomscalenotewithindex(1), 3);  // scale 0: PENTATONIC MINOR
    EXPECT_EQ(m.getcustomscalerootnote(), 0);
    // Reading with a bad index does not repair it: the stored value stays 3 or -1.
    EXPECT_EQ(m.customscaleindex(), index);
  }
}

TEST_F(ScaleTest, EmptyListAnswersSixNotesAndZeroes) {
  VerboseLog verbose;  // what it traces is read
  MScaleManager& m = MScaleManager::instance();
  m.removecustomscale(0);
  ASSERT_TRUE(m.customscales()->empty());
  testing::internal::CaptureStderr();
  // Six matches no real scale, which have five or seven notes. A caller looping over this count
  // gets 0 for the note, not an error.
  EXPECT_EQ(m.getcustomscalenotescount(), 6);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("getcustomscalenotescount index"), std::string::npos);
  EXPECT_EQ(m.getcustomscalenotewithindex(0), 0);
  EXPECT_EQ(m.getcustomscalerootnote(), 0);
  // A null list is answered the same way as an empty one.
  m.setcustomscales(nullptr);
  EXPECT_EQ(m.getcustomscalenotescount(), 6);
}

TEST_F(ScaleTest, RemoveClampsTheCurrentIndex) {
  struct Case {
    int count, index, remove;
    int indexAfter, countAfter;
  };
  const Case cases[] = {
      {3, 2, 2, 1, 2},                    // the current entry was the last: move to the new last
      {3, 0, 2, 0, 2},                    // inside the new list: unchanged
      {3, 2, 0, 1, 2},                    // past the new end after an earlier entry went
      {3, -1, 1, 1, 2},                   // negative: becomes the last
      {1, 0, 0, 0, 0},                    // the list emptied: unchanged
      {1, 4, 0, 4, 0},  {2, 1, 5, 1, 2},  // outside the list: nothing happens
      {2, 1, -1, 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.count << " " << c.index << " " << c.remove);
    // Edits would pile up from case to case, so the manager is reset first and the instance
    // fetched after that.
    MScaleManager::resetForTests();
    MScaleManager& m = MScaleManager::instance();
    // Counts from 1 because the reset manager already holds one scale; a count of 3 takes two
    // additions.
    for (int i = 1; i < c.count; ++i) m.addcustomscale(i, 0);
    m.setCustomscaleindex(c.index);
    // With three entries and index 2, removing entry 0 leaves two, so the index drops to 1. Index
    // -1 also becomes 1. Once the list is empty there is no last entry to move to, and the index
    // stays as it was, even at 4.
    m.removecustomscale(c.remove);
    EXPECT_EQ(m.customscaleindex(), c.indexAfter);
    EXPECT_EQ(static_cast<int>(m.customscales()->size()), c.countAfter);
  }
}

TEST_F(ScaleTest, ListEditsKeepTheCurrentIndex) {
  MScaleManager& m = MScaleManager::instance();
  m.addcustomscale(1, 1);
  m.addcustomscale(2, 2);
  m.setCustomscaleindex(1);
  EXPECT_EQ(listOf(m), (Pairs{{0, 0}, {1, 1}, {2, 2}}));
  // The first entry cannot go left nor the last one right, and positions 7 and -1 do not exist, so
  // these four calls change nothing.
  m.moveleftcustomscale(0);
  m.moverightcustomscale(2);
  m.moveleftcustomscale(7);
  m.moverightcustomscale(-1);
  EXPECT_EQ(listOf(m), (Pairs{{0, 0}, {1, 1}, {2, 2}}));
  m.moverightcustomscale(0);
  EXPECT_EQ(listOf(m), (Pairs{{1, 1}, {0, 0}, {2, 2}}));
  m.moveleftcustomscale(2);
  EXPECT_EQ(listOf(m), (Pairs{{1, 1}, {2, 2}, {0, 0}}));
  // The index marks a position, not a scale. It is still 1, but after the moves the entry there is
  // (2, 2), so the root reads 2.
  EXPECT_EQ(m.customscaleindex(), 1);
  EXPECT_EQ(m.getcustomscalerootnote(), 2);
  // Only position 1 exists among these three; updates at 3 and -1 are ignored and do not append.
  m.updatecustomscale(1, 4, 7);
  m.updatecustomscale(3, 5, 5);
  m.updatecustomscale(-1, 5, 5);
  EXPECT_EQ(listOf(m), (Pairs{{1, 1}, {4, 7}, {0, 0}}));
  EXPECT_EQ(m.customscales()->at(1)->name(), "MINOR");
  m.initcustomscales();
  EXPECT_EQ(listOf(m), (Pairs{{0, 0}}));
  // Starting the list over leaves the index alone, so it now points past the single entry and the
  // getters use their fallback.
  EXPECT_EQ(m.customscaleindex(), 1);
}

TEST_F(ScaleTest, SharedListSeesEditsFromBothSides) {
  MScaleManager& m = MScaleManager::instance();
  auto songList = std::make_shared<MScaleManager::ScaleList>();
  songList->push_back(std::make_shared<MScale>(3, 0));
  m.setcustomscales(songList);
  m.addcustomscale(4, 0);
  // The manager holds the caller's list itself, so an addition through the manager shows up here.
  EXPECT_EQ(songList->size(), 2u);
  auto def = std::make_shared<MScale>(1, 0);
  m.setdefaultscale(def);
  EXPECT_EQ(m.defaultscale().get(), def.get());
}

// Archives a scale and decodes it again. The class is registered first so that the decoder can
// rebuild it. A failed decode is reported but still returns null, so callers must assert the
// result before using it.
std::shared_ptr<MScale> roundTrip(const MScale& s) {
  MScale::registerForArchiving();
  std::vector<uint8_t> data = tarvo::KeyedArchiver::archivedData(s);
  std::string error;
  auto decoded = std::dynamic_pointer_cast<MScale>(tarvo::KeyedUnarchiver::unarchiveData(data, &error));
  EXPECT_TRUE(decoded) << error;
  return decoded;
}

TEST_F(ScaleTest, ArchiveRoundTripRebuildsNameAndIntervals) {
  struct Case {
    int scale, rootnote;
    const char* name;
    int rootAfter;
  };
  // The root comes back folded into 0 to 11: -5 and 19 both become 7, and -12 becomes 0. The
  // unknown scale 9 keeps its index but has no name or notes.
  const Case cases[] = {{4, 7, "MINOR", 7},
                        {0, 0, "PENTATONIC MINOR", 0},
                        {5, 11, "MAJOR", 11},
                        {9, 3, "", 3},
                        {2, -5, "PENTATONIC BALINESE", 7},
                        {1, 19, "PENTATONIC MAJOR", 7},
                        {3, -12, "PENTATONIC ARABIC", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scale << " " << c.rootnote);
    MScale s(c.scale, c.rootnote);
    // Spoils the name and the notes before archiving, so the checks pass only if decoding derives
    // both from the scale index.
    s.setName("stale");
    s.intervals().push_back(99);
    auto d = roundTrip(s);
    ASSERT_TRUE(d);
    EXPECT_EQ(d->scale(), c.scale);
    EXPECT_EQ(d->rootnote(), c.rootAfter);
    EXPECT_EQ(d->name(), c.name);
    EXPECT_EQ(d->intervals(), MScale(c.scale, 0).intervals());
  }
  // The loop compares with what the constructor builds; this checks one scale against written-out
  // numbers.
  auto minor = roundTrip(MScale(4, 7));
  ASSERT_TRUE(minor);
  EXPECT_EQ(minor->intervals(), (std::vector<int>{0, 2, 3, 5, 7, 8, 10}));
}

}  // namespace
