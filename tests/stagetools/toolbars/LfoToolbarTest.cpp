// The LFO toolbar on a real stage: the range bar's touches on the selected
// LFO's bounds (one undo step per drag, the song marked at every event), its
// fill and texts, and the cursor that follows the LFO while the panel shows.
#include <chipmunk/chipmunk.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Strings.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/song/MUndoManager.h"
#include "stage/world/MStage.h"
#include "stagetools/strips/StripFixture.h"
#include "stagetools/toolbars/StageToolsShapeLfoView.h"

namespace striptest {
namespace {

// Frames computed from float bounds match to a thousandth of a point.
::testing::AssertionResult nearly(const tarvo::Rect& a, const tarvo::Rect& b) {
  const double d[4] = {a.origin.x - b.origin.x, a.origin.y - b.origin.y, a.size.width - b.size.width,
                       a.size.height - b.size.height};
  // The first component that is off ends the check, and the failure prints the whole of a, the
  // frame under test, so that one message shows where the view really went.
  for (double v : d)
    if (std::abs(v) > 1e-3)
      return ::testing::AssertionFailure() << "(" << a.origin.x << ", " << a.origin.y << ", " << a.size.width
                                           << ", " << a.size.height << ")";
  return ::testing::AssertionSuccess();
}

// The panel stands away from the window's origin, so a mix-up of window and bar positions would
// show. With a width of 400, one percent of the LFO's range is 4 points: bar position 300 stands
// for 0.75.
constexpr double kLeft = 100, kTop = 200, kW = 400;

// Each test starts with a selected ramp LFO bounded at 0.2 and 0.8 and a panel that is in the
// window but not yet shown. The bar takes up the bounds when a test calls show().
class LfoToolbarTest : public StripTest {
 protected:
  std::shared_ptr<StageToolsShapeLfoView> panel;
  std::shared_ptr<MObjectLfo> lfo;

  void SetUp() override {
    StripTest::SetUp();
    stage->paused = true;  // the LFO keeps still unless a test steps it
    panel = std::make_shared<StageToolsShapeLfoView>(kW);
    panel->setFrame({kLeft, kTop, kW, 50});
    window().rootView().addSubview(panel);
    lfo = makelfo(MObjectLfo::kRamp);
    stage->setselectionobject(lfo);
  }
  // The panel and the LFO are released before the base fixture takes its own parts down, the
  // reverse of the order in SetUp.
  void TearDown() override {
    panel.reset();
    lfo.reset();
    StripTest::TearDown();
  }
  // The bounds are written straight to the fields, so no undo step or save mark comes from here.
  // The new LFO is not selected; the caller does that.
  std::shared_ptr<MObjectLfo> makelfo(int wave) {
    auto o = MObjectLfo::make(stage.get(), 1, cpv(300, 300), 4.0f, wave, MObjectLfo::kSpeed);
    stage->objectsadd(o);
    o->lfomin = 0.2f;
    o->lfomax = 0.8f;
    return o;
  }
  RangeSliderBar& bar() const { return *panel->rangesliderbar(); }
  // Positions are given along the bar and moved into the window here; 25 is half the panel's
  // height. The three helpers share touch id 1, so begin, move and end make up one drag.
  void begin(double x) { window().touchBegan(1, {kLeft + x, kTop + 25}); }
  void move(double x) { window().touchMoved(1, {kLeft + x, kTop + 25}); }
  void end(double x) { window().touchEnded(1, {kLeft + x, kTop + 25}); }
  // One touch ending at bar position x; positions off the bar are reached by
  // a drag that starts on it.
  void touch(double x) {
    // For x = 450 the touch begins at 399, then moves to and ends at 450. A call is therefore
    // three events, which is the count the save marks are checked against.
    begin(std::clamp(x, 1.0, kW - 1));
    move(x);
    end(x);
  }
};

// The touched value is x / 400, held to 0..1, and the middle of 0.2 and 0.8 lies at 200. Exactly
// 200 still counts as the lower side and gives a minimum of 0.5, while 201 sets the maximum to
// 0.5025. Texts are rounded to whole percents, so 0.375 reads 38%.
TEST_F(LfoToolbarTest, TouchesRightOfTheMiddleMoveTheUpperBoundOthersTheLowerOne) {
  struct Case {
    double x;
    float min, max;
    const char* title;
    const char* value;
  };
  for (const Case c :
       {Case{300, 0.2f, 0.75f, "MIN 20%", "MAX 75%"}, Case{150, 0.375f, 0.8f, "MIN 38%", "MAX 80%"},
        Case{200, 0.5f, 0.8f, "MIN 50%", "MAX 80%"}, Case{201, 0.2f, 0.5025f, "MIN 20%", "MAX 50%"},
        Case{450, 0.2f, 1.0f, "MIN 20%", "MAX 100%"}, Case{-30, 0.0f, 0.8f, "MIN 0%", "MAX 80%"}}) {
    SCOPED_TRACE(c.x);
    // The cases share one LFO, so its bounds are put back before show() reads them; otherwise the
    // previous case would shift the middle.
    lfo->lfomin = 0.2f;
    lfo->lfomax = 0.8f;
    panel->show();
    touch(c.x);
    EXPECT_FLOAT_EQ(lfo->lfomin, c.min);
    EXPECT_FLOAT_EQ(lfo->lfomax, c.max);
    EXPECT_EQ(bar().titleofflabel()->text(), c.title);
    EXPECT_EQ(bar().titleonlabel()->text(), c.title);
    EXPECT_EQ(bar().valueofflabel()->text(), c.value);
    EXPECT_EQ(bar().valueonlabel()->text(), c.value);
    // The fill spans the two bounds: for the first case it starts at 0.2 x 400 = 80 and is 0.55 x
    // 400 = 220 wide.
    const tarvo::Rect fill = bar().valueview()->frame();
    EXPECT_NEAR(fill.origin.x, c.min * kW, 1e-3);
    EXPECT_NEAR(fill.size.width, (c.max - c.min) * kW, 1e-3);
  }
}

TEST_F(LfoToolbarTest, DraggingTheLowerBoundPastTheMiddleMovesTheUpperOne) {
  panel->show();
  // Both counts are taken after show(), so the differences below come from the drag alone.
  const size_t undos = stage->undomanager().count();
  const int saves = rig.songs.saves;
  begin(100);
  EXPECT_FLOAT_EQ(lfo->lfomin, 0.25f);
  // The middle is at (min + max) / 2 x 400: 210, then 250, then 220.
  for (double x : {180.0, 260.0, 300.0}) {
    // The side is chosen anew at every event. 180 is left of 210 and sets the minimum to 0.45; 260
    // is right of 250 and sets the maximum to 0.65; 300 is right of 220 and sets it to 0.75. The
    // bounds can meet this way but not cross.
    move(x);
    EXPECT_LE(lfo->lfomin, lfo->lfomax);
  }
  end(300);
  EXPECT_FLOAT_EQ(lfo->lfomin, 0.45f);
  EXPECT_FLOAT_EQ(lfo->lfomax, 0.75f);
  EXPECT_EQ(stage->undomanager().count(), undos + 1);  // one step for the drag
  EXPECT_EQ(rig.songs.saves, saves + 5);               // one mark per event
}

TEST_F(LfoToolbarTest, TheSplitFollowsTheModelNotAStaleFill) {
  panel->show();       // the fill's centre at 200
  lfo->lfomin = 0.7f;  // changed elsewhere; the middle of the bounds is now at 300
  // 250 is left of 300, so the minimum becomes 250 / 400 = 0.625. Measured against the fill's
  // centre at 200, the same touch would have moved the maximum instead.
  touch(250);
  EXPECT_FLOAT_EQ(lfo->lfomin, 0.625f);
  EXPECT_FLOAT_EQ(lfo->lfomax, 0.8f);
}

TEST_F(LfoToolbarTest, TheLowerBoundRestartsTheSquareWalk) {
  auto square = makelfo(MObjectLfo::kSquare);
  stage->setselectionobject(square);
  // 0.7 equals neither bound, so the checks can tell a walk left alone from one set back to the
  // new minimum.
  square->squareparam = 0.7f;
  panel->show();
  touch(300);  // the upper bound
  EXPECT_FLOAT_EQ(square->squareparam, 0.7f);
  touch(100);
  EXPECT_FLOAT_EQ(square->lfomin, 0.25f);
  EXPECT_FLOAT_EQ(square->squareparam, 0.25f);
}

TEST_F(LfoToolbarTest, ShowBringsTheBarInLineWithTheSelectedLfo) {
  // Until the first show() the title is the localized placeholder, not a percentage.
  EXPECT_EQ(bar().titleofflabel()->text(), tarvo::Strings::localized("Object - Min"));
  lfo->lfomin = 0.1f;
  lfo->lfomax = 0.6f;
  panel->show();
  EXPECT_TRUE(panel->visible());
  // The bounds 0.1 and 0.6 put the fill at 40 to 240 on the 400-point bar. The off title view ends
  // where the fill starts, and the on value view reaches to the fill's right edge.
  EXPECT_TRUE(nearly(bar().valueview()->frame(), tarvo::Rect{40, 0, 200, 50}));
  EXPECT_TRUE(nearly(bar().titleoffview()->frame(), tarvo::Rect{0, 0, 40, 50}));
  EXPECT_TRUE(nearly(bar().titleonview()->frame(), tarvo::Rect{40, 0, 200, 50}));
  EXPECT_TRUE(nearly(bar().titleonlabel()->frame(), tarvo::Rect{-25, -1, 300, 50}));
  EXPECT_TRUE(nearly(bar().valueonview()->frame(), tarvo::Rect{0, 0, 240, 50}));
  EXPECT_EQ(bar().valueofflabel()->frame(), (tarvo::Rect{260, -1, 130, 50}));
  EXPECT_EQ(bar().titleofflabel()->text(), "MIN 10%");
  EXPECT_EQ(bar().valueofflabel()->text(), "MAX 60%");
}

TEST_F(LfoToolbarTest, WithoutASelectionTouchesOnlyTakeTheUndoStepAndTheSaveMark) {
  panel->show();
  // The selection goes after show(), so the bar still holds a fill from the LFO that a touch could
  // wrongly change.
  stage->setselectionobject(nullptr);
  const tarvo::Rect fill = bar().valueview()->frame();
  const size_t undos = stage->undomanager().count();
  const int saves = rig.songs.saves;
  touch(300);
  EXPECT_FLOAT_EQ(lfo->lfomax, 0.8f);
  EXPECT_EQ(bar().valueview()->frame(), fill);
  EXPECT_EQ(stage->undomanager().count(), undos + 1);
  EXPECT_EQ(rig.songs.saves, saves + 3);
}

TEST_F(LfoToolbarTest, OtherRolesShowAndChangeNothing) {
  // This bar stands alone, without a panel or window. With role 3 its texts stay empty, yet
  // updaterender still places the fill between the two edges it is given.
  RangeSliderBar other({0, 0, 400, 50});
  other.updateWithRole(3);
  other.update();
  other.updaterender(100, 300);
  EXPECT_EQ(other.valueview()->frame(), (tarvo::Rect{100, 0, 200, 50}));
  EXPECT_EQ(other.titleofflabel()->text(), "");
  EXPECT_EQ(other.valueofflabel()->text(), "");
}

TEST_F(LfoToolbarTest, TheCursorFollowsTheRunningLfoOnlyWhileThePanelShows) {
  tarvo::View& cursor = *panel->lfovalueview();
  EXPECT_EQ(cursor.frame(), (tarvo::Rect{0, 0, 4, 50}));
  stage->paused = false;
  const float start = lfo->curvevalue;
  advance(0.2);  // hidden: the LFO runs, the cursor stays
  // Unless the LFO really moved, a cursor at rest would prove nothing.
  EXPECT_NE(lfo->curvevalue, start);
  EXPECT_DOUBLE_EQ(cursor.center().x, 2);
  panel->show();
  std::vector<double> xs;
  for (int i = 0; i < 3; ++i) {
    advance(1.0 / 60);
    EXPECT_NEAR(cursor.center().x, lfo->curvevalue * kW, 1e-3);
    xs.push_back(cursor.center().x);
  }
  EXPECT_NE(xs.front(), xs.back());
  EXPECT_DOUBLE_EQ(cursor.center().y, 25);
  const double x = cursor.center().x;
  stage->setselectionobject(nullptr);  // another object: the LFO stops reporting
  advance(0.2);
  EXPECT_DOUBLE_EQ(cursor.center().x, x);
  panel->hide();
  // The value is posted by hand, since the deselected LFO no longer reports. Had the hidden panel
  // listened, 0.5 would have put the cursor's centre at 200.
  tarvo::NotificationCenter::defaultCenter().post(StageNotifications::kStagetoolsLfoUpdatevalue,
                                                  tarvo::Value(0.5));
  EXPECT_DOUBLE_EQ(cursor.center().x, x);
}

}  // namespace
}  // namespace striptest
