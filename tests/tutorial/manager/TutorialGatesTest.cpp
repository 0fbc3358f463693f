// The two gates, every step and substep against the allowed sets written out
// here, over a range of codes with negative and unknown ones; Step 4 and the
// stopped tutorial allow everything.
#include <gtest/gtest.h>

#include <set>

#include "tutorial/TutorialFixture.h"
#include "tutorial/manager/TutorialGates.h"

namespace {

// Compares the tutorial's two gates, one for touches and one for tools, with sets written out by
// hand. Each row holds what a substep allows, and a range of codes is tried against it, so a code
// wrongly refused and one wrongly let through both fail. The first tests ask TutorialGates
// directly with a step and substep; the last two go through the manager, which uses its current
// step, and through the stage.
struct Expected {
  int step, substep;
  std::set<int> touches, tools;
};

// Every substep of Steps 1 to 3, as the user counts them (1-based) in the comments.
std::vector<Expected> expectedRows() {
  const std::set<int> t = {1, 2, 4, 7}, tj = {1, 2, 4, 7, 9}, tjs = {1, 2, 4, 7, 8, 9};
  const std::set<int> lines = {0, 10}, eraser = {0, 10, 50}, undo = {0, 10, 50, 67};
  const std::set<int> kits = {0, 1, 2, 3, 10, 50, 62};
  std::vector<Expected> rows = {
      {0, 0, t, undo},  // 1.1
      {0, 1, t, lines},
      {0, 2, t, lines},
      {0, 3, t, eraser},
      {1, 0, t, {0, 1, 10, 50}},
      {1, 1, t, {0, 1, 2, 10, 50}},
      {1, 2, t, {0, 1, 2, 3, 10, 50}},
      {2, 0, t, kits},
      {2, 1, tj, kits},
      {2, 2, tj, kits},
  };
  // The loops add the substeps that share a set: five for the first step, five for the second and
  // seven for the third.
  for (int s = 4; s <= 8; ++s) rows.push_back({0, s, t, undo});
  for (int s = 3; s <= 7; ++s) rows.push_back({1, s, t, kits});
  for (int s = 3; s <= 9; ++s) rows.push_back({2, s, tjs, kits});
  return rows;
}

std::vector<int> codes() {
  // Negative codes, then 0 to 130 and 1000, so 135 codes in all.
  std::vector<int> c = {-100, -2, -1};
  for (int i = 0; i <= 130; ++i) c.push_back(i);
  c.push_back(1000);
  return c;
}

}  // namespace

TEST(TutorialGates, EverySubstepOfStepsOneToThreeAllowsItsSetOnly) {
  const auto rows = expectedRows();
  // Guards the table itself: a row left out would otherwise leave its substep untested without a
  // failure.
  ASSERT_EQ(rows.size(), 9u + 8u + 10u);
  for (const Expected& e : rows)
    for (int code : codes()) {
      EXPECT_EQ(TutorialGates::touchesactionenabled(e.step, e.substep, code), e.touches.count(code) == 1)
          << "touches " << e.step + 1 << "." << e.substep + 1 << " code " << code;
      EXPECT_EQ(TutorialGates::toolsactionenabled(e.step, e.substep, code), e.tools.count(code) == 1)
          << "tools " << e.step + 1 << "." << e.substep + 1 << " code " << code;
    }
}

TEST(TutorialGates, StepFourAndOtherStepsAllowEveryCode) {
  // The steps -1, 4 and 99 are no steps of the table, and odd substeps are tried too: none of them
  // may refuse a code.
  for (int step : {3, 4, -1, 99})
    for (int substep : {-1, 0, 4, 12})
      for (int code : codes()) {
        EXPECT_TRUE(TutorialGates::touchesactionenabled(step, substep, code)) << step << " " << code;
        EXPECT_TRUE(TutorialGates::toolsactionenabled(step, substep, code)) << step << " " << code;
      }
}

TEST(TutorialGates, SettingsStaysRefusedUntilStepFour) {
  for (const Expected& e : expectedRows())
    EXPECT_FALSE(TutorialGates::toolsactionenabled(e.step, e.substep, 66));
  EXPECT_TRUE(TutorialGates::toolsactionenabled(3, 0, 66));
}

using TutorialManagerGates = TutorialFixture;

TEST_F(TutorialManagerGates, StoppedOrInactiveTutorialAllowsEverything) {
  at(0, 1);
  // Both are refused while the tutorial runs, so the change after stop() is seen to come from
  // stopping.
  EXPECT_FALSE(manager().toolsactionenabled(66));
  EXPECT_FALSE(manager().touchesactionenabled(8));
  manager().stop();
  EXPECT_EQ(manager().currentstep(), -1);
  EXPECT_EQ(manager().currentsubstep(), -1);
  for (int code : codes()) {
    EXPECT_TRUE(manager().toolsactionenabled(code));
    EXPECT_TRUE(manager().touchesactionenabled(code));
  }
  // A report does nothing while stopped.
  addBall(0, cpv(400, 300));
  // These would be reports of a circle and of its tool; with the tutorial stopped they play
  // nothing and leave the substep at -1.
  manager().checktouchesaction(1);
  manager().checktoolsaction(0);
  EXPECT_TRUE(played.empty());
  EXPECT_EQ(manager().currentsubstep(), -1);
}

TEST_F(TutorialManagerGates, TheStageAsksTheManager) {
  at(2, 0);
  EXPECT_FALSE(MStage::tutorial().touchesactionenabled(8));
  // Touch code 8 is not in the set of 3.1 but is in that of 3.4, so the stage's answer must change
  // with the manager's substep.
  manager().gotosubstep(3);
  EXPECT_TRUE(MStage::tutorial().touchesactionenabled(8));
}
