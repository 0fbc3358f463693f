// Push button and toggle: notifications with role and tag under synthetic
// touches, long taps, flicks, drag handover to the stage, toggling.
#include <cmath>

#include "HomeFakes.h"
#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/controls/MButton.h"
#include "app/controls/MButtonToggle.h"

using namespace tarvo;

namespace {

// A window holding one button that spans x 100 to 200 and y 100 to 150, so a touch at (150, 125)
// lands on its centre. The tests judge each gesture by the names and order of the notifications it
// posts. Tag 7 is the value those notes are expected to carry until a test sets another.
struct ButtonFixture : HomeFixture {
  std::shared_ptr<MButton> button;
  void SetUp() override {
    HomeFixture::SetUp();
    button = std::make_shared<MButton>(Rect{100, 100, 100, 50}, "TEST", "T", "", ControlsLook::slate,
                                       ControlsLook::slatedark);
    button->setTag(7);
    window->rootView().addSubview(button);
  }
};

// The names end in the button's role, TEST. Each test makes its recorder before the first touch,
// since the touch-down note is part of what is checked.
NoteRecorder recorder() {
  return NoteRecorder({"MBUTTON_TOUCHDOWN_TEST", "MBUTTON_TOUCHUP_TEST", "MBUTTON_LONGTOUCHUP_TEST",
                       "MBUTTON_TOUCHSCROLL_TEST"});
}

}  // namespace

TEST_F(ButtonFixture, TapPostsTouchDownThenTouchUpWithTag) {
  auto rec = recorder();
  window->touchBegan(1, {150, 125});
  EXPECT_DOUBLE_EQ(button->gethighlightview()->alpha(), 1);
  window->touchEnded(1, {150, 125});
  ASSERT_EQ(rec.names(), (std::vector<std::string>{"MBUTTON_TOUCHDOWN_TEST", "MBUTTON_TOUCHUP_TEST"}));
  EXPECT_EQ(rec.notes[0].object.asInt(), 7);
  EXPECT_EQ(rec.notes[1].object.asInt(), 7);
  EXPECT_DOUBLE_EQ(button->gethighlightview()->alpha(), 0);
}

TEST_F(ButtonFixture, ReleaseFarOutsideStillCountsAsTap) {
  auto rec = recorder();
  window->touchBegan(1, {150, 125});
  // The finger ends 175 points below the button's bottom edge. With long taps, scrolling and
  // dragging out all left off, where the release happens makes no difference.
  window->touchMoved(1, {150, 325});
  window->touchEnded(1, {150, 325});
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"MBUTTON_TOUCHDOWN_TEST", "MBUTTON_TOUCHUP_TEST"}));
}

TEST_F(ButtonFixture, LongTapByHeldTime) {
  struct Case {
    double held;
    // The two times bracket the limit: 0.74 s is still a plain tap, 0.76 s a long one.
    const char* last;
  } cases[] = {{0.74, "MBUTTON_TOUCHUP_TEST"}, {0.76, "MBUTTON_LONGTOUCHUP_TEST"}};
  button->setDolongtap(true);
  for (const auto& c : cases) {
    // A new recorder for each case, so that notes[1] is this press's release and not an earlier
    // one's.
    auto rec = recorder();
    window->touchBegan(1, {150, 125});
    advance(c.held);
    window->touchEnded(1, {150, 125});
    ASSERT_EQ(rec.notes.size(), 2u) << c.held;
    EXPECT_EQ(rec.notes[1].name, c.last) << c.held;
    EXPECT_EQ(rec.notes[1].object.asInt(), 7);
  }
}

TEST_F(ButtonFixture, LongTapReleasedOutsideIsGivenUp) {
  button->setDolongtap(true);
  auto rec = recorder();
  window->touchBegan(1, {150, 125});
  // Long enough to count as a long tap, so only the release 150 points below the button can cancel
  // it. Neither kind of touch-up may follow, yet the highlight must still go out.
  advance(0.8);
  window->touchMoved(1, {150, 300});
  window->touchEnded(1, {150, 300});
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"MBUTTON_TOUCHDOWN_TEST"}));
  EXPECT_DOUBLE_EQ(button->gethighlightview()->alpha(), 0);
}

TEST_F(ButtonFixture, FlickPostsScrollOnceAndNoTouchUp) {
  struct Case {
    double travel, after;
    bool flick;
  } cases[] = {{51, 0.29, true}, {-51, 0.1, true}, {50, 0.1, false}, {60, 0.31, false}};
  button->setShouldscroll(true);
  for (const auto& c : cases) {
    auto rec = recorder();
    window->touchBegan(1, {150, 125});
    advance(c.after);
    // Travel counts upwards as positive: 51 moves the finger from y 125 to y 74, and -51 to y 176.
    window->touchMoved(1, {150, 125 - c.travel});
    advance(0.05);
    window->touchMoved(1, {150, 125 - c.travel * 1.01});  // a flick is reported once per press
    window->touchEnded(1, {150, 125 - c.travel * 1.01});
    if (c.flick) {
      ASSERT_EQ(rec.names(), (std::vector<std::string>{"MBUTTON_TOUCHDOWN_TEST", "MBUTTON_TOUCHSCROLL_TEST"}))
          << c.travel;
      // A scroll note carries the signed travel instead of the tag, and it is that of the first
      // move: 51, not the 51.51 reached later.
      EXPECT_FLOAT_EQ(float(rec.notes[1].object.asReal()), float(c.travel));
    } else {
      EXPECT_EQ(rec.names(), (std::vector<std::string>{"MBUTTON_TOUCHDOWN_TEST", "MBUTTON_TOUCHUP_TEST"}))
          << c.travel;
    }
  }
}

TEST_F(ButtonFixture, DisabledButtonOnlyReportsFlicks) {
  button->setShouldscroll(true);
  button->setDisabled(true);
  EXPECT_DOUBLE_EQ(button->getlabel()->alpha(), 0.3);
  auto rec = recorder();
  window->touchBegan(1, {150, 125});
  window->touchEnded(1, {150, 125});
  EXPECT_TRUE(rec.notes.empty());
  window->touchBegan(1, {150, 125});
  // 65 points up with no time passed, well within a flick's limits, so the scroll note comes even
  // though the press itself was not reported.
  window->touchMoved(1, {150, 60});
  window->touchEnded(1, {150, 60});
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"MBUTTON_TOUCHSCROLL_TEST"}));
}

TEST_F(ButtonFixture, DragOutOfLeftEdgeIsHandedToTheStage) {
  button->setCreateobject(true);
  button->setTag(20);
  auto rec = recorder();
  window->touchBegan(1, {150, 125});
  window->touchMoved(1, {90, 125});  // leaves through the left edge
  // Crossing the edge ends the button's own press at once, with the finger still down. The stage
  // has only had its tool cleared by then; its touch begins with a later event.
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"MBUTTON_TOUCHDOWN_TEST", "MBUTTON_TOUCHUP_TEST"}));
  EXPECT_EQ(stage.shapetype, -1);  // the source button clears the placing tool first
  EXPECT_EQ(stage.calls, (std::vector<std::string>{"shape_type"}));
  window->touchMoved(1, {60, 125});
  window->touchMoved(1, {40, 130});
  window->touchEnded(1, {40, 130});
  EXPECT_EQ(stage.calls, (std::vector<std::string>{"shape_type", "began", "moved", "moved", "ended"}));
  EXPECT_EQ(rec.notes.size(), 2u);  // nothing more at the release
}

TEST_F(ButtonFixture, NoHandoverThroughOtherEdgesOrWhenRefused) {
  struct Case {
    Point exit;
    int tag;
    bool tutorialRefuses;
  } cases[] = {{{150, 90}, 3, false}, {{210, 125}, 3, false}, {{90, 125}, -1, false}, {{90, 125}, 3, true}};
  button->setCreateobject(true);
  for (const auto& c : cases) {
    button->setTag(c.tag);
    tutorial.on = c.tutorialRefuses;
    tutorial.allow = !c.tutorialRefuses;
    // The fake stage outlives each case, so calls left from one would fail the next.
    stage.calls.clear();
    auto rec = recorder();
    window->touchBegan(1, {150, 125});
    window->touchMoved(1, c.exit);
    // A handover shows its began only after the crossing move, so a second move is needed to prove
    // that none comes.
    window->touchMoved(1, {c.exit.x - 10, c.exit.y});
    window->touchEnded(1, {c.exit.x - 10, c.exit.y});
    EXPECT_TRUE(stage.calls.empty()) << c.exit.x << "," << c.exit.y << " tag " << c.tag;
    EXPECT_EQ(rec.names(), (std::vector<std::string>{"MBUTTON_TOUCHDOWN_TEST", "MBUTTON_TOUCHUP_TEST"}));
  }
}

TEST_F(ButtonFixture, SelectedButtonKeepsItsHighlight) {
  button->setSelected(true);
  window->tap({150, 125});
  // An unselected button drops its highlight at the release; here it goes only when the selection
  // does.
  EXPECT_DOUBLE_EQ(button->gethighlightview()->alpha(), 1);
  button->setSelected(false);
  EXPECT_DOUBLE_EQ(button->gethighlightview()->alpha(), 0);
}

TEST_F(ButtonFixture, TitleAndImageLayoutForHomeNew) {
  auto b = std::make_shared<MButton>(Rect{0, 0, 170, 50}, AppNotifications::kRoleHomeNew, "NEW", "knob",
                                     ControlsLook::slate, ControlsLook::slatedark);
  ASSERT_NE(b->getimgview(), nullptr);
  ASSERT_NE(b->getlabel(), nullptr);
  EXPECT_DOUBLE_EQ(b->getimgview()->center().x, 30);
  EXPECT_DOUBLE_EQ(b->getimgview()->center().y, 24);
  // The label starts at x 50, to the right of the image, and its 120 points of width end at the
  // button's right edge, 170. Its y of -1 and the image's centre at 24 both sit one point above
  // the middle.
  EXPECT_EQ(b->getlabel()->frame(), (Rect{50, -1, 120, 50}));
  EXPECT_DOUBLE_EQ(b->getimgview()->alpha(), 0.8);
}

TEST_F(ButtonFixture, ToggleFlipsBeforeItsTouchUpIsPosted) {
  auto toggle =
      std::make_shared<MButtonToggle>(Rect{100, 300, 200, 50}, "TOG", "ON?", Color::clear(), Color::clear());
  toggle->setTag(3);
  window->rootView().addSubview(toggle);
  std::vector<bool> seen;
  auto token =
      NotificationCenter::defaultCenter().addObserver("MBUTTON_TOUCHUP_TOG", [&](const Notification& n) {
        EXPECT_EQ(n.object.asInt(), 3);
        // The state is read inside the observer, because a check after the tap could not tell
        // whether the flip came before or after the note.
        seen.push_back(toggle->ison());
      });
  NoteRecorder rec({"MBUTTON_TOUCHDOWN_TOG", "MBUTTON_TOUCHUP_TOG"});
  window->tap({150, 325});
  window->touchBegan(1, {150, 325});
  window->touchEnded(1, {600, 700});  // released outside: still flips
  EXPECT_EQ(seen, (std::vector<bool>{true, false}));
  EXPECT_EQ(rec.names(), (std::vector<std::string>{"MBUTTON_TOUCHDOWN_TOG", "MBUTTON_TOUCHUP_TOG",
                                                   "MBUTTON_TOUCHDOWN_TOG", "MBUTTON_TOUCHUP_TOG"}));
  // Two flips have brought the toggle back to off, so this sets the state it already has.
  toggle->seton(false);  // same state: silent
  EXPECT_EQ(rec.notes.size(), 4u);
  toggle->setDisabled(true);
  window->tap({150, 325});
  EXPECT_FALSE(toggle->ison());
  EXPECT_EQ(rec.notes.size(), 4u);
  // A disabled toggle dims its image and leaves the label at full strength, whereas a disabled
  // push button dims its label.
  EXPECT_DOUBLE_EQ(toggle->getimgview()->alpha(), 0.3);
  EXPECT_DOUBLE_EQ(toggle->getlabel()->alpha(), 1.0);
}
