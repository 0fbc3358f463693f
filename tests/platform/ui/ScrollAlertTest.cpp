// Scroll views (paging, deceleration, callbacks, cancelling a control's touch)
// and alerts (button indices, queue, text input, modality).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"

using namespace tarvo;

namespace {

struct ScrollFixture : ::testing::Test {
  void SetUp() override {
    Animator::shared().resetForTests();
    AlertView::resetForTests();
    scroll = std::make_shared<ScrollView>(Rect{0, 0, 100, 100});
    scroll->setContentSize({500, 100});
    window.rootView().addSubview(scroll);
    scroll->onWillBeginDragging = [this](ScrollView&) { log.push_back("begin"); };
    scroll->onDidEndDragging = [this](ScrollView&, bool d) {
      log.push_back(d ? "end-drag moving" : "end-drag still");
    };
    scroll->onDidEndDecelerating = [this](ScrollView&) { log.push_back("end-decel"); };
    scroll->onDidEndScrollingAnimation = [this](ScrollView&) { log.push_back("end-anim"); };
  }
  void TearDown() override { AlertView::resetForTests(); }
  // Moves the finger in steps of `step` points, `dt` seconds apart.
  void drag(Point from, Point to, int steps, double dt, double holdBeforeLift = 0) {
    window.touchBegan(1, from);
    for (int i = 1; i <= steps; ++i) {
      window.advance(dt);
      window.touchMoved(1, from + (to - from) * (double(i) / steps));
    }
    if (holdBeforeLift > 0) window.advance(holdBeforeLift);
    window.touchEnded(1, to);
  }
  void settle() {
    for (int i = 0; i < 300; ++i) window.advance(1.0 / 60);
  }
  Window window;
  std::shared_ptr<ScrollView> scroll;
  std::vector<std::string> log;
};

}  // namespace

TEST_F(ScrollFixture, PagingTable) {
  struct Case {
    double start;     // offset before the drag
    double dx;        // finger movement
    double stepTime;  // seconds between 6 moves
    double hold;      // still time before lifting
    double expected;  // final offset
    std::vector<std::string> calls;
  } cases[] = {
      {0, -60, 0.1, 0.2, 100, {"begin", "end-drag moving", "end-decel"}},  // past half: next page
      {0, -40, 0.1, 0.2, 0, {"begin", "end-drag moving", "end-decel"}},    // under half: back
      {0, -30, 0.005, 0, 100, {"begin", "end-drag moving", "end-decel"}},  // flick: next page
      {100, 30, 0.005, 0, 0, {"begin", "end-drag moving", "end-decel"}},   // flick back
      {0, -100, 0.1, 0.2, 100, {"begin", "end-drag still"}},               // released on a page
      {400, -60, 0.1, 0.2, 400, {"begin", "end-drag still"}},              // at the end already
  };
  scroll->setPagingEnabled(true);
  for (const auto& c : cases) {
    scroll->setContentOffset({c.start, 0});
    log.clear();
    drag({80, 50}, {80 + c.dx, 50}, 6, c.stepTime, c.hold);
    settle();
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, c.expected) << c.start << " " << c.dx;
    EXPECT_EQ(log, c.calls) << c.start << " " << c.dx;
  }
}

TEST_F(ScrollFixture, FlingDeceleratesAndStaysInsideTheContent) {
  drag({90, 50}, {40, 50}, 5, 0.01);
  EXPECT_TRUE(scroll->isDecelerating());
  double atRelease = scroll->contentOffset().x;
  settle();
  EXPECT_GT(scroll->contentOffset().x, atRelease);
  EXPECT_LE(scroll->contentOffset().x, 400);
  EXPECT_EQ(log, (std::vector<std::string>{"begin", "end-drag moving", "end-decel"}));
  EXPECT_FALSE(scroll->isDecelerating());
}

TEST_F(ScrollFixture, DragCancelsTheButtonTouchAndTapStillWorks) {
  auto button = std::make_shared<Button>(Rect{10, 10, 80, 80});
  scroll->addSubview(button);
  std::vector<std::string> events;
  button->addTarget(ControlEvent::TouchDown, [&](Control&) { events.push_back("down"); });
  button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { events.push_back("up"); });
  button->addTarget(ControlEvent::TouchCancel, [&](Control&) { events.push_back("cancel"); });
  drag({50, 50}, {20, 50}, 3, 0.1, 0.2);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "cancel"}));
  EXPECT_GT(scroll->contentOffset().x, 0);
  settle();
  events.clear();
  log.clear();
  Point onButton = button->convertPointTo({40, 40}, nullptr);
  window.tap(onButton);
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
  EXPECT_TRUE(log.empty());
}

TEST_F(ScrollFixture, AnimatedOffsetEndsWithTheAnimationCallbackOnly) {
  scroll->setContentOffset({300, 0}, true);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 0);
  window.advance(0.15);
  EXPECT_GT(scroll->contentOffset().x, 0);
  settle();
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 300);
  EXPECT_EQ(log, std::vector<std::string>{"end-anim"});
  scroll->setContentOffset({50, 0});
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 50);
  EXPECT_EQ(log.size(), 1u);
}

TEST_F(ScrollFixture, DisabledScrollingLeavesTouchesToTheContent) {
  scroll->setScrollEnabled(false);
  drag({80, 50}, {20, 50}, 4, 0.05);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 0);
  EXPECT_TRUE(log.empty());
}

TEST_F(ScrollFixture, ScrollingSwitchedOffByTheContentsOwnTouchLeavesItTheDrag) {
  // The content takes the touch as it begins and switches scrolling off for it.
  struct Handle : View {
    using View::View;
    ScrollView* scroll = nullptr;
    int moves = 0;
    bool cancelled = false;
    void touchesBegan(const TouchSet&, const Event&) override { scroll->setScrollEnabled(false); }
    void touchesMoved(const TouchSet&, const Event&) override { ++moves; }
    void touchesCancelled(const TouchSet&, const Event&) override { cancelled = true; }
  };
  auto handle = std::make_shared<Handle>(Rect{0, 0, 100, 100});
  handle->scroll = scroll.get();
  scroll->setDelaysContentTouches(false);
  scroll->addSubview(handle);
  drag({80, 50}, {20, 50}, 4, 0.05);
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 0);
  EXPECT_EQ(handle->moves, 4);
  EXPECT_FALSE(handle->cancelled);
  EXPECT_TRUE(log.empty());
}

TEST_F(ScrollFixture, StopsTakeEveryReleaseAndEveryWheelNotch) {
  // Stops at 10, 90, 170, 250, 330 and the end (400).
  scroll->setStops(10, 80);
  struct Case {
    double start;
    double dx;        // finger movement, 6 moves
    double stepTime;  // seconds between the moves
    double hold;      // still before the lift
    double expected;
  } cases[] = {
      {10, -30, 0.1, 0.2, 10},    // held still, under half a stop on: back
      {10, -50, 0.1, 0.2, 90},    // held still, past half: the next stop
      {10, -24, 0.01, 0, 250},    // a fling: carried on, onto a stop
      {330, 60, 0.005, 0, 10},    // flung back to the first
      {250, -100, 0.01, 0, 400},  // into the end
  };
  for (const auto& c : cases) {
    scroll->setContentOffset({c.start, 0});
    drag({80, 50}, {80 + c.dx, 50}, 6, c.stepTime, c.hold);
    settle();
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, c.expected) << c.start << " " << c.dx << " " << c.stepTime;
  }
  // The wheel, both axes, whole notches and a touchpad's fractions.
  struct Turn {
    double dx, dy;
    double expected;
  } turns[] = {
      {0, -1, 90},     // toward the user: the next stop to the right
      {0, -2, 250},    // two at once
      {1, 0, 170},     // sideways, back one
      {0, -0.4, 170},  // part of a notch: stays
      {0, -0.7, 250},  // with the part before, a whole one
      {0, 9, 10},      // never past the first
  };
  scroll->setContentOffset({10, 0});
  for (const auto& t : turns) {
    EXPECT_TRUE(scroll->scrollWheel({50, 50}, t.dx, t.dy));
    settle();
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, t.expected) << t.dx << " " << t.dy;
  }
  // Turns that come faster than the move count from where it is going.
  scroll->scrollWheel({50, 50}, 0, -1);
  window.advance(0.05);
  scroll->scrollWheel({50, 50}, 0, -1);
  settle();
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 170);
}

// A paged view turns one page a wheel notch, or a step, from the page it
// rests on or is going to, and settles on each page it comes to.
TEST_F(ScrollFixture, PagesTakeEveryWheelNotchAndStepAndSettleOnThem) {
  scroll->setPagingEnabled(true);  // pages at 0, 100, 200, 300, 400
  int settled = 0;
  scroll->onDidSettleOnPage = [&](ScrollView&) { ++settled; };
  struct Turn {
    double dx, dy;  // wheel notches; both 0: stepPages(step)
    int step;
    double expected;
    int settles;
  } turns[] = {
      {0, -1, 0, 100, 1},   // toward the user: the next page
      {0, -2, 0, 300, 1},   // two at once, one move
      {1, 0, 0, 200, 1},    // sideways, back one
      {0, -0.4, 0, 200, 0}, // part of a notch: stays
      {0, -0.7, 0, 300, 1}, // with the part before, a whole one
      {0, 0, 1, 400, 1},    // a step on
      {0, 0, 1, 400, 0},    // none past the last
      {0, 9, 0, 0, 1},      // never before the first
      {0, 0, -1, 0, 0},
      {0, 0, 2, 200, 1},
  };
  for (const auto& t : turns) {
    settled = 0;
    if (t.dx == 0 && t.dy == 0)
      scroll->stepPages(t.step);
    else
      EXPECT_TRUE(scroll->scrollWheel({50, 50}, t.dx, t.dy));
    settle();
    EXPECT_DOUBLE_EQ(scroll->contentOffset().x, t.expected) << t.dx << " " << t.dy << " " << t.step;
    EXPECT_EQ(settled, t.settles) << t.dx << " " << t.dy << " " << t.step;
  }
  // Steps that come faster than the move count from where it is going.
  scroll->stepPages(1);
  window.advance(0.05);
  scroll->scrollWheel({50, 50}, 0, -1);
  settle();
  EXPECT_DOUBLE_EQ(scroll->contentOffset().x, 400);
  // A set offset, animated or not, settles nowhere.
  settled = 0;
  scroll->setContentOffset({100, 0}, true);
  scroll->setContentOffset({200, 0});
  settle();
  EXPECT_EQ(settled, 0);
}

TEST_F(ScrollFixture, AlertButtonIndicesTable) {
  struct Case {
    std::string cancel;
    std::vector<std::string> others;
    int tap;  // button position to tap
    int expectedIndex;
    std::string expectedTitle;
  } cases[] = {
      {"Cancel", {"Yes", "No"}, 0, 0, "Cancel"}, {"Cancel", {"Yes", "No"}, 2, 2, "No"},
      {"Cancel", {"Yes"}, 1, 1, "Yes"},          {"", {"OK"}, 0, 0, "OK"},
      {"", {"A", "B", "C"}, 2, 2, "C"},
  };
  for (const auto& c : cases) {
    int got = -5;
    auto alert =
        std::make_shared<AlertView>("Title", "Message", c.cancel, c.others, [&](AlertView& a, int i) {
          got = i;
          EXPECT_FALSE(a.isVisible());
        });
    alert->show(window);
    window.advance(0.3);
    EXPECT_EQ(alert->cancelButtonIndex(), c.cancel.empty() ? -1 : 0);
    Button* b = alert->buttonAt(c.tap);
    ASSERT_NE(b, nullptr);
    window.tap(b->convertPointTo({b->bounds().midX(), b->bounds().midY()}, nullptr));
    EXPECT_EQ(got, c.expectedIndex);
    EXPECT_EQ(alert->buttonTitleAt(got), c.expectedTitle);
    EXPECT_EQ(AlertView::current(), nullptr);
  }
}

TEST_F(ScrollFixture, AlertsQueueAndBlockTheViewsBehind) {
  auto behind = std::make_shared<Button>(Rect{400, 300, 300, 200});
  int behindTaps = 0;
  behind->addTarget(ControlEvent::TouchUpInside, [&](Control&) { ++behindTaps; });
  window.rootView().addSubview(behind);
  std::vector<std::string> order;
  auto first = std::make_shared<AlertView>("one", "", "OK", std::vector<std::string>{},
                                           [&](AlertView&, int) { order.push_back("one"); });
  auto second = std::make_shared<AlertView>("two", "", "OK", std::vector<std::string>{},
                                            [&](AlertView&, int) { order.push_back("two"); });
  first->show(window);
  second->show(window);
  EXPECT_EQ(AlertView::current(), first.get());
  EXPECT_EQ(AlertView::queuedCount(), 1u);
  window.tap({420, 320});  // on the dimmed layer, over the button behind
  EXPECT_EQ(behindTaps, 0);
  first->dismiss(0);
  EXPECT_EQ(AlertView::current(), second.get());
  second->dismiss(0);
  second->dismiss(0);  // a second dismissal does nothing
  EXPECT_EQ(order, (std::vector<std::string>{"one", "two"}));
  window.tap({420, 320});
  EXPECT_EQ(behindTaps, 1);
}

TEST_F(ScrollFixture, AlertTextField) {
  std::string entered;
  auto alert = std::make_shared<AlertView>("Name", "", "Cancel", std::vector<std::string>{"OK"},
                                           [&](AlertView& a, int i) {
                                             if (i == 1) entered = a.textField()->text();
                                           });
  alert->setTextInput(true);
  alert->show(window);
  ASSERT_NE(alert->textField(), nullptr);
  EXPECT_TRUE(alert->textField()->isFirstResponder());
  window.sendText("Kit");
  window.sendText("é");
  window.sendKey(Window::Key::Backspace);  // removes the whole two-byte letter
  window.sendText("s");
  alert->dismiss(1);
  EXPECT_EQ(entered, "Kits");
  window.sendText("x");  // no field listens any more
}

// Return in the field taps the first button after Cancel, as the keyboard gives it.
TEST_F(ScrollFixture, ReturnInTheFieldSubmits) {
  int got = -5;
  std::string entered;
  auto alert = std::make_shared<AlertView>("Name", "", "Cancel", std::vector<std::string>{"Submit"},
                                           [&](AlertView& a, int i) {
                                             got = i;
                                             entered = a.textField()->text();
                                           });
  alert->setTextInput(true);
  alert->show(window);
  window.sendText("Drums");
  window.pressKey("Return");
  EXPECT_EQ(got, 1);
  EXPECT_EQ(entered, "Drums");
  EXPECT_EQ(AlertView::current(), nullptr);
}

// Return pressed on a one-button alert whose answer asks for a name: the key
// observer closes the first alert and uses the press, so the new field does
// not take the same Return as its own.
TEST_F(ScrollFixture, AKeyPressTheObserverUsesNeverReachesTheNextField) {
  window.setKeyObserver([](const std::string& name, bool down, unsigned) {
    AlertView* alert = AlertView::current();
    return down && name == "Return" && alert && alert->pressDefault();
  });
  std::shared_ptr<AlertView> prompt;
  auto error = std::make_shared<AlertView>("", "Please give a name.", "", std::vector<std::string>{"OK"},
                                           [&](AlertView&, int) {
                                             prompt = std::make_shared<AlertView>(
                                                 "Name", "", "Cancel", std::vector<std::string>{"Submit"});
                                             prompt->setTextInput(true);
                                             prompt->show(window);
                                           });
  error->show(window);
  window.pressKey("Return");
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(AlertView::current(), prompt.get()) << "the prompt waits for its name";
  EXPECT_TRUE(prompt->textField()->isFirstResponder());
  window.sendText("Kit");
  window.pressKey("Return");
  EXPECT_EQ(AlertView::current(), nullptr);
  window.setKeyObserver({});
}

// Escape's answer: the cancel button, else the only button; an alert of
// several buttons and no cancel stays up.
TEST_F(ScrollFixture, CancelTable) {
  struct Case {
    std::string cancel;
    std::vector<std::string> others;
    bool closes;
  } cases[] = {{"Cancel", {"Submit"}, true}, {"", {"OK"}, true}, {"No", {}, true}, {"", {"A", "B"}, false}};
  for (const auto& c : cases) {
    int got = -5;
    auto alert =
        std::make_shared<AlertView>("T", "", c.cancel, c.others, [&](AlertView&, int i) { got = i; });
    alert->show(window);
    EXPECT_EQ(alert->cancel(), c.closes) << c.cancel;
    EXPECT_EQ(got, c.closes ? 0 : -5);
    EXPECT_EQ(alert->isVisible(), !c.closes);
    AlertView::resetForTests();
  }
}

// An answer that throws something away is given by no key: Return means the
// cancel button instead (or does nothing without one), Escape does nothing
// when the cancel button is the destructive one.
TEST_F(ScrollFixture, DestructiveAnswersAreGivenByNoKey) {
  struct Case {
    std::string cancel;
    std::vector<std::string> others;
    int destructive;
    int byReturn, byEscape;  // the index each key answers with, -1: the alert stays
  } cases[] = {
      {"No", {"Yes"}, 1, 0, 0},
      {"No", {"Yes"}, -1, 1, 0},
      {"No", {"Yes"}, 0, 1, -1},
      {"", {"Delete"}, 0, -1, -1},
      {"Cancel", {"Lock", "Delete"}, 2, 1, 0},
      {"Cancel", {"Delete", "Lock"}, 1, 0, 0},
  };
  window.setKeyObserver([](const std::string& name, bool down, unsigned) {
    AlertView* alert = AlertView::current();
    if (!down || !alert) return false;
    if (name == "Return") return alert->pressDefault();
    if (name == "Escape") return alert->cancel();
    return false;
  });
  for (const auto& c : cases) {
    for (const char* key : {"Return", "Escape"}) {
      SCOPED_TRACE(c.cancel + " " + c.others[0] + " " + std::to_string(c.destructive) + " " + key);
      int got = -1;
      auto alert =
          std::make_shared<AlertView>("T", "", c.cancel, c.others, [&](AlertView&, int i) { got = i; });
      alert->setDestructiveButtonIndex(c.destructive);
      alert->show(window);
      window.pressKey(key);
      const int want = std::string(key) == "Return" ? c.byReturn : c.byEscape;
      EXPECT_EQ(got, want);
      EXPECT_EQ(alert->isVisible(), want < 0);
      AlertView::resetForTests();
    }
  }
  window.setKeyObserver({});
}

// A menu (no title, no message): no strip above the actions, and Cancel below
// them in a box of its own; an alert keeps its text above, Cancel at the left.
TEST_F(ScrollFixture, MenuLayout) {
  auto menu = std::make_shared<AlertView>("", "", "Cancel", std::vector<std::string>{"Lock", "Duplicate"});
  menu->show(window);
  const auto top = [&](int i) { return menu->buttonAt(i)->convertPointTo({0, 0}, nullptr).y; };
  const auto box = [&](int i) { return menu->buttonAt(i)->superview(); };
  EXPECT_EQ(menu->buttonAt(1)->frame().minY(), 0);
  EXPECT_EQ(top(2), top(1) + menu->buttonAt(1)->frame().size.height);
  EXPECT_GT(top(0), top(2) + menu->buttonAt(2)->frame().size.height);
  EXPECT_NE(box(0), box(1));
  EXPECT_EQ(box(1), box(2));
  AlertView::resetForTests();
  auto alert = std::make_shared<AlertView>("Name", "", "Cancel", std::vector<std::string>{"Submit"});
  alert->show(window);
  EXPECT_GT(alert->buttonAt(0)->frame().minY(), 0);
  EXPECT_EQ(alert->buttonAt(0)->frame().minY(), alert->buttonAt(1)->frame().minY());
  EXPECT_LT(alert->buttonAt(0)->frame().minX(), alert->buttonAt(1)->frame().minX());
  EXPECT_EQ(alert->buttonAt(0)->superview(), alert->buttonAt(1)->superview());
}

// A menu (buttons only, Cancel among them) has no default button: Return
// leaves it up, Escape closes it as its Cancel; with text it is a question.
TEST_F(ScrollFixture, AMenuAnswersReturnWithNothing) {
  struct Case {
    std::string title;
    std::vector<std::string> others;
    int byReturn;  // -1: the alert stays
  } cases[] = {
      {"", {"Lock", "Duplicate", "Delete"}, -1},
      {"", {"Unlock", "Duplicate"}, -1},
      {"", {"Duplicate"}, -1},
      {"Keep it?", {"Yes"}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title + " " + c.others[0]);
    int got = -1;
    auto alert =
        std::make_shared<AlertView>(c.title, "", "Cancel", c.others, [&](AlertView&, int i) { got = i; });
    EXPECT_EQ(alert->isMenu(), c.title.empty());
    alert->show(window);
    EXPECT_FALSE(alert->pressDefault() && c.byReturn < 0);
    EXPECT_EQ(got, c.byReturn);
    EXPECT_EQ(alert->isVisible(), c.byReturn < 0);
    if (alert->isVisible()) {
      EXPECT_TRUE(alert->cancel());
      EXPECT_EQ(got, 0);
    }
    AlertView::resetForTests();
  }
  // A menu of one action still shows it above its Cancel.
  auto menu = std::make_shared<AlertView>("", "", "Cancel", std::vector<std::string>{"Duplicate"});
  menu->show(window);
  EXPECT_NE(menu->buttonAt(0)->superview(), menu->buttonAt(1)->superview());
  EXPECT_GT(menu->buttonAt(0)->convertPointTo({0, 0}, nullptr).y,
            menu->buttonAt(1)->convertPointTo({0, 0}, nullptr).y);
}

// However long its text, an alert keeps within the window with its buttons:
// the text scrolls inside the box, with the wheel; the wheel over the alert
// moves nothing behind it.
TEST_F(ScrollFixture, ALongAlertKeepsWithinTheWindowAndItsTextScrolls) {
  std::string message;
  for (int i = 0; i < 60; ++i) message += "A sentence that says a little more about what happened. ";
  const Rect shown = window.rootView().bounds();
  for (const bool field : {false, true}) {
    SCOPED_TRACE(field ? "with a text field" : "without");
    auto alert =
        std::make_shared<AlertView>("A title", message, "Cancel", std::vector<std::string>{"Yes", "Maybe"});
    alert->setTextInput(field);
    alert->show(window);
    window.render();
    std::vector<View*> parts{alert->textScrollView()};
    for (int i = 0; i < alert->numberOfButtons(); ++i) parts.push_back(alert->buttonAt(i));
    if (field) parts.push_back(alert->textField());
    for (View* v : parts) {
      const Rect r = v->convertRectTo(v->bounds(), nullptr);
      EXPECT_GE(r.minY(), shown.minY());
      EXPECT_LE(r.maxY(), shown.maxY());
      EXPECT_GE(r.minX(), shown.minX());
      EXPECT_LE(r.maxX(), shown.maxX());
    }
    ScrollView& text = *alert->textScrollView();
    EXPECT_GT(text.contentSize().height, text.bounds().size.height) << "more text than room";
    const Point over = text.convertPointTo({text.bounds().midX(), text.bounds().midY()}, nullptr);
    window.sendWheel(over, 0, -2);
    EXPECT_GT(text.contentOffset().y, 0) << "the wheel scrolls the text";
    scroll->setContentOffset({0, 0});
    window.sendWheel({50, 50}, -2, 0);  // over the scroll view behind the dimmed layer
    EXPECT_EQ(scroll->contentOffset().x, 0);
    AlertView::resetForTests();
  }
  // A short alert shows all its text at once.
  auto alert = std::make_shared<AlertView>("", "Something happened.", "", std::vector<std::string>{"OK"});
  alert->show(window);
  EXPECT_EQ(alert->textScrollView()->contentSize().height, alert->textScrollView()->bounds().size.height);
}

TEST_F(ScrollFixture, ContentTouchesWaitForTheDelay) {
  auto button = std::make_shared<Button>(Rect{10, 10, 80, 80});
  scroll->addSubview(button);
  std::vector<std::string> events;
  button->addTarget(ControlEvent::TouchDown, [&](Control&) { events.push_back("down"); });
  button->addTarget(ControlEvent::TouchUpInside, [&](Control&) { events.push_back("up"); });
  window.touchBegan(1, {50, 50});
  window.advance(0.1);
  EXPECT_TRUE(events.empty());
  window.advance(0.1);
  EXPECT_EQ(events, std::vector<std::string>{"down"});
  window.touchEnded(1, {50, 50});
  EXPECT_EQ(events, (std::vector<std::string>{"down", "up"}));
  scroll->setDelaysContentTouches(false);
  events.clear();
  window.touchBegan(1, {50, 50});
  EXPECT_EQ(events, std::vector<std::string>{"down"});  // at once
  window.touchEnded(1, {50, 50});
}

TEST_F(ScrollFixture, AMovingTouchCanBeRefusedToTheContent) {
  auto button = std::make_shared<Button>(Rect{10, 10, 80, 80});
  scroll->addSubview(button);
  scroll->shouldBeginInContent = [](const Touch& t, View*) { return t.phase != TouchPhase::Moved; };
  std::vector<std::string> events;
  for (auto e : {ControlEvent::TouchDown, ControlEvent::TouchUpInside, ControlEvent::TouchCancel})
    button->addTarget(e, [&events, e](Control&) { events.push_back(std::to_string(int(e))); });
  window.touchBegan(1, {50, 50});
  window.touchMoved(1, {46, 50});  // a small move, under the drag threshold
  window.advance(0.2);             // the delay ends with the touch moving: refused
  window.touchMoved(1, {20, 50});  // now a drag
  window.touchEnded(1, {20, 50});
  EXPECT_TRUE(events.empty());
  EXPECT_GT(scroll->contentOffset().x, 0);
  window.tap({50, 50});  // a still tap is still a press
  EXPECT_EQ(events, (std::vector<std::string>{"0", "3"}));
}
