// The effects popup's effect picker under the mouse in the whole app, at both
// screen scales: its arrows step one effect, the wheel one a notch, and a drag
// of any length comes to rest on the nearest effect, which the slot takes.
#include <cmath>

#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/popups/StageToolsFxView.h"

using tarvo::MouseButton;
using tarvo::Point;

namespace {

struct EffectPickerAppTest : StageToolsAppFixture {
  StageToolsFxPanelView* panel = nullptr;

  // A new song's effects popup, opened with the command bar's FX button.
  void openEffects(double scale) {
    ASSERT_NO_FATAL_FAILURE(openNewSong(scale));
    press(*command().fxbutton());
    advance(0.5);
    ASSERT_EQ(UIController::instance().currentpopup, POPUP_FX);
    auto popup = mountedpopup<StageToolsFxView>();
    ASSERT_NE(popup, nullptr);
    panel = popup->panel(0);
    ASSERT_EQ(effect(), 3);
  }
  static int effect(int slot = 0) { return SessionManager::instance().currentSession()->getEffectFX(slot); }
  tarvo::Rect pager() const {
    const tarvo::ScrollView& s = *panel->fxsscrollview();
    return s.convertRectTo(s.bounds(), nullptr);
  }
  // Whether the picker rests on a whole effect, and which one.
  bool onapage() const {
    const tarvo::ScrollView& s = *panel->fxsscrollview();
    const double k = s.contentOffset().x / s.bounds().size.width;
    return std::fabs(k - std::round(k)) < 1e-9;
  }
  int type() const { return StageToolsFxPanelView::kFxIndexes[size_t(panel->currentpage())]; }
  void click(const tarvo::View& v) {
    const tarvo::Rect b = v.bounds();
    const Point p = v.convertPointTo({b.midX(), b.midY()}, nullptr);
    app->window()->mouseDown(MouseButton::Left, p);
    advance(0.05);
    app->window()->mouseUp(MouseButton::Left, p);
    advance(0.5);
  }
  // A left-button drag across the picker by `pages` of its width (positive:
  // on to later effects) in `steps` moves 1/60 s apart, held still for `rest`
  // before the button lets go.
  void drag(double pages, int steps, double rest) {
    const tarvo::Rect r = pager();
    const double travel = -pages * r.size.width;
    const double inset = r.size.width / 4;  // clear of the arrows
    const Point a{travel < 0 ? r.maxX() - inset : r.minX() + inset, r.midY()};
    app->window()->mouseDown(MouseButton::Left, a);
    for (int i = 1; i <= steps; ++i) {
      advance(1.0 / 60);
      app->window()->mouseMoved(a + Point{travel * i / steps, 0});
    }
    advance(rest > 0 ? rest : 1.0 / 60);
    app->window()->mouseUp(MouseButton::Left, a + Point{travel, 0});
    advance(1.0);
  }
};

TEST_F(EffectPickerAppTest, TheArrowsStepOneEffect) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ASSERT_NO_FATAL_FAILURE(openEffects(scale));
    struct Click {
      bool right;
      int expected;
    } clicks[] = {{false, 3}, {true, 4}, {true, 7}, {true, 9}, {true, 6}, {true, 6}, {false, 9}, {false, 7}};
    for (const Click& c : clicks) {
      click(c.right ? *panel->rightarrowbutton() : *panel->leftarrowbutton());
      EXPECT_EQ(effect(), c.expected) << c.right;
      EXPECT_EQ(type(), c.expected);
      EXPECT_TRUE(onapage());
    }
    EXPECT_EQ(effect(1), 3) << "the other slot is untouched";
    // Two clicks quicker than the move step two effects.
    const tarvo::View& right = *panel->rightarrowbutton();
    const Point p = right.convertPointTo({right.bounds().midX(), right.bounds().midY()}, nullptr);
    for (int i = 0; i < 2; ++i) {
      app->window()->mouseDown(MouseButton::Left, p);
      advance(0.02);
      app->window()->mouseUp(MouseButton::Left, p);
      advance(0.02);
    }
    advance(0.5);
    EXPECT_EQ(effect(), 6);
    EXPECT_TRUE(onapage());
  }
}

TEST_F(EffectPickerAppTest, TheWheelStepsOneEffectANotch) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ASSERT_NO_FATAL_FAILURE(openEffects(scale));
    const tarvo::Rect r = pager();
    const Point over{r.midX(), r.midY()};
    struct Turn {
      double dx, dy;  // notches; toward the user or to the right: the next effect
      int expected;
    } turns[] = {{0, -1, 4}, {0, -2, 9}, {0, 1, 7}, {1, 0, 4}, {-1, 0, 7}, {0, -5, 6}, {0, 9, 3}};
    for (const Turn& t : turns) {
      app->window()->sendWheel(over, t.dx, t.dy);
      advance(0.5);
      EXPECT_EQ(effect(), t.expected) << t.dx << " " << t.dy;
      EXPECT_EQ(type(), t.expected);
      EXPECT_TRUE(onapage());
    }
  }
}

TEST_F(EffectPickerAppTest, ADragOfAnyLengthSettlesOnTheNearestEffect) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    ASSERT_NO_FATAL_FAILURE(openEffects(scale));
    struct Drag {
      double pages;
      int steps;
      double rest;  // still before letting go
      int expected;
    } drags[] = {
        {0.3, 20, 0.3, 3},    // short and slow: back to where it was
        {0.6, 20, 0.3, 4},    // past half an effect: the next
        {1.0, 30, 0.3, 7},    // let go right on the next
        {-0.2, 3, 0, 4},      // a short quick fling: one back
        {-0.4, 30, 0.3, 4},   // slow, under half: stays
        {1.4, 40, 0.3, 7},    // on past one
        {0.7, 20, 0.3, 9},
        {-1.0, 20, 0.3, 7},
    };
    for (const Drag& d : drags) {
      drag(d.pages, d.steps, d.rest);
      EXPECT_EQ(effect(), d.expected) << d.pages;
      EXPECT_EQ(type(), d.expected) << d.pages;
      EXPECT_TRUE(onapage()) << d.pages;
    }
  }
}

}  // namespace
