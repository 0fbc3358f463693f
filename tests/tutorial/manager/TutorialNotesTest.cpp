// The feedback notes' rotation and the two note groups on the hand clock.
#include <gtest/gtest.h>

#include "tutorial/TutorialFixture.h"

using TutorialNotesTest = TutorialFixture;

// Triggers the manager's notes and reads back what the fixture recorded in `played`: slot, pitch,
// length, volume and time. The rotation test calls playsound directly and needs no clock; the
// group tests let half a second run so that the delayed notes arrive. Their times are compared
// with the run loop's clock, read just before the trigger.
TEST_F(TutorialNotesTest, FeedbackNotesRotate) {
  at(0, 0);
  // The cycle is three notes long, so the fourth call has to give the first row again.
  for (int i = 0; i < 4; ++i) manager().notes().playsound();
  const struct {
    int slot;
    float pitch, length;
  } expected[] = {{12, 1.0f, 0.025f}, {13, 1.058604f, 0.025f}, {15, 1.058604f, 0.04f}, {12, 1.0f, 0.025f}};
  ASSERT_EQ(played.size(), 4u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(played[i].note.slot, expected[i].slot) << i;
    EXPECT_FLOAT_EQ(played[i].note.pitch, expected[i].pitch) << i;
    EXPECT_FLOAT_EQ(played[i].note.length, expected[i].length) << i;
    EXPECT_FLOAT_EQ(played[i].note.volume, 0.5f) << i;
  }
}

TEST_F(TutorialNotesTest, StartGroupPlaysAtTenthsAfterTheStart) {
  manager().setActive(true);
  const double t0 = tarvo::RunLoop::main().now();
  manager().start(0, "");
  EXPECT_TRUE(played.empty());
  advance(0.5);
  ASSERT_EQ(played.size(), 3u);
  const int slots[] = {12, 13, 15};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(played[i].at - t0, 0.1 * double(i + 1), 1e-9) << i;
    EXPECT_EQ(played[i].note.slot, slots[i]);
    EXPECT_FLOAT_EQ(played[i].note.length, 1.0f);
  }
}

TEST_F(TutorialNotesTest, StepEndGroupPlaysAtOnceThenAtTenths) {
  at(0, 7);
  const double t0 = tarvo::RunLoop::main().now();
  manager().gotosubstep(8);
  advance(0.5);
  ASSERT_EQ(played.size(), 3u);
  const int slots[] = {13, 15, 12};
  for (size_t i = 0; i < 3; ++i) {
    // Unlike the start group, i = 0 expects no delay: the three notes are due at 0, 0.1 and 0.2 s.
    EXPECT_NEAR(played[i].at - t0, 0.1 * double(i), 1e-9) << i;
    EXPECT_EQ(played[i].note.slot, slots[i]);
  }
  EXPECT_FLOAT_EQ(played[2].note.pitch, 2.0f);
}
