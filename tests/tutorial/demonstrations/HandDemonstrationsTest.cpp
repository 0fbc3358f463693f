// The hand demonstrations of the four steps on a hand-driven UI clock: periods,
// where every hand and ring stands on the tablet and the phone, the tool-choice
// rule, the particulars of single substeps, and how chains end.
#include <cmath>

#include "tutorial/demonstrations/DemoFixture.h"

using tarvo::Point;

namespace {
using H = HandImage;

// Checks the hand demonstrations, largely by tables: a test sets the world, starts a substep,
// moves the clock and compares positions, opacities and periods. Centres and alphas read from the
// views are model values, which hold an animation's target from its start, while
// layer().presentation() gives what shows at that moment. Table tests call SetUp() per row so that
// no chain, view or world setting carries over. A negative period() means that the chain did not
// replay within the limit. Steps and substeps count from 0, so 1.4 in a trace is the second step's
// fifth substep.
void expectPoint(Point got, Point want, const std::string& what) {
  EXPECT_NEAR(got.x, want.x, 1e-9) << what;
  EXPECT_NEAR(got.y, want.y, 1e-9) << what;
}
}  // namespace

// Tool and eraser pick the branch that is timed: 0.1 with tool 0 shows the tapping hand, 1.75 s a
// cycle, but with tool 10 the ring, which replays every 1.2 s.
TEST_F(DemoFixture, PeriodsOfTheCycles) {
  struct Case {
    int step, substep;
    int tool;
    bool eraser, phone;
    double period;
  } cases[] = {
      {0, 0, 10, false, false, 3.85}, {0, 1, 0, false, false, 1.75},  {0, 2, 0, false, false, 2.85},
      {0, 3, 0, true, false, 4.15},   {0, 5, 0, false, false, 4.3},   {0, 6, 0, false, false, 3.25},
      {0, 4, 0, false, false, 1.2},   {0, 1, 10, false, false, 1.2},  {1, 0, 1, false, false, 2.15},
      {1, 3, 0, false, false, 2.55},  {3, 0, 0, false, true, 2.65},   {2, 0, 10, false, false, 3.85},
      {3, 2, 0, false, false, 2.15},  {3, 3, 22, false, false, 2.15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step << "." << c.substep);
    SetUp();
    world.tool = c.tool;
    world.eraseron = c.eraser;
    if (c.phone) phone();
    start(c.step, c.substep);
    // Each segment's completion comes at the first frame after its end: at
    // most one 1 ms frame late per segment.
    EXPECT_NEAR(period(), c.period, 0.012);
    EXPECT_NEAR(period(), c.period, 0.012) << "and again";
  }
}

TEST_F(DemoFixture, RingsOnTabletPhoneAndIPhoneX) {
  struct Case {
    int step, substep;
    int device;  // 0 tablet, 1 phone, 2 iPhone X
    Point ring;
  } cases[] = {
      {0, 1, 0, {1000, 284}}, {0, 1, 1, {568 - 20 - 18, 142}},
      {0, 3, 0, {1000, 184}}, {0, 3, 1, {530, 68}},
      {0, 4, 0, {804, 25}},   {0, 4, 1, {463, 19}},
      {0, 4, 2, {527, 19}},   {1, 0, 0, {1000, 334}},
      {1, 0, 1, {530, 179}},  {1, 1, 0, {1000, 384}},
      {1, 1, 1, {530, 216}},  {1, 2, 0, {1000, 434}},
      {1, 2, 1, {530, 253}},  {1, 4, 0, {1000, 284}},
      {1, 4, 1, {530, 142}},  {1, 5, 0, {647, 25}},
      {1, 5, 1, {347, 19}},   {1, 5, 2, {407, 19}},
      {1, 6, 0, {697, 25}},   {1, 6, 1, {384, 19}},
      {1, 6, 2, {448, 19}},   {2, 0, 0, {1000, 234}},
      {2, 0, 1, {530, 105}},  {2, 1, 0, {1000, 284}},
      {2, 1, 1, {530, 142}},  {2, 2, 0, {1000, 384}},
      {2, 2, 1, {530, 216}},  {2, 6, 0, {400, 743}},
      {2, 6, 1, {207, 301}},  {2, 7, 0, {630, 743}},
      {2, 7, 1, {351, 301}},  {2, 8, 0, {710, 743}},
      {2, 8, 1, {409, 301}},  {3, 0, 0, {1000, 484}},
      {3, 3, 0, {1000, 534}}, {3, 3, 1, {530, 142}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.step << "." << c.substep << " device " << c.device);
    SetUp();
    if (c.device > 0) phone();
    world.iphonex = c.device == 2;
    world.shapesmore = true;                               // past the phone's palette swipe
    world.tool = c.step == 0 && c.substep == 1 ? 10 : -1;  // no awaited tool chosen
    start(c.step, c.substep);
    EXPECT_DOUBLE_EQ(overlay.ring->alpha(), 0.8);
    expectPoint(ringcenter(), c.ring, "ring");
    EXPECT_DOUBLE_EQ(overlay.hand->alpha(), 0);
  }
}

// Each row's tool and eraser are those with which its hand shows at once. One table serves both
// devices, as the phone's points are the tablet's times the ratio: {350, 350} becomes {175, 175}
// at 0.5.
TEST_F(DemoFixture, HandsOnTabletAndPhone) {
  struct Case {
    int step, substep;
    int tool;
    bool eraser;
    Point tablet;  // stage units: the phone's are these times the stage ratio
    std::vector<Point> moves;
  } cases[] = {
      {0, 0, 10, false, {312, 550}, {{712, 550}}},
      {0, 1, 0, false, {350, 350}, {}},
      {0, 2, 0, false, {350, 350}, {{600, 350}}},
      {0, 3, 0, true, {350, 350}, {{700, 400}, {350, 450}, {700, 500}, {350, 550}}},
      {0, 5, 0, false, {412, 384}, {{612, 384}}},
      {0, 6, 0, false, {412, 384}, {}},
      {0, 7, 0, false, {412, 384}, {}},
      {1, 0, 1, false, {350, 350}, {}},
      {1, 1, 2, false, {550, 350}, {}},
      {1, 2, 3, false, {750, 350}, {}},
      {1, 4, 0, false, {350, 350}, {}},
      {2, 0, 10, false, {312, 300}, {{712, 300}}},
      {2, 1, 0, false, {400, 500}, {}},
      {2, 2, 2, false, {600, 500}, {}},
      {2, 3, 0, false, {712, 384}, {{312, 384}}},
      {2, 4, 0, false, {312, 384}, {{712, 384}}},
      {3, 0, 20, false, {300, 400}, {}},
      {3, 2, 0, false, {300, 400}, {}},
      {3, 3, 22, false, {850, 500}, {}},
  };
  for (const Case& c : cases) {
    for (bool onphone : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.step << "." << c.substep << (onphone ? " phone" : " tablet"));
      SetUp();
      if (onphone) phone();
      world.shapesmore = true;
      world.tool = c.tool;
      world.eraseron = c.eraser;
      start(c.step, c.substep);
      const double k = overlay.ratio;
      expectPoint(handcenter(), {c.tablet.x * k, c.tablet.y * k}, "start");
      const DemoRow* row = demorow(c.step, c.substep);
      ASSERT_NE(row, nullptr);
      if (row->kind == DemoRow::ToolChoice || row->ringofffirst) {
        EXPECT_DOUBLE_EQ(overlay.ring->alpha(), 0) << "no ring with the hand";
      }
      // Through appear, press and settle, then each move.
      advance(1.3 + 0.4, 0.001);
      if (!c.moves.empty()) {
        // Far into the drag: the hand's model centre is the move's target.
        advance(0.1, 0.001);
        expectPoint(handcenter(), {c.moves.front().x * k, c.moves.front().y * k}, "first move");
      }
    }
  }
}

// The swipe runs leftwards along the middle of the kit-set strip, between its arrows.
TEST_F(DemoFixture, TheKitSetSwipeCrossesTheKitSetStrip) {
  for (bool onphone : {false, true}) {
    SetUp();
    // The strip is already in screen points and must not be scaled by the ratio: the phone's swipe
    // runs from x 182 + 0.8 * 136 = 290.8 to 182 + 0.2 * 136 = 209.2.
    if (onphone) phone(0.55);
    if (onphone) world.strip = {182, 0, 136, 37};
    start(1, 3);
    const tarvo::Rect& r = world.strip;
    expectPoint(handcenter(), {r.minX() + 0.8 * r.size.width, r.midY()}, "swipe start");
    advance(1.3 + 0.4 + 0.05, 0.001);
    expectPoint(handcenter(), {r.minX() + 0.2 * r.size.width, r.midY()}, "swipe end");
  }
}

// Each replay puts the hand 180 further right, 350 to 530 to 710, and the fourth tap is back at
// 350. touchcount has to be cleared before start(), because the run places the hand at once.
TEST_F(DemoFixture, TapsGoRoundThreePointsAndRestartAtEachUpdate) {
  world.tool = 0;
  for (int step : {0, 1}) {
    const int substep = step == 0 ? 1 : 4;
    SCOPED_TRACE(step);
    demos->touchcount = 0;
    start(step, substep);
    std::vector<double> xs{handcenter().x};
    for (int i = 0; i < 4; ++i) {
      ASSERT_GT(period(), 0);
      xs.push_back(handcenter().x);
    }
    EXPECT_EQ(xs, (std::vector<double>{350, 530, 710, 350, 530}));
    // An update of the overlay within the substep starts the taps again.
    demos->touchcount = 0;
    start(step, substep);
    EXPECT_DOUBLE_EQ(handcenter().x, 350);
    ASSERT_GT(period(), 0);
    EXPECT_DOUBLE_EQ(handcenter().x, 530);
  }
}

TEST_F(DemoFixture, AToolChoiceRingEndsOnceTheToolIsChosen) {
  world.tool = 1;  // not the circle
  start(1, 4);
  EXPECT_DOUBLE_EQ(overlay.ring->alpha(), 0.8);
  EXPECT_NEAR(period(), 1.2, 0.005);
  world.tool = 0;
  EXPECT_LT(period(), 0) << "no replay once the circle is the placing tool";
  EXPECT_EQ(tarvo::Animator::shared().runningAnimationCount(), 0u);
  // The manager's update after the first touch: the hand shows at once.
  world.touched = true;
  // A wrong tool again, so that touched alone accounts for the hand showing instead of the ring.
  world.tool = 1;
  start(1, 4);
  EXPECT_DOUBLE_EQ(overlay.ring->alpha(), 0);
  expectPoint(handcenter(), {350, 350}, "tap");
}

TEST_F(DemoFixture, TheHandNeverShowsAboveHalf) {
  for (const DemoRow& row : demorows()) {
    SCOPED_TRACE(testing::Message() << row.step << "." << row.substep);
    SetUp();
    // Rows that await a placing tool get it, so that the hand plays and not just the ring.
    world.tool = row.tool.kind == ToolRule::PlacingIs ? row.tool.code : 0;
    world.eraseron = true;
    // The touch selects the two-finger branch of 3.2.
    world.touched = row.step == 3 && row.substep == 2;
    start(row.step, row.substep);
    // 5 s outlast the longest cycle in the period table, 4.3 s for 0.5.
    for (int f = 0; f < 60 * 5; ++f) {
      tarvo::Animator::shared().advance(1.0 / 60);
      ASSERT_LE(overlay.hand->layer().presentation().opacity, 0.5 + 1e-12) << "frame " << f;
    }
  }
}

// The three stop times catch chains in different segments. A stopped chain may finish the segment
// it is in, so it gets 4.3 s, the longest cycle in the period table, before the checks.
TEST_F(DemoFixture, AfterStopNoChainIsLeftWithinOnePeriod) {
  for (const DemoRow& row : demorows()) {
    for (double stopat : {0.05, 1.0, 2.0}) {
      SCOPED_TRACE(testing::Message() << row.step << "." << row.substep << " stopped at " << stopat);
      SetUp();
      world.tool = 0;
      world.eraseron = true;
      start(row.step, row.substep);
      advance(stopat);
      // Nothing is called on demos: the chain has to find out through doreturn(), which is now
      // true for the row being played.
      overlay.step = overlay.substep = -1;
      const int runs = demos->runs();
      advance(4.3);
      EXPECT_EQ(demos->runs(), runs);
      EXPECT_EQ(tarvo::Animator::shared().runningAnimationCount(), 0u);
    }
  }
}

// Both runs are of the same substep, so doreturn() cannot tell the old chain from the new. One
// chain gives two starts and replays 2.85, 5.7 and 8.55 s after the second, 5 in all. A surviving
// first chain would add replays at 1.85, 4.7 and 7.55 s and make it 8.
TEST_F(DemoFixture, ARunEndsTheChainOfTheRunBefore) {
  world.tool = 0;
  start(0, 2);
  advance(1.0);
  start(0, 2);
  advance(2.85 * 3 + 0.1, 0.001);
  EXPECT_EQ(demos->runs(), 2 + 3) << "one chain replays, not two";
}

// The four images start as the reverse of what 1.0 has to leave, so the checks pass only if the
// run sets each of them.
TEST_F(DemoFixture, Step2FirstUndoesThePinchPoses) {
  for (H h : {H::PinchIn, H::PinchOut}) overlay.handimage(h).setAlpha(1);
  overlay.handimage(H::One).setAlpha(0);
  overlay.handimage(H::OneTouch).setAlpha(0);
  world.tool = 5;
  start(1, 0);
  EXPECT_DOUBLE_EQ(overlay.alpha(H::PinchIn), 0);
  EXPECT_DOUBLE_EQ(overlay.alpha(H::PinchOut), 0);
  EXPECT_DOUBLE_EQ(overlay.alpha(H::One), 1);
  EXPECT_DOUBLE_EQ(overlay.alpha(H::OneTouch), 1);
}

// While an object of the awaited shape is dragged the hand taps at {512, 300}. The next replay
// asks dragging() again and puts the hand at the substep's own point.
TEST_F(DemoFixture, Step3TapsOverADraggedObject) {
  struct Case {
    int substep, tool;
    Point free;
  } cases[] = {{1, 0, {400, 500}}, {2, 2, {600, 500}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.substep);
    SetUp();
    world.tool = c.tool;
    world.draggedshape = c.tool;
    start(2, c.substep);
    expectPoint(handcenter(), {512, 300}, "while dragged");
    world.draggedshape = -1;
    ASSERT_GT(period(), 0);
    expectPoint(handcenter(), c.free, "after");
  }
}

// 2.5 has nothing to replay: it swaps the three-finger images for the one-finger ones and leaves
// the hand view transparent.
TEST_F(DemoFixture, Step3Substep6LeavesTheOneFingerHand) {
  for (H h : {H::Three, H::ThreeTouch}) overlay.handimage(h).setAlpha(1);
  for (H h : {H::One, H::OneTouch}) overlay.handimage(h).setAlpha(0);
  start(2, 5);
  EXPECT_DOUBLE_EQ(overlay.alpha(H::One), 1);
  EXPECT_DOUBLE_EQ(overlay.alpha(H::OneTouch), 1);
  EXPECT_DOUBLE_EQ(overlay.alpha(H::Three), 0);
  EXPECT_DOUBLE_EQ(overlay.alpha(H::ThreeTouch), 0);
  EXPECT_DOUBLE_EQ(overlay.hand->alpha(), 0);
  EXPECT_LT(period(2), 0) << "no replay";
}

// The ring's x is the first step's plus the pitch times the index of the first empty step: 229 +
// 34 * 5 = 399 on the tablet, 94 + 23 * 2 = 140 on the phone. With all 16 steps set it returns to
// the first; with no track it shows but does not move.
TEST_F(DemoFixture, TheGridRingStandsOverTheFirstEmptyStep) {
  struct Case {
    bool onphone;
    int track;
    std::set<int> steps;
    Point ring;
  } cases[] = {
      {false, 2, {}, {229, 743}},
      {false, 2, {0, 1, 2, 3, 4}, {399, 743}},
      {false, 2, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, {229, 743}},
      {true, 2, {}, {94, 301}},
      {true, 2, {0, 1}, {140, 301}},
      {false, -1, {}, {11, 22}},  // no source selected: where it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.onphone << " " << c.steps.size());
    SetUp();
    if (c.onphone) phone();
    overlay.ring->setCenter({11, 22});
    world.track = c.track;
    world.steps = c.steps;
    start(3, 1);
    expectPoint(ringcenter(), c.ring, "ring");
    EXPECT_DOUBLE_EQ(overlay.ring->alpha(), 0.8);
  }
  // An edit of the grid moves it at once.
  SetUp();
  world.track = 0;
  start(3, 1);
  world.steps = {0};
  // Moves the ring without a new run: step 0 is now set, so x goes from 229 to 229 + 34 = 263.
  demos->updatepos();
  expectPoint(ringcenter(), {263, 743}, "after an edit");
}

// The grid ring fits one step: its stroke shows the step's mark inside, and
// grown to its largest its outer hairline (0.485 of the picture) ends short
// of the next step's mark (0.4 of the pitch wide) on the tablet and the phone.
TEST_F(DemoFixture, TheGridRingLeavesTheNeighbouringStepsInView) {
  for (const bool onphone : {false, true}) {
    SCOPED_TRACE(onphone ? "phone" : "tablet");
    SetUp();
    if (onphone) phone();
    const double pitch = onphone ? 23 : 34, width = overlay.ring->bounds().size.width;
    world.track = 2;
    start(3, 1);
    double smallest = 1e9, largest = 0;
    // Each round plays two frames of 1/60 s, so the 150 rounds sample 5 s of the ring's changing
    // scale.
    for (int i = 0; i < 150; ++i) {
      advance(0.02);
      const double k = overlay.ring->layer().presentation().transform.a;
      smallest = std::min(smallest, k), largest = std::max(largest, k);
    }
    // Half a mark is 0.2 of the pitch, so the next mark begins 0.8 of the pitch away: 27.2 on the
    // tablet, 18.4 on the phone. For a ring 60 wide this caps the scale at about 0.93 and 0.63.
    EXPECT_LT(0.485 * width * largest, pitch - 0.2 * pitch) << "over the next step's mark";
    // The root of 2 reaches to the corner of a square mark, 9.6 from its centre on the tablet. The
    // ring's inside radius is 0.365 * 60 = 21.9, so the scale must stay above about 0.44 there and
    // 0.30 on the phone.
    EXPECT_GT((0.4 - 0.035) * width * smallest, 0.2 * pitch * std::sqrt(2.0)) << "over its own step's mark";
  }
}

// The swipe comes only on a phone whose palette does not show more shapes yet; otherwise the ring
// shows at once. Tool -1 leaves the awaited tool unchosen, so that a ring is due.
TEST_F(DemoFixture, ThePhonePaletteSwipe) {
  struct Case {
    bool onphone, shapesmore;
    int substep;
    bool swipe;
  } cases[] = {
      {false, false, 0, false}, {false, false, 3, false}, {true, false, 0, true},
      {true, false, 3, true},   {true, true, 0, false},   {true, true, 3, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.onphone << c.shapesmore << c.substep);
    SetUp();
    if (c.onphone) phone();
    world.shapesmore = c.shapesmore;
    world.tool = -1;
    start(3, c.substep);
    if (c.swipe) {
      expectPoint(handcenter(), {568 - 20 - 10, 290}, "swipe start");
      EXPECT_DOUBLE_EQ(overlay.ring->alpha(), 0);
    } else {
      EXPECT_DOUBLE_EQ(overlay.ring->alpha(), 0.8) << "the ring at once";
    }
  }
  // On the phone the swipe gives way to the ring once the palette shows its second page.
  SetUp();
  phone();
  world.tool = -1;
  start(3, 0);
  world.shapesmore = true;
  ASSERT_GT(period(), 0);
  expectPoint(ringcenter(), {568 - 20 - 18, 105}, "ring");
}

TEST_F(DemoFixture, Step4TwoFingersOnlyAfterATouch) {
  for (H h : {H::Two, H::TwoTouch}) overlay.handimage(h).setAlpha(0);
  start(3, 2);
  expectPoint(handcenter(), {300, 400}, "one finger");
  EXPECT_DOUBLE_EQ(overlay.alpha(H::Two), 0);
  // 1.2 s lies within the 2.15 s cycle, so the touch comes in mid-chain, and the 3 s given to
  // period() would be enough to see a replay.
  advance(1.2);
  world.touched = true;
  EXPECT_LT(period(3), 0) << "the one-finger chain ends at its next segment";
  start(3, 2);
  expectPoint(handcenter(), {700, 200}, "two fingers");
  EXPECT_DOUBLE_EQ(overlay.alpha(H::Two), 1);
  EXPECT_DOUBLE_EQ(overlay.alpha(H::TwoTouch), 0) << "the touch mark waits for the press";
  EXPECT_DOUBLE_EQ(overlay.alpha(H::One), 0);
  // A single short frame: the exact match means that the lift still holds in full after 0.01 s.
  tarvo::Animator::shared().advance(0.01);
  EXPECT_EQ(overlay.handimage(H::Two).layer().presentation().transform,
            tarvo::AffineTransform::translation(0, 30))
      << "lifted by 30 at the start";
  // Then substep 3 shows one finger in both its branches.
  for (bool onphone : {false, true}) {
    SCOPED_TRACE(onphone);
    // Set wrong again on each pass, as the pass before has already put the images right and the
    // fixture is not rebuilt here.
    overlay.handimage(H::Two).setAlpha(1);
    overlay.handimage(H::One).setAlpha(0);
    if (onphone) phone();
    world.touched = false;
    world.tool = 22;
    start(3, 3);
    EXPECT_DOUBLE_EQ(overlay.alpha(H::One), 1);
    EXPECT_DOUBLE_EQ(overlay.alpha(H::Two), 0);
  }
}
