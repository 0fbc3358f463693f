// Touch routing: capture by the hit view, controls, recognizers and the
// cancellation of a view's touch when a recognizer takes it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/LongPressRecognizer.h"
#include "platform/ui/PanRecognizer.h"
#include "platform/ui/Window.h"

using namespace tarvo;

namespace {

// Feeds a Window made-up touches, mouse events and time, and compares what views, controls and
// recognizers report. Recorder turns each touch callback into a line of text, so a test can check
// the order, the receiver and the position at once. The window picks the view under the first
// point and sends it the rest of that touch; recognizers on the view see the touch too and may
// cancel it for the view. Each test gets its own window, while the shared Animator is reset before
// it runs.
struct Recorder : View {
  using View::View;
  std::vector<std::string> log;
  void touchesBegan(const TouchSet& t, const Event&) override { log.push_back("began " + where(t)); }
  void touchesMoved(const TouchSet& t, const Event&) override { log.push_back("moved " + where(t)); }
  void touchesEnded(const TouchSet& t, const Event&) override { log.push_back("ended " + where(t)); }
  void touchesCancelled(const TouchSet&, const Event&) override { log.push_back("cancelled"); }
  // Takes the first touch of the set, in this view's own coordinates and with fractions cut off: a
  // touch at window x 110 on a view that starts at 100 is written as 10.
  std::string where(const TouchSet& t) {
    Point p = t.front()->locationInView(this);
    return std::to_string(int(p.x)) + "," + std::to_string(int(p.y));
  }
};

struct TouchFixture : ::testing::Test {
  void SetUp() override { Animator::shared().resetForTests(); }
  Window window;
};

}  // namespace

TEST_F(TouchFixture, HitViewKeepsTheTouchUntilItEnds) {
  auto a = std::make_shared<Recorder>(Rect{0, 0, 100, 100});
  auto b = std::make_shared<Recorder>(Rect{100, 0, 100, 100});
  window.rootView().addSubview(a);
  window.rootView().addSubview(b);
  window.touchBegan(1, {50, 50});
  window.touchMoved(1, {150, 50});  // over b, still a's
  window.touchEnded(1, {160, 60});
  // a stands at the window's origin, so its points equal the window's; 150 and 160 lie beyond its
  // width of 100 and are not clamped.
  EXPECT_EQ(a->log, (std::vector<std::string>{"began 50,50", "moved 150,50", "ended 160,60"}));
  EXPECT_TRUE(b->log.empty());
  EXPECT_EQ(window.activeTouchCount(), 0u);
}

TEST_F(TouchFixture, TwoFingersGoToTheirOwnViews) {
  auto a = std::make_shared<Recorder>(Rect{0, 0, 100, 100});
  auto b = std::make_shared<Recorder>(Rect{100, 0, 100, 100});
  window.rootView().addSubview(a);
  window.rootView().addSubview(b);
  window.touchBegan(1, {10, 10});
  window.touchBegan(2, {110, 10});
  window.touchEnded(2, {120, 10});
  // Finger 2 has already ended, so the cancellation concerns finger 1 and its view a alone.
  window.touchCancelled(1);
  EXPECT_EQ(a->log, (std::vector<std::string>{"began 10,10", "cancelled"}));
  EXPECT_EQ(b->log, (std::vector<std::string>{"began 10,10", "ended 20,10"}));
}

TEST_F(TouchFixture, ControlEventsTable) {
  struct Case {
    // Used for both the move and the release, so each row has one drag event and one up event. The
    // button ends at x 100: with the slop, 160 still counts as inside and 300 does not.
    Point end;
    std::vector<std::string> expected;
  } cases[] = {
      {{50, 20}, {"down", "dragin", "upin"}},
      {{160, 20}, {"down", "dragin", "upin"}},  // within the 70-point slop
      {{300, 20}, {"down", "dragout", "upout"}},
  };
  for (const auto& c : cases) {
    auto button = std::make_shared<Button>(Rect{0, 0, 100, 40});
    window.rootView().addSubview(button);
    std::vector<std::string> log;
    button->addTarget(ControlEvent::TouchDown, [&](Control&) { log.push_back("down"); });
    button->addTarget(ControlEvent::TouchDragInside, [&](Control&) { log.push_back("dragin"); });
    button->addTarget(ControlEvent::TouchDragOutside, [&](Control&) { log.push_back("dragout"); });
    button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { log.push_back("upin"); });
    button->addTarget(ControlEvent::TouchUpOutside, [&](Control&) { log.push_back("upout"); });
    window.touchBegan(1, {10, 10});
    EXPECT_TRUE(button->isHighlighted());
    window.touchMoved(1, c.end);
    window.touchEnded(1, c.end);
    // The highlight must go whether the finger was lifted inside or outside.
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(log, c.expected);
    // Without this the button would still lie at the same place in the next row, with handlers
    // that refer to a log that is gone.
    button->removeFromSuperview();
  }
}

TEST_F(TouchFixture, DisabledButtonSwallowsTouches) {
  auto parent = std::make_shared<Recorder>(Rect{0, 0, 300, 300});
  auto button = std::make_shared<Button>(Rect{0, 0, 100, 40});
  parent->addSubview(button);
  window.rootView().addSubview(parent);
  int ups = 0;
  button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++ups; });
  button->setEnabled(false);
  window.tap({10, 10});
  EXPECT_EQ(ups, 0);
  // The disabled button remains the hit view and uses the touch up; an entry here would mean that
  // the touch passed through to the view beneath or went up to the parent.
  EXPECT_TRUE(parent->log.empty());
}

TEST_F(TouchFixture, ButtonRemovedInItsHandler) {
  auto button = std::make_shared<Button>(Rect{0, 0, 100, 40});
  std::weak_ptr<Button> weak = button;
  window.rootView().addSubview(button);
  // The handler works through its argument and captures nothing, as a captured shared_ptr would
  // itself keep the button alive and spoil the check below.
  button->addTarget(ControlEvent::TouchUpInside, [](Control& c) {
    c.removeFromSuperview();
    c.setTag(5);  // the control is still alive here
  });
  // From here the test holds no strong reference, so removing the button from the tree inside its
  // handler would destroy it in mid-call unless the event's delivery keeps it.
  button.reset();
  window.tap({10, 10});
  EXPECT_TRUE(weak.expired());
}

TEST_F(TouchFixture, LongPressBeginsAfterItsDurationAndCancelsTheViewTouch) {
  auto v = std::make_shared<Recorder>(Rect{0, 0, 100, 100});
  window.rootView().addSubview(v);
  std::vector<GestureRecognizer::State> states;
  auto lp = std::make_shared<LongPressRecognizer>([&](GestureRecognizer& g) { states.push_back(g.state()); });
  lp->minimumPressDuration = 0.5;
  v->addGestureRecognizer(lp);
  window.touchBegan(1, {10, 10});
  window.advance(0.3);
  EXPECT_TRUE(states.empty());
  // 0.3 + 0.25 makes 0.55 seconds, just past the 0.5 asked for. The time is the window's own, so
  // the test does not really wait.
  window.advance(0.25);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0], GestureRecognizer::State::Began);
  window.touchMoved(1, {12, 12});
  window.touchEnded(1, {12, 12});
  // The small move may report states of its own, so the last one is compared and not the number of
  // them.
  EXPECT_EQ(states.back(), GestureRecognizer::State::Ended);
  // The move and the release after the start reach the recognizer but no longer the view.
  EXPECT_EQ(v->log, (std::vector<std::string>{"began 10,10", "cancelled"}));
}

TEST_F(TouchFixture, LongPressFailsWhenTheFingerWanders) {
  auto v = std::make_shared<View>(Rect{0, 0, 100, 100});
  window.rootView().addSubview(v);
  int calls = 0;
  auto lp = std::make_shared<LongPressRecognizer>([&](GestureRecognizer&) { ++calls; });
  v->addGestureRecognizer(lp);
  window.touchBegan(1, {10, 10});
  // The finger goes 30 points before any time passes, so it is the distance that rules the press
  // out, however long the finger then rests.
  window.touchMoved(1, {40, 10});
  window.advance(1);
  window.touchEnded(1, {40, 10});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(lp->state(), GestureRecognizer::State::Possible);  // ready for the next touch
}

TEST_F(TouchFixture, PanReportsTranslationInAScaledView) {
  auto v = std::make_shared<View>(Rect{0, 0, 400, 400});
  v->setTransform(AffineTransform::scale(2, 2));
  window.rootView().addSubview(v);
  Point last;
  int began = 0;
  auto pan = std::make_shared<PanRecognizer>([&](GestureRecognizer& g) {
    auto& p = static_cast<PanRecognizer&>(g);
    if (g.state() == GestureRecognizer::State::Began) ++began;
    // Measured from where the touch began, not from where the pan was recognized: 160 - 100 is 60
    // window points, or 30 in the view. Counted from 140 it would be 10.
    last = p.translationInView(v.get());
  });
  v->addGestureRecognizer(pan);
  window.touchBegan(1, {100, 100});
  window.touchMoved(1, {105, 100});  // under the threshold
  EXPECT_EQ(began, 0);
  window.touchMoved(1, {140, 100});
  EXPECT_EQ(began, 1);
  window.touchMoved(1, {160, 120});
  EXPECT_NEAR(last.x, 30, 1e-9);  // 60 window points at scale 2
  EXPECT_NEAR(last.y, 10, 1e-9);
  window.touchEnded(1, {160, 120});
  EXPECT_EQ(pan->state(), GestureRecognizer::State::Possible);
}

TEST_F(TouchFixture, MouseButtonsWheelAndPinchReachTheViewsThatTakeThem) {
  // A view that takes the drags of one button, the wheel and the pinch, under a plain one.
  struct Taker : Recorder {
    using Recorder::Recorder;
    MouseButton takes = MouseButton::Middle;
    // The press is logged before the answer, so a refused button leaves a "down" too. Returning
    // this view makes it the receiver of the drag; nullptr leaves the press without one.
    View* otherMouseDown(MouseButton b, Point p) override {
      log.push_back("down " + std::to_string(int(p.x)));
      return b == takes ? this : nullptr;
    }
    void otherMouseDragged(Point p) override { log.push_back("dragged " + std::to_string(int(p.x))); }
    void otherMouseUp(Point p) override { log.push_back("up " + std::to_string(int(p.x))); }
    bool scrollWheel(Point, double dx, double dy) override {
      log.push_back("wheel " + std::to_string(int(dx)) + "," + std::to_string(int(dy)));
      return true;
    }
    bool magnify(Point, double factor) override {
      // Tenths as a whole number, so a factor of 1.5 reads 15.
      log.push_back("magnify " + std::to_string(int(factor * 10)));
      return true;
    }
  };
  auto taker = std::make_shared<Taker>(Rect{0, 0, 200, 200});
  // Finger events here are in this view's coordinates, 50 less than the window's, while the
  // taker's are equal to the window's. So 60 in a log means the taker's point and 10 the inner
  // view's.
  auto inside = std::make_shared<Recorder>(Rect{50, 50, 50, 50});
  taker->addSubview(inside);
  window.rootView().addSubview(taker);
  struct Case {
    const char* name;
    MouseButton takes;
    std::function<void()> run;
    std::vector<std::string> taker, inside;
  } cases[] = {
      {"a middle drag over the inner view goes up to the taker",
       MouseButton::Middle,
       [&] {
         window.mouseDown(MouseButton::Middle, {60, 60});
         window.mouseMoved({70, 60});
         window.mouseUp(MouseButton::Middle, {80, 60});
       },
       {"down 60", "dragged 70", "up 80"},
       {}},
      {"a button nobody takes: no drag",
       MouseButton::Middle,
       [&] {
         // The taker is asked and refuses, so neither the move nor the release is delivered.
         window.mouseDown(MouseButton::Right, {60, 60});
         window.mouseMoved({70, 60});
         window.mouseUp(MouseButton::Right, {80, 60});
       },
       {"down 60"},
       {}},
      {"the right button taken",
       MouseButton::Right,
       [&] {
         window.mouseDown(MouseButton::Right, {20, 20});
         window.mouseMoved({30, 20});
         // Must neither end the drag nor be reported: x 40 is missing from the expected log, and
         // the drag ends at 50.
         window.mouseUp(MouseButton::Middle, {40, 20});  // not the button that began
         window.mouseUp(MouseButton::Right, {50, 20});
       },
       {"down 20", "dragged 30", "up 50"},
       {}},
      {"the left button is a finger; its moves are no other drag",
       MouseButton::Middle,
       [&] {
         window.mouseDown(MouseButton::Left, {60, 60});
         window.mouseMoved({70, 60});
         window.mouseUp(MouseButton::Left, {80, 60});
       },
       {},
       {"began 10,10", "moved 20,10", "ended 30,10"}},
      {"with Ctrl held after the left button, the right one is a second finger",
       MouseButton::Right,
       [&] {
         window.mouseDown(MouseButton::Left, {60, 60});
         window.modifiersChanged(DesktopFingers::kCtrl);
         // The taker would accept the right button as a drag, yet its log shows touches and no
         // "down": the second finger goes ahead of that path. It lands at (20, 20), outside the
         // inner view, so the taker is its hit view.
         window.mouseDown(MouseButton::Right, {20, 20});
         window.mouseUp(MouseButton::Right, {20, 20});
         // Ctrl is let go so that the next row starts without modifiers.
         window.modifiersChanged(0);
         window.mouseUp(MouseButton::Left, {60, 60});
       },
       {"began 20,20", "ended 20,20"},
       {"began 10,10", "ended 10,10"}},
      {"the wheel and the pinch",
       MouseButton::Middle,
       [&] {
         window.sendWheel({60, 60}, 1, -2);
         window.sendMagnify({60, 60}, 1.5);
       },
       {"wheel 1,-2", "magnify 15"},
       {}},
  };
  // All rows share one window and one pair of views, so the logs are emptied and the taker's
  // button set before each, and each row has to release what it pressed.
  for (const Case& c : cases) {
    taker->log.clear();
    inside->log.clear();
    taker->takes = c.takes;
    c.run();
    EXPECT_EQ(taker->log, c.taker) << c.name;
    EXPECT_EQ(inside->log, c.inside) << c.name;
  }
}
