// The step grid on the real sequencer and stage: taps set and clear steps of
// the current track, a raised accent survives a tap, slides paint in the mode
// of their first cell, fingers paint independently, each touch start takes one
// undo step, the song is marked at touch end, the tutorial hears of edits, the
// grid follows pattern changes and the playing step's cell flashes.
#include "StepGridFixture.h"
#include "audioengine/EngineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "stagetools/StageToolsActions.h"
#include "stagetools/StageToolsNotifications.h"

namespace steptest {
namespace {

// Sends touches through the window to a grid and compares two records of the result: the step
// events in the sequencer and the state the cells display. The grid writes to both when it is
// touched, but a step changed directly on the sequencer reaches the cells only with a pattern
// update, so tests that prepare steps post one before they touch. Each touch has an id that
// carries its paint mode from start to end. The tests use a track other than 0, so that an edit
// landing on the first track by mistake is noticed.
constexpr int64_t kTrack = 3;

class StepGridTest : public StepGridRig {
 protected:
  std::shared_ptr<StepsMatrixView> grid;

  // The session is checked and the track chosen before the grid exists, so the grid is built with
  // its track already current. The 16 cells of 34 points fill 544 of the 550 points of width,
  // which leaves a strip of 6 points that belongs to the grid but to no cell.
  void SetUp() override {
    StepGridRig::SetUp();
    ASSERT_NE(seq().currentSession(), nullptr);
    seq().setCurrentTrackIndex(kTrack);
    grid = std::make_shared<StepsMatrixView>(tarvo::Rect{100, 300, 550, 50}, 1);
    window().rootView().addSubview(grid);
  }
  void TearDown() override {
    grid.reset();
    StepGridRig::TearDown();
  }

  bool isset(int64_t step) const { return seq().getStepEvent(step, kTrack); }
  int shown(int k) const { return grid->steps().at(size_t(k))->state(); }
  // The list is exhaustive: a column not named in it must be clear in the sequencer and in its
  // cell, so a stray edit to a neighbouring step fails too.
  void expectSteps(std::initializer_list<int> on) {
    for (int k = 0; k < StepsMatrixView::kColumns; ++k) {
      const bool expected = std::find(on.begin(), on.end(), k) != on.end();
      EXPECT_EQ(isset(k), expected) << "step " << k;
      EXPECT_EQ(shown(k), expected ? 1 : 0) << "cell " << k;
    }
  }
  void postPatternUpdate() {
    tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateCurrentPattern);
  }
  // Reads the presentation layer, which holds the animated value at the current clock time, so
  // that a fade can be sampled halfway.
  double flashalpha(int k) const { return grid->steps().at(size_t(k))->layer().presentation().background.a; }
};

TEST_F(StepGridTest, SixteenCellsSizedForTheTablet) {
  ASSERT_EQ(grid->steps().size(), 16u);
  EXPECT_EQ(grid->stepwidth(), 34);
  for (int k = 0; k < 16; ++k) {
    const auto& cell = *grid->steps()[size_t(k)];
    EXPECT_EQ(cell.tag(), k);
    EXPECT_EQ(cell.frame(), (tarvo::Rect{34.0 * k, 0, 34, 50}));
    // Cells 0, 4, 8 and 12 carry the taller marker, the first of each group of four; all markers
    // stay centred in their 34 by 50 cell.
    EXPECT_EQ(cell.marker()->frame().size.height, k % 4 == 0 ? 25 : 14) << k;
    EXPECT_EQ(cell.marker()->center(), (tarvo::Point{17, 25}));
    EXPECT_EQ(cell.marker()->backgroundColor(), StepsMatrixStep::kUnsetColor);
  }
}

TEST_F(StepGridTest, ATapSetsAStepOfTheCurrentTrackAndASecondTapClearsIt) {
  NoteRecorder notes({StageToolsNotifications::kTutorialStepsUpdate});
  tapcell(*grid, 5);
  expectSteps({5});
  EXPECT_FLOAT_EQ(seq().getStepAccent(5, kTrack), 1.0f);
  EXPECT_EQ(grid->steps()[5]->marker()->backgroundColor(), StepsMatrixStep::kSetColor);
  EXPECT_FALSE(seq().getStepEvent(5, 0));  // another track is left alone
  EXPECT_EQ(notes.notes.size(), 1u);
  tapcell(*grid, 5);
  expectSteps({});
  EXPECT_EQ(notes.notes.size(), 1u);  // clearing is not announced
  EXPECT_EQ(grid->currenttouchcount(), 0u);
}

// A tap on a set step normally clears it. With accent 1.8 the first tap only lowers the accent to
// 1.0 and leaves the step set; 1.79 shows that there is no tolerance around the value.
TEST_F(StepGridTest, OnlyARaisedAccentOfExactlyOnePointEightSurvivesATap) {
  struct Case {
    float accent;
    bool staysset;
  } cases[] = {{1.8f, true}, {1.0f, false}, {1.79f, false}, {0.5f, false}};
  for (const auto& c : cases) {
    seq().selectStep(7, kTrack, c.accent);
    postPatternUpdate();
    tapcell(*grid, 7);
    EXPECT_EQ(isset(7), c.staysset) << c.accent;
    EXPECT_EQ(shown(7), c.staysset ? 1 : 0) << c.accent;
    if (c.staysset) {
      EXPECT_FLOAT_EQ(seq().getStepAccent(7, kTrack), 1.0f);
    }
    // The surviving step of the first case is removed so that no case depends on the one before;
    // the cell catches up with the next pattern update.
    seq().unselectStep(7, kTrack);
  }
}

TEST_F(StepGridTest, ASlidePaintsEveryCellItEntersInTheModeOfItsFirstCell) {
  // Step 3 is set beforehand to tell painting from toggling: a slide that toggled each cell would
  // clear it and leave 1, 2 and 4.
  seq().selectStep(3, kTrack);
  postPatternUpdate();
  // From an unset cell: every cell entered is set, the one already set too.
  began(1, *grid, 1);
  for (int k : {2, 3, 4}) moved(1, *grid, k);
  ended(1, *grid, 4);
  expectSteps({1, 2, 3, 4});
  // From a set cell: every cell entered is cleared.
  began(2, *grid, 4);
  for (int k : {3, 2}) moved(2, *grid, k);
  ended(2, *grid, 2);
  expectSteps({1});
}

TEST_F(StepGridTest, LeavingTheRowAndComingBackPaintsTheCellAgain) {
  began(1, *grid, 0);  // set mode
  moved(1, *grid, 1);
  seq().unselectStep(1, kTrack);  // cleared elsewhere meanwhile
  // The grid starts at y 300, so y 200 is above the row. The finger keeps its x, and coming back
  // down must count as entering cell 1 anew although it was also the last cell painted.
  window().touchMoved(1, {cellpoint(*grid, 1).x, 200});
  moved(1, *grid, 1);
  ended(1, *grid, 1);
  EXPECT_TRUE(isset(1));
}

TEST_F(StepGridTest, ATouchStartingOffTheCellsPaintsSet) {
  // x 548 lies between the end of the last cell at 544 and the edge of the grid at 550, so the
  // grid receives the touch without a cell under it.
  const tarvo::Point off = grid->convertPointTo({548, 25}, nullptr);  // right of cell 15
  window().touchBegan(1, off);
  expectSteps({});
  // Step 15 is set after the touch began and is the first cell entered. It stays set, so the mode
  // was fixed at the start of the touch and is not taken from the first cell reached later.
  seq().selectStep(15, kTrack);
  postPatternUpdate();
  moved(1, *grid, 15);
  moved(1, *grid, 14);
  ended(1, *grid, 14);
  expectSteps({14, 15});
}

// The band left of the first column, half a cell wide, counts as that column
// (the toolbar hands presses there to the grid); nothing else outside does.
TEST_F(StepGridTest, TheFirstColumnReachesHalfACellLeftOfTheGrid) {
  // Half of 34 is 17, so the band runs from x -17, included, up to but not including 0. Vertically
  // it covers y 0 up to but not including 50.
  const double half = grid->stepwidth() / 2;
  struct Case {
    tarvo::Point p;
    bool reaches;
  } cases[] = {{{-1, 25}, true}, {{-half, 25}, true}, {{-half - 0.5, 25}, false},
               {{0, 25}, false}, {{-5, -1}, false},   {{-5, 50}, false},
               {{-5, 0}, true},  {{560, 25}, false}};
  for (const Case& c : cases) EXPECT_EQ(grid->reaches(c.p), c.reaches) << c.p.x << ", " << c.p.y;
}

// The moves of the two fingers alternate, so a mode or last cell shared between touches would mix
// them up. Finger 1 also paints cell 3 after finger 2 has lifted, which shows that ending one
// touch leaves the other's state alone.
TEST_F(StepGridTest, TwoFingersPaintIndependently) {
  for (int k : {8, 9, 10}) seq().selectStep(k, kTrack);
  postPatternUpdate();
  began(1, *grid, 0);  // unset: paints set
  began(2, *grid, 8);  // set: paints clear
  moved(1, *grid, 1);
  moved(2, *grid, 9);
  moved(1, *grid, 2);
  moved(2, *grid, 10);
  EXPECT_EQ(grid->currenttouchcount(), 2u);
  ended(2, *grid, 10);
  moved(1, *grid, 3);
  ended(1, *grid, 3);
  expectSteps({0, 1, 2, 3});
  EXPECT_EQ(grid->currenttouchcount(), 0u);
}

TEST_F(StepGridTest, EachTouchStartTakesOneUndoStepAndTheSongIsMarkedAtTheEnd) {
  const size_t before = undos();
  began(1, *grid, 2);
  // The undo step is counted as soon as the finger lands, and the moves add none, so a slide over
  // three cells remains a single undo step.
  EXPECT_EQ(undos(), before + 1);
  moved(1, *grid, 3);
  moved(1, *grid, 4);
  EXPECT_EQ(undos(), before + 1);
  EXPECT_EQ(rig.songs.saves, 0);
  ended(1, *grid, 4);
  EXPECT_EQ(rig.songs.saves, 1);
  // Off the cells too.
  window().touchBegan(2, grid->convertPointTo({548, 25}, nullptr));
  // The undo step is taken at touch start whether or not a cell is hit, so this touch adds one
  // although it changes no step.
  EXPECT_EQ(undos(), before + 2);
  window().touchEnded(2, grid->convertPointTo({548, 25}, nullptr));
  expectSteps({2, 3, 4});
}

TEST_F(StepGridTest, TheTutorialHearsOfMovesAndEndsButNotOfStarts) {
  auto& reported = rig.tutorial.reported;
  began(1, *grid, 2);
  EXPECT_TRUE(reported.empty());
  moved(1, *grid, 2);  // no cell changed: still reported
  EXPECT_EQ(reported, std::vector<int>{StageToolsActions::kStepGridEdited});
  ended(1, *grid, 2);
  EXPECT_EQ(reported,
            (std::vector<int>{StageToolsActions::kStepGridEdited, StageToolsActions::kStepGridEdited}));
}

TEST_F(StepGridTest, ACancelledTouchEndsLikeALiftedFinger) {
  began(1, *grid, 6);
  moved(1, *grid, 7);
  // A cancel carries no position, only the touch id; the cells painted so far stay set and the
  // song is still marked once.
  window().touchCancelled(1);
  EXPECT_EQ(grid->currenttouchcount(), 0u);
  EXPECT_EQ(rig.songs.saves, 1);
  expectSteps({6, 7});
}

TEST_F(StepGridTest, APatternUpdateShowsTheCurrentTrackAndSizesTheGrid) {
  seq().selectStep(0, kTrack);
  seq().selectStep(12, kTrack);
  // A step on the neighbouring track, at a column that is clear on the current one, so that
  // switching tracks changes both cell 0 and cell 1.
  seq().selectStep(1, kTrack + 1);
  EXPECT_EQ(shown(0), 0);  // not before the update
  postPatternUpdate();
  expectSteps({0, 12});
  // The update replaces the 550 points of width given at construction with 2 * 16 * 34 + 3 = 1091
  // and keeps origin and height; with 32 steps it becomes 2179.
  EXPECT_EQ(grid->frame(), (tarvo::Rect{100, 300, 2 * 16 * 34 + 3, 50}));
  seq().setCurrentTrackIndex(kTrack + 1);
  postPatternUpdate();
  EXPECT_EQ(shown(0), 0);
  EXPECT_EQ(shown(1), 1);
  seq().setCurrentPatternTo32Steps();
  postPatternUpdate();
  EXPECT_EQ(grid->frame().size.width, 2 * 32 * 34 + 3);
}

TEST_F(StepGridTest, ThePlayingStepFlashesForAFifthOfASecond) {
  seq().setCurrentStepIndex(5);
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateSequencerTimer);
  EXPECT_NEAR(flashalpha(5), StepsMatrixStep::kSetColor.a, 1e-9);
  for (int k = 0; k < 16; ++k) {
    if (k != 5) {
      EXPECT_EQ(flashalpha(k), 0) << k;
    }
  }
  // The samples close in on 0.2 s from both sides: partly faded at 0.1, still visible at 0.18,
  // gone at 0.21. The advances add up, so their order and sizes matter.
  advance(0.1);
  EXPECT_GT(flashalpha(5), 0);
  EXPECT_LT(flashalpha(5), StepsMatrixStep::kSetColor.a);
  advance(0.08);  // 0.18 s
  EXPECT_GT(flashalpha(5), 0);
  advance(0.03);  // 0.21 s
  EXPECT_EQ(flashalpha(5), 0);
  // The flash is only an animation over the cell: the playing step was never set, and its marker
  // keeps the unset colour.
  EXPECT_EQ(grid->steps()[5]->marker()->backgroundColor(), StepsMatrixStep::kUnsetColor);
}

TEST_F(StepGridTest, StepsBeyondSixteenNeverFlash) {
  seq().setCurrentPatternTo32Steps();
  // 21 modulo 16 is 5, so a grid that wrapped the index onto its cells would flash cell 5 here.
  seq().setCurrentStepIndex(21);
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateSequencerTimer);
  for (int k = 0; k < 16; ++k) EXPECT_EQ(flashalpha(k), 0) << k;
}

TEST_F(StepGridTest, PhoneCellsAreNarrowerAndShorter) {
  DeviceSettings phone = tabletDevice();
  phone.plateform = 1;
  phone.screenBounds = {568, 320};
  // The phone settings are installed before the grid is constructed, so it is laid out under them
  // and not under the tablet settings of the fixture.
  UIController::resetForTests(phone);
  StepsMatrixView phonegrid({0, 0, 400, 37}, 1);
  EXPECT_EQ(phonegrid.stepwidth(), 23);
  const tarvo::Rect last = phonegrid.steps()[15]->frame();
  EXPECT_EQ(last.origin.x, 15 * 23.0);
  EXPECT_EQ(last.size.width, 23);
  EXPECT_NEAR(last.size.height, 37, 1e-5);
  // The factor is the ratio of the cell heights, 37 / 50 = 0.74, which makes the tall marker 18.5
  // points high instead of 25.
  EXPECT_NEAR(phonegrid.steps()[4]->marker()->frame().size.height, 25 * 0.74, 1e-5);
}

}  // namespace
}  // namespace steptest
