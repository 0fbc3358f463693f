// Session document operations: new values, index checks, step counts, song list,
// pattern names and effect slots.
#include <gtest/gtest.h>

#include <cmath>

#include "audioengine/session/Session.h"

namespace {

// Exercises a Session purely through its public setters and getters, with no host, manager or
// files involved. The cases build their own Session, so no state passes between them. Much of the
// checking concerns indexes outside the 45 patterns, 2 effect slots and 4 tracks: setters ignore
// such an index, while getters answer with a fixed default or with the nearest or first valid
// element, depending on the getter.
TEST(Session, NewDocumentValues) {
  Session s("song");
  EXPECT_EQ(s.name(), "song");
  EXPECT_FLOAT_EQ(s.bpm(), 120.0f);
  EXPECT_FLOAT_EQ(s.getMasterVolume(), 0.8f);
  EXPECT_FLOAT_EQ(s.version(), 3.1f);
  EXPECT_EQ(s.getSongCount(), 1);
  EXPECT_EQ(s.loopMode(), 1);
  EXPECT_EQ(s.patternSync(), 0);
  EXPECT_TRUE(s.getTrack(0).isSelected());
  EXPECT_FALSE(s.getTrack(1).isSelected());
  EXPECT_EQ(s.getPatternName(0), "1");
  EXPECT_EQ(s.getPatternName(44), "45");
  EXPECT_EQ(s.sessionEffects().size(), 2u);
  EXPECT_EQ(s.sessionTracks().size(), 4u);
  EXPECT_EQ(s.getEffectFX(1), 0);
  EXPECT_FLOAT_EQ(s.getTrackVolume(3), 0.666f);
}

// The master volume is held within 0 to 1.2. NaN must become 0: a NaN that got through would fail
// the comparison, since it equals nothing.
TEST(Session, MasterVolumeClamp) {
  struct Case {
    float in, out;
  } cases[] = {{-1, 0}, {0.5f, 0.5f}, {1.2f, 1.2f}, {3, 1.2f}, {NAN, 0}};
  for (auto c : cases) {
    Session s("x");
    s.setMasterVolume(c.in);
    EXPECT_FLOAT_EQ(s.getMasterVolume(), c.out) << c.in;
  }
}

// Steps run 0..31, patterns 0..44 and rows 0..39; the bad cases sit just outside these ends.
// Comparing the whole blob also catches a write that landed on some other step.
TEST(Session, StepIndexChecks) {
  Session s("x");
  struct Case {
    int s, p, r;
  } bad[] = {{32, 0, 0}, {-1, 0, 0}, {0, 0, 40}, {0, 0, -1}, {0, 45, 0}, {0, -1, 0}};
  for (auto c : bad) {
    const auto before = s.patternsBytes();
    s.setStepEvent(c.s, c.p, c.r, true, 1.0f);
    EXPECT_EQ(s.patternsBytes(), before);
    EXPECT_FALSE(s.getStepEvent(c.s, c.p, c.r));
    EXPECT_EQ(s.getStepAccent(c.s, c.p, c.r), 0.0f);
  }
  s.copyPage1to2WithPattern(99);
  // The value comes first and the pattern index second, so this aims at pattern 45, one past the
  // last.
  s.setSignatureStepTime(3, 45);
  EXPECT_EQ(s.getPatternSignatureStepTime(45), 0);
}

// Setting step 15 fits the starting count of 16, while step 20 lies on the second page and raises
// the count to 32.
TEST(Session, StepCountGrowsWithLateSteps) {
  Session s("x");
  s.setStepEvent(15, 0, 0, true, 1.0f);
  EXPECT_EQ(s.getPatternStepCount(0), 16);
  s.setStepEvent(20, 0, 0, true, 1.0f);
  EXPECT_EQ(s.getPatternStepCount(0), 32);
  EXPECT_FALSE(s.patternSteps17To32AreEmpty(0));
  // A count of 8 stays as it is when step 20 is set, so a late step does not raise just any count
  // below 32.
  s.setPatternStepCount(1, 8);
  s.setStepEvent(20, 1, 0, true, 1.0f);
  EXPECT_EQ(s.getPatternStepCount(1), 8);
}

TEST(Session, StepCountReadClamp) {
  struct Case {
    int set, read;
  } cases[] = {{-5, 1}, {0, 1}, {8, 8}, {32, 32}, {64, 32}};
  for (auto c : cases) {
    Session s("x");
    s.setPatternStepCount(3, c.set);
    EXPECT_EQ(s.getPatternStepCount(3), c.read) << c.set;
  }
  // Here the pattern index is clamped rather than the count: -3 reads pattern 0 and 50 reads
  // pattern 44.
  Session s("x");
  s.setPatternStepCount(0, 8);
  s.setPatternStepCount(44, 24);
  EXPECT_EQ(s.getPatternStepCount(-3), 8);
  EXPECT_EQ(s.getPatternStepCount(50), 24);
}

TEST(Session, PatternEditing) {
  Session s("x");
  s.setStepEvent(3, 2, 5, true, 0.5f);
  s.setStepEvent(4, 2, 5, true, 0.5f);
  EXPECT_TRUE(s.patternHasSteps(2, 5));
  EXPECT_FALSE(s.patternIsEmpty(2));
  // Page 1 is steps 0..15 and page 2 is steps 16..31, so step 3 reappears at 19 with its accent.
  s.copyPage1to2WithPattern(2);
  EXPECT_TRUE(s.getStepEvent(19, 2, 5));
  EXPECT_FLOAT_EQ(s.getStepAccent(19, 2, 5), 0.5f);
  EXPECT_FALSE(s.page2isEmpty(2));
  // The source comes first: pattern 2 is copied to 7, including step 20, which the page copy made
  // from step 4.
  s.copyPatternFrom(2, 7);
  EXPECT_TRUE(s.getStepEvent(20, 7, 5));
  // Clearing one row switches its steps off but leaves their accents, so step 3 still reads 0.5.
  s.clearStepsWithPattern(2, 5);
  EXPECT_FALSE(s.patternHasSteps(2, 5));
  EXPECT_FLOAT_EQ(s.getStepAccent(3, 2, 5), 0.5f);
  s.clearPattern(7);
  EXPECT_TRUE(s.patternIsEmpty(7));
  EXPECT_FLOAT_EQ(s.getStepAccent(3, 7, 35), 1.0f);
  // a step on row 30 does not count for "empty", which looks at rows 0..23
  s.setStepEvent(0, 9, 30, true, 1.0f);
  EXPECT_TRUE(s.patternIsEmpty(9));
}

// A name defaults to the index plus one. Renaming ignores an index out of range, whereas reading
// clamps it, so 50 shows the name of pattern 44.
TEST(Session, PatternNames) {
  Session s("x");
  s.renamePattern(44, "last");
  s.renamePattern(0, "first");
  s.renamePattern(45, "ignored");
  EXPECT_EQ(s.getPatternName(50), "last");
  EXPECT_EQ(s.getPatternName(-1), "first");
  EXPECT_EQ(s.getPatternName(10), "11");
}

TEST(Session, SongList) {
  Session s("x");
  s.addSongPattern(3);
  s.addSongPattern(5);
  EXPECT_EQ(s.getSongCount(), 3);
  EXPECT_EQ(s.getSongPatternIndexAtIndex(2), 5);
  EXPECT_EQ(s.getSongPatternIndexAtIndex(3), 0);
  EXPECT_EQ(s.getSongPatternIndexAtIndex(-1), 0);
  // The second argument is the insert position: [0, 3, 5] becomes [0, 9, 3, 5], and removing entry
  // 0 then leaves [9, 3, 5].
  s.addSongPattern(9, 1);
  EXPECT_EQ(s.getSongCount(), 4);
  EXPECT_EQ(s.getSongPatternIndexAtIndex(1), 9);
  EXPECT_EQ(s.getSongPatternIndexAtIndex(2), 3);
  s.removeSongPatternAtIndex(0);
  EXPECT_EQ(s.getSongCount(), 3);
  EXPECT_EQ(s.getSongPatternIndexAtIndex(0), 9);
  s.removeSongPatternAtIndex(3);  // not below songCount: ignored
  EXPECT_EQ(s.getSongCount(), 3);

  // This empties the list completely, unlike a new document, which starts with one entry.
  s.initSong();
  EXPECT_EQ(s.getSongCount(), 0);
  // The list holds 1024 entries; the last 76 adds are dropped. An insert at the front of a full
  // list is dropped too, rather than pushing out the last entry.
  for (int i = 0; i < 1100; ++i) s.addSongPattern(1);
  EXPECT_EQ(s.getSongCount(), 1024);
  s.addSongPattern(2, 0);
  EXPECT_EQ(s.getSongCount(), 1024);
  EXPECT_EQ(s.getSongPatternIndexAtIndex(0), 1);
}

// There are two slots, so index 2 is the first bad one. Reading it describes a neutral slot: no
// effect (-1), centred parameters, fully dry, AUX and POST.
TEST(Session, EffectSlotsOutOfRange) {
  Session s("x");
  EXPECT_EQ(s.getEffectFX(2), -1);
  EXPECT_FLOAT_EQ(s.getEffectParamX(2), 0.5f);
  EXPECT_FLOAT_EQ(s.getEffectParamY(-1), 0.5f);
  EXPECT_FLOAT_EQ(s.getEffectDryWet(2), 0.0f);
  EXPECT_TRUE(s.effectIsAUX(2));
  EXPECT_TRUE(s.effectIsPOST(2));
  EXPECT_FALSE(s.effectIsPRE(2));
  EXPECT_FALSE(s.effectIsMASTER(2));
  s.setEffectToMASTER(5);  // ignored, no crash
  s.setEffectPulse(7, true);
  s.setEffectWithFilter(1, 4);
  s.setEffectToMASTER(1);
  EXPECT_EQ(s.getEffectFX(1), 4);
  EXPECT_TRUE(s.effectIsMASTER(1));
  EXPECT_FALSE(s.effectIsAUX(1));
  s.setEffectToPRE(0);
  EXPECT_TRUE(s.effectIsPRE(0));
  EXPECT_FALSE(s.effectIsPOST(0));
}

TEST(Session, GetTrackOutOfRangeIsTrackZero) {
  Session s("x");
  s.setTrackWithVolume(0, 0.3f);
  EXPECT_FLOAT_EQ(s.getTrack(7).volume(), 0.3f);
  EXPECT_FLOAT_EQ(s.getTrackVolume(-1), 0.3f);
  s.setTrackWithVolume(9, 0.1f);  // ignored
}

TEST(Session, CopyKeepsDocumentValues) {
  Session s("orig");
  s.setBpm(99);
  s.setSwing(0.2f);
  s.setStepEvent(4, 3, 2, true, 0.7f);
  s.setStepEvent(4, 3, 35, true, 0.7f);  // rows 30..39 are not copied
  s.setPatternStepCount(3, 32);
  s.addSongPattern(8);
  s.setEffectWithFilter(0, 5);
  s.renamePattern(0, "A");
  auto c = s.copy();
  EXPECT_EQ(c->name(), "orig");
  EXPECT_FLOAT_EQ(c->bpm(), 99);
  EXPECT_FLOAT_EQ(c->swing(), 0.2f);
  EXPECT_TRUE(c->getStepEvent(4, 3, 2));
  EXPECT_FALSE(c->getStepEvent(4, 3, 35));
  EXPECT_EQ(c->getPatternStepCount(3), 32);
  EXPECT_EQ(c->getSongCount(), 2);
  EXPECT_EQ(c->getSongPatternIndexAtIndex(1), 8);
  EXPECT_EQ(c->getEffectFX(0), 5);
  // Custom pattern names are not carried over: the copy shows the default "1" although pattern 0
  // was renamed to "A".
  EXPECT_EQ(c->getPatternName(0), "1");
}

}  // namespace
