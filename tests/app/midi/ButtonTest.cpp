// The image button: taps told apart by time, the long press, titles and looks.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/midi/Button.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Drives Button by sending it the control events a touch produces, on the main run loop with a
// manual clock, so tap windows and long-press delays are measured exactly. The messages made by
// record() append a word and the tag to heard, and most tests compare that list with what the
// timing should give. parent is the object the messages are registered with, and its lifetime
// decides whether they are delivered. The run loop is shared by the whole process, so it is reset
// before and after each test.
struct ButtonTest : ::testing::Test {
  std::shared_ptr<int> parent = std::make_shared<int>(0);
  std::vector<std::string> heard;
  void SetUp() override {
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
  }
  void TearDown() override { tarvo::RunLoop::main().resetForTests(); }
  // Takes an absolute time and turns it into the step that advance() wants: at 1.0,
  // advanceTo(1.49) steps 0.49 s. Successive times must therefore rise.
  static void advanceTo(double t) { tarvo::RunLoop::main().advance(t - tarvo::RunLoop::main().now()); }
  // The message captures the fixture, so a button holding it must not be used after the test ends.
  // With tag 7, "single" is heard as "single 7".
  Button::Message record(const std::string& what) {
    return [this, what](int64_t tag) { heard.push_back(what + " " + std::to_string(tag)); };
  }
  // A whole tap at one instant: the clock does not move between down and up, so no long press can
  // come due.
  static void release(Button& b) {
    b.sendActions(tarvo::ControlEvent::TouchDown);
    b.sendActions(tarvo::ControlEvent::TouchUpInside);
  }
};

TEST_F(ButtonTest, TapTable) {
  struct Case {
    const char* what;
    bool withDouble;
    // Clock times of the taps in seconds, in rising order. In the second case 1.35 is only 0.15 s
    // after the double but 0.35 s after the single at 1.0, so it counts as a new single.
    std::vector<double> releases;
    std::vector<std::string> expected;
  };
  // The double-tap window runs from the last single tap: a double tap does not renew it.
  const Case cases[] = {
      {"single, double, double", true, {1.0, 1.2, 1.25}, {"single 7", "double 7", "double 7"}},
      {"the window is not renewed by a double", true, {1.0, 1.2, 1.35}, {"single 7", "double 7", "single 7"}},
      {"single, double, then a new single", true, {1.0, 1.2, 1.4}, {"single 7", "double 7", "single 7"}},
      {"single-tap only: then nothing", false, {1.0, 1.2}, {"single 7"}},
      {"apart: two singles", true, {1.0, 1.31}, {"single 7", "single 7"}},
      {"within 0.3 s of creation: double", true, {0.2, 0.6}, {"double 7", "single 7"}},
  };

  for (const Case& c : cases) {
    // Each case starts its clock afresh; otherwise a case ending at 1.4 would leave the next one's
    // 1.0 in the past.
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    heard.clear();
    // Created after the clock reset, because the window also runs from creation: in the last case
    // the tap at 0.2 is a double with no single before it.
    auto bp = std::make_shared<Button>(tarvo::Rect{0, 0, 40, 40});
    Button& b = *bp;
    b.setSelectorSimpleTap(record("single"), parent, 7);
    if (c.withDouble) b.setSelectorDoubleTap(record("double"), parent, 7);
    for (double t : c.releases) {
      advanceTo(t);
      release(b);
    }
    EXPECT_EQ(heard, c.expected) << c.what;
  }
}

TEST_F(ButtonTest, LongPressIsNotAlsoATap) {
  auto bp = std::make_shared<Button>(tarvo::Rect{0, 0, 40, 40});
  Button& b = *bp;
  b.setSelectorSimpleTap(record("single"), parent, 3);
  b.setSelectorLongTap(record("long"), parent, 3);
  advanceTo(1.0);
  b.sendActions(tarvo::ControlEvent::TouchDown);
  EXPECT_TRUE(b.longTapPolling());
  // Held for 0.49 s: still too short. At 1.52 the hold is 0.52 s and the message has come, so the
  // threshold lies between the two.
  advanceTo(1.49);
  EXPECT_TRUE(heard.empty());
  advanceTo(1.52);
  EXPECT_EQ(heard, std::vector<std::string>{"long 3"});
  // The poll ends by itself once the message is sent, while the finger is still down.
  EXPECT_FALSE(b.longTapPolling());
  advanceTo(1.6);
  // The release that ends a long press must add nothing, so the list stays as it was.
  b.sendActions(tarvo::ControlEvent::TouchUpInside);
  EXPECT_EQ(heard, std::vector<std::string>{"long 3"});
  // Without a long-press message no poll runs and a long hold is a tap.
  auto plainp = std::make_shared<Button>(tarvo::Rect{0, 0, 40, 40});
  Button& plain = *plainp;
  plain.setSelectorSimpleTap(record("single"), parent, 4);
  // 1.4 s after this button's creation: within the first 0.3 s a tap on a button without a
  // double-tap message is dropped.
  advanceTo(3.0);
  plain.sendActions(tarvo::ControlEvent::TouchDown);
  EXPECT_FALSE(plain.longTapPolling());
  advanceTo(3.6);
  plain.sendActions(tarvo::ControlEvent::TouchUpInside);
  // Only the last entry is compared, since "long 3" from the first button is still in the list.
  EXPECT_EQ(heard.back(), "single 4");
}

TEST_F(ButtonTest, ReleaseOutsideOrCancelStopsTheLongPressPoll) {
  for (tarvo::ControlEvent end : {tarvo::ControlEvent::TouchUpOutside, tarvo::ControlEvent::TouchCancel}) {
    heard.clear();
    auto bp = std::make_shared<Button>(tarvo::Rect{0, 0, 40, 40});
    Button& b = *bp;
    b.setSelectorSimpleTap(record("single"), parent);
    b.setSelectorLongTap(record("long"), parent);
    // Times are relative to now because the clock keeps running from one ending to the next.
    advanceTo(tarvo::RunLoop::main().now() + 1.0);
    b.sendActions(tarvo::ControlEvent::TouchDown);
    advanceTo(tarvo::RunLoop::main().now() + 0.2);
    b.sendActions(end);
    EXPECT_FALSE(b.longTapPolling());
    // 1.2 s after the touch began, well past the long-press threshold, so a poll left running
    // would have been heard.
    advanceTo(tarvo::RunLoop::main().now() + 1.0);
    EXPECT_TRUE(heard.empty());
  }
}

TEST_F(ButtonTest, ADeadParentHearsNothing) {
  auto bp = std::make_shared<Button>(tarvo::Rect{0, 0, 40, 40});
  Button& b = *bp;
  b.setSelectorSimpleTap(record("single"), parent);
  b.setSelectorLongTap(record("long"), parent);
  // Drops the fixture's own reference, the only one unless the button keeps the parent alive. The
  // messages themselves could still run, so silence shows that the button checks the parent before
  // sending.
  parent.reset();
  advanceTo(1.0);
  release(b);
  b.sendActions(tarvo::ControlEvent::TouchDown);
  advanceTo(2.0);
  b.sendActions(tarvo::ControlEvent::TouchUpInside);
  EXPECT_TRUE(heard.empty());
}

TEST_F(ButtonTest, TitlesAndLooks) {
  auto bp = std::make_shared<Button>(tarvo::Rect{0, 0, 120, 40}, std::vector<std::string>{"a", "b"});
  Button& b = *bp;
  b.addTitle("PLAY");
  ASSERT_NE(b.titleOn(), nullptr);
  EXPECT_EQ(b.titleOn()->font().pointSize(), 11);
  EXPECT_FALSE(b.titleOff()->isHidden());
  EXPECT_FALSE(b.titleMute()->isHidden());
  EXPECT_TRUE(b.titleOn()->isHidden());
  // Muting with two pictures changes only the titles.
  b.setMute(true);
  EXPECT_TRUE(b.isMute());
  EXPECT_TRUE(b.titleOff()->isHidden());
  EXPECT_FALSE(b.titleMute()->isHidden());
  // Selection outranks mute: the button is still muted here, yet only the "on" title shows.
  b.setSelected(true);
  EXPECT_FALSE(b.titleOn()->isHidden());
  EXPECT_TRUE(b.titleOff()->isHidden() && b.titleMute()->isHidden());
  b.reset();
  b.unmute();
  EXPECT_FALSE(b.titleOff()->isHidden());
  EXPECT_TRUE(b.titleMute()->isHidden() && b.titleOn()->isHidden());
  // The disabled flag needs six pictures.
  b.setDisabled(true);
  // This button has two pictures, so the request is ignored.
  EXPECT_FALSE(b.isDisabled());
  auto sixp = std::make_shared<Button>(tarvo::Rect{0, 0, 10, 10},
                                       std::vector<std::string>{"1", "2", "3", "4", "5", "6"});
  Button& six = *sixp;
  six.setDisabled(true);
  EXPECT_TRUE(six.isDisabled());
  // Fourteen characters and more: one point smaller.
  auto longerp = std::make_shared<Button>(tarvo::Rect{0, 0, 120, 40});
  Button& longer = *longerp;
  // Exactly fourteen characters, the shortest title that gets 10 points instead of the 11 that
  // "PLAY" got.
  longer.addTitle("FOURTEEN CHARS");
  EXPECT_EQ(longer.titleOff()->font().pointSize(), 10);
  longer.addTitleDropShadow();
  EXPECT_EQ(longer.titleOff()->layer().shadowOpacity(), 1);
  EXPECT_EQ(longer.titleOn()->layer().shadowOpacity(), 0);
  auto emptyp = std::make_shared<Button>(tarvo::Rect{0, 0, 10, 10});
  Button& empty = *emptyp;
  // With an empty title, updateTitles() hides all three labels, including the "off" label that an
  // idle button would otherwise show.
  empty.addTitle("");
  empty.updateTitles();
  EXPECT_TRUE(empty.titleOff()->isHidden() && empty.titleMute()->isHidden() && empty.titleOn()->isHidden());
}

}  // namespace
