// Touch routing: capture by the hit view, controls, recognizers and the
// cancellation of a view's touch when a recognizer takes it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/LongPressRecognizer.h"
#include "platform/ui/PanRecognizer.h"
#include "platform/ui/Window.h"

using namespace tarvo;

namespace {

struct Recorder : View {
  using View::View;
  std::vector<std::string> log;
  void touchesBegan(const TouchSet& t, const Event&) override { log.push_back("began " + where(t)); }
  void touchesMoved(const TouchSet& t, const Event&) override { log.push_back("moved " + where(t)); }
  void touchesEnded(const TouchSet& t, const Event&) override { log.push_back("ended " + where(t)); }
  void touchesCancelled(const TouchSet&, const Event&) override { log.push_back("cancelled"); }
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
  window.touchCancelled(1);
  EXPECT_EQ(a->log, (std::vector<std::string>{"began 10,10", "cancelled"}));
  EXPECT_EQ(b->log, (std::vector<std::string>{"began 10,10", "ended 20,10"}));
}

TEST_F(TouchFixture, ControlEventsTable) {
  struct Case {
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
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(log, c.expected);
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
  EXPECT_TRUE(parent->log.empty());
}

TEST_F(TouchFixture, ButtonRemovedInItsHandler) {
  auto button = std::make_shared<Button>(Rect{0, 0, 100, 40});
  std::weak_ptr<Button> weak = button;
  window.rootView().addSubview(button);
  button->addTarget(ControlEvent::TouchUpInside, [](Control& c) {
    c.removeFromSuperview();
    c.setTag(5);  // the control is still alive here
  });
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
  window.advance(0.25);
  ASSERT_EQ(states.size(), 1u);
  EXPECT_EQ(states[0], GestureRecognizer::State::Began);
  window.touchMoved(1, {12, 12});
  window.touchEnded(1, {12, 12});
  EXPECT_EQ(states.back(), GestureRecognizer::State::Ended);
  EXPECT_EQ(v->log, (std::vector<std::string>{"began 10,10", "cancelled"}));
}

TEST_F(TouchFixture, LongPressFailsWhenTheFingerWanders) {
  auto v = std::make_shared<View>(Rect{0, 0, 100, 100});
  window.rootView().addSubview(v);
  int calls = 0;
  auto lp = std::make_shared<LongPressRecognizer>([&](GestureRecognizer&) { ++calls; });
  v->addGestureRecognizer(lp);
  window.touchBegan(1, {10, 10});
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
