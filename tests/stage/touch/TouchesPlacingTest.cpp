// One-finger gestures driven by synthetic touch scripts on a hand-driven
// clock: placing by tap and by hold (with magnetism), throwing, erasing, the
// popup that swallows touches, and the one-of-a-kind objects.
#include <cmath>

#include "audioengine/EngineNotifications.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/StageNotifications.h"
#include "stage/TouchFixture.h"

namespace stagetest {
namespace {

struct PlaceCase {
  const char* name;
  double hold;  // seconds between down and up
  bool magnetism, fullscreen;
  cpVect down, lift;
  cpVect expected;  // where the ball ends
};

TEST_F(TouchTest, TapAndHoldPlaceTheToolAtTheRightPoint) {
  const PlaceCase cases[] = {
      // A tap shorter than the tap window places at the lift point, snapped.
      {"tap snapped", 0.10, true, false, cpv(280, 290), cpv(290, 300), cpv(204.8, 384)},
      {"tap plain", 0.10, false, false, cpv(280, 290), cpv(290, 300), cpv(290, 300)},
      {"tap full screen", 0.10, true, true, cpv(280, 290), cpv(290, 300), cpv(290, 300)},
      // A hold places under the finger at 0.15 s and the release snaps it.
      {"hold snapped", 0.30, true, false, cpv(290, 300), cpv(290, 300), cpv(204.8, 384)},
      {"hold plain", 0.30, false, false, cpv(290, 300), cpv(290, 300), cpv(290, 300)},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.name);
    stage->removeallobjects();
    stage->magnetism = c.magnetism;
    tshell.fullscreen = c.fullscreen;
    const int steps = book.steps;
    down(1, c.down.x, c.down.y);
    EXPECT_EQ(touches->mode, MTouches::kPendingTap);
    advance(c.hold);
    up(1, c.lift.x, c.lift.y);
    ASSERT_EQ(stage->objects().size(), 1u);
    const cpVect p = viewpos(*stage->objects()[0]);
    EXPECT_NEAR(p.x, c.expected.x, 1e-3);
    EXPECT_NEAR(p.y, c.expected.y, 1e-3);
    EXPECT_EQ(touches->mode, MTouches::kIdle);
    EXPECT_FALSE(stage->objects()[0]->dragging);
    EXPECT_EQ(book.steps, steps + 1);
    EXPECT_FALSE(touches->tapScheduled());
  }
}

TEST_F(TouchTest, HoldPlacesUnsnappedAtTheTapWindowAndKeepsHolding) {
  stage->magnetism = true;
  stage->physic_shape_type = 2;
  down(1, 290, 300);
  advance(0.14);
  EXPECT_TRUE(stage->objects().empty());
  advance(0.02);
  ASSERT_EQ(stage->objects().size(), 1u);
  auto o = stage->objects()[0];
  EXPECT_EQ(o->shape_type, 2);
  EXPECT_EQ(touches->mode, MTouches::kHolding);
  EXPECT_EQ(touches->tap_object, o);
  EXPECT_TRUE(o->dragging);
  EXPECT_NEAR(viewpos(*o).x, 290, 1e-9);
  EXPECT_EQ(book.codes(), std::vector<int>{1});
  move(1, 320, 300);
  EXPECT_NEAR(viewpos(*o).x, 320, 1e-9);
  up(1);
  EXPECT_NEAR(viewpos(*o).x, 409.6, 1e-3);
  EXPECT_EQ(tut.touchactions, (std::vector<int>{3, 1}));
}

TEST_F(TouchTest, LineToolAndEraserTapsPlaceNothing) {
  for (bool eraser : {false, true}) {
    stage->eraser = eraser;
    stage->physic_shape_type = eraser ? 0 : 10;
    down(1, 400, 400);
    EXPECT_FALSE(touches->tapScheduled());
    advance(0.3);
    up(1);
    EXPECT_TRUE(stage->objects().empty());
    EXPECT_EQ(touches->mode, MTouches::kIdle);
  }
}

struct ThrowCase {
  const char* name;
  float zoom;
  double interval;  // seconds between the touch-down and the move
  double still;     // seconds between the last move and the lift
  bool paused;
  cpVect impulse;
};

// A throw is the move of one 60 Hz touch event at the finger's recent speed.
TEST_F(TouchTest, ReleaseThrowsAtTheRecentSpeedUnlessStillOrPaused) {
  const ThrowCase cases[] = {
      {"fresh move", 1.0f, 1.0 / 60, 0.02, false, cpv(50, 25)},
      {"zoomed out", 0.5f, 1.0 / 60, 0.02, false, cpv(100, 50)},
      {"the same move in three times as long", 1.0f, 3.0 / 60, 0.02, false, cpv(50.0 / 3, 25.0 / 3)},
      {"held still", 1.0f, 1.0 / 60, 0.12, false, cpv(0, 0)},
      {"paused", 1.0f, 1.0 / 60, 0.02, true, cpv(0, 0)},
  };
  for (const ThrowCase& c : cases) {
    SCOPED_TRACE(c.name);
    stage->removeallobjects();
    book.events.clear();
    stage->zoom_ratio = c.zoom;
    stage->paused = c.paused;
    // A ball under the window point (500, 400).
    const cpVect w = stage->stageViewToWorld(cpv(500, 400));
    auto b = ball(*stage, 0, 0, w.x, w.y);
    down(1, 500, 400);
    ASSERT_EQ(touches->tap_object, b);
    advance(c.interval);
    move(1, 510, 395);  // screen delta (10, 5) with y upward
    advance(c.still);
    up(1);
    ASSERT_FALSE(book.events.empty());
    const auto& [code, dict] = book.events.back();
    EXPECT_EQ(code, 4);
    EXPECT_NEAR(dict["impulse.x"].asReal(), c.impulse.x, 1e-3);
    EXPECT_NEAR(dict["impulse.y"].asReal(), c.impulse.y, 1e-3);
    // The body took it: velocity = impulse / mass.
    EXPECT_NEAR(cpBodyGetVelocity(b->body).x, c.impulse.x / 0.1, 1e-2);
    EXPECT_FALSE(b->dragging);
  }
}

// Only the finger's last tenth of a second before the lift counts: a throw
// that speeds up or slows down leaves at the speed it ended with.
TEST_F(TouchTest, AThrowTakesTheSpeedOfItsLastTenthOfASecond) {
  struct Case {
    const char* name;
    double early, late;  // screen points per 1/60 s along x, for 0.3 s, then for 0.2 s
  } cases[] = {{"speeding up", 1, 10}, {"slowing down", 10, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    stage->removeallobjects();
    book.events.clear();
    stage->zoom_ratio = 1.0f;
    stage->paused = false;
    const cpVect w = stage->stageViewToWorld(cpv(300, 400));
    auto b = ball(*stage, 0, 0, w.x, w.y);
    down(1, 300, 400);
    ASSERT_EQ(touches->tap_object, b);
    double x = 300;
    for (int i = 0; i < 30; ++i) {
      advance(1.0 / 60);
      x += i < 18 ? c.early : c.late;
      move(1, x, 400);
    }
    advance(0.02);
    up(1);
    ASSERT_FALSE(book.events.empty());
    const auto& [code, dict] = book.events.back();
    EXPECT_EQ(code, 4);
    // As in the table above: a move of (10, 5) per 1/60 s throws with (50, 25).
    EXPECT_NEAR(dict["impulse.x"].asReal(), 5 * c.late, 1e-3);
    EXPECT_NEAR(dict["impulse.y"].asReal(), 0, 1e-3);
  }
}

struct EraseCase {
  const char* name;
  bool ballThere, ropeThere;
  size_t ballsLeft, ropesLeft;
  std::vector<int> reports;
};

TEST_F(TouchTest, EraserRemovesAnObjectElseARopeInOneUndoStep) {
  const EraseCase cases[] = {
      {"ball over rope", true, true, 2, 1, {4}},
      // A stroke that took no object away is still an erase: told at its end.
      {"rope only", false, true, 2, 0, {4}},
      {"ball only", true, false, 0, 0, {4}},
      {"nothing", false, false, 0, 0, {4}},
  };
  for (const EraseCase& c : cases) {
    SCOPED_TRACE(c.name);
    stage->removeallobjects();
    tut.touchactions.clear();
    stage->eraser = true;
    if (c.ropeThere) {
      auto a = ball(*stage, 0, 1, 200, 500);
      auto b = ball(*stage, 0, 0, 800, 500);
      stage->jointsadd(MJoint::make(stage.get(), 0, a->body, b->body, cpvzero, cpvzero));
    }
    if (c.ballThere) ball(*stage, 1, 1, 500, 500);
    const int steps = book.steps;
    down(1, 500, 500);
    up(1);
    EXPECT_EQ(count(0), c.ballsLeft);
    EXPECT_EQ(stage->joints().size(), c.ropesLeft);
    EXPECT_EQ(count(1), 0u);
    EXPECT_EQ(tut.touchactions, c.reports);
    EXPECT_EQ(book.steps, steps + 1);
  }
}

TEST_F(TouchTest, EraserTakesOffARopeWaitingOutsideTheSpace) {
  parkedRope(*stage, 500);
  stage->eraser = true;
  const int steps = book.steps;
  down(1, 500, 500);
  up(1);
  EXPECT_TRUE(stage->joints().empty());
  EXPECT_EQ(stage->objects().size(), 2u);
  EXPECT_EQ(book.steps, steps + 1);
}

TEST_F(TouchTest, EraserDragClearsEverythingItPassesInOneStep) {
  stage->eraser = true;
  for (double x : {200.0, 400.0, 600.0}) ball(*stage, 0, 1, x, 400);
  down(1, 100, 400);
  for (double x = 100; x <= 700; x += 20) move(1, x, 400);
  up(1);
  EXPECT_TRUE(stage->objects().empty());
  EXPECT_EQ(book.steps, 1);
  EXPECT_EQ(tut.touchactions, (std::vector<int>{4, 4, 4}));
}

TEST_F(TouchTest, AnEraserStrokeOverEmptyStageIsToldOnceAtItsEnd) {
  stage->eraser = true;
  down(1, 100, 400);
  for (double x = 100; x <= 700; x += 20) move(1, x, 400);
  EXPECT_TRUE(tut.touchactions.empty()) << "not before the lift";
  up(1);
  EXPECT_EQ(tut.touchactions, std::vector<int>{4});
  // A placing tool's tap on empty stage is no erase.
  tut.touchactions.clear();
  stage->eraser = false;
  stage->physic_shape_type = 10;
  down(1, 400, 400);
  up(1);
  EXPECT_TRUE(tut.touchactions.empty());
}

TEST_F(TouchTest, OpenPopupSwallowsTouchesAndTheCountReturnsToZero) {
  struct Case {
    int popup;
    int countWhileDown;
  };
  for (Case c : {Case{3, 0}, Case{0, 1}}) {
    SCOPED_TRACE(c.popup);
    stage->removeallobjects();
    tshell.popup = c.popup;
    down(1, 300, 300);
    EXPECT_EQ(touches->touchcount, c.countWhileDown);
    advance(0.05);
    up(1);
    EXPECT_EQ(touches->touchcount, 0);
    EXPECT_EQ(stage->objects().size(), c.popup ? 0u : 1u);
  }
}

TEST_F(TouchTest, GrabPostsShowAndSelectsASourceTrack) {
  std::vector<std::string> posted;
  auto& nc = tarvo::NotificationCenter::defaultCenter();
  auto t1 = nc.addObserver(StageNotifications::kStagetoolsShapeShow,
                           [&](const tarvo::Notification&) { posted.push_back("show"); });
  auto t2 = nc.addObserver(EngineNotifications::kUpdateCurrentPattern,
                           [&](const tarvo::Notification&) { posted.push_back("pattern"); });
  auto src = thing(*stage, 20, 1, 300, 300);
  auto car = thing(*stage, 25, 0, 700, 300);
  down(1, 300, 300);
  EXPECT_EQ(touches->tap_object, src);
  up(1);
  down(1, 700, 300);
  EXPECT_EQ(touches->tap_object, car);
  up(1);
  EXPECT_EQ(posted, (std::vector<std::string>{"show", "pattern"}));
  EXPECT_EQ(tut.touchactions, (std::vector<int>{2, 3, 1, 2, 3, 1}));
}

TEST_F(TouchTest, ScaleToolMovesTheExistingScaleObject) {
  auto scale = thing(*stage, 28, 0, 200, 200);
  stage->physic_shape_type = 28;
  down(1, 600, 500);
  up(1);
  EXPECT_EQ(count(28), 1u);
  EXPECT_NEAR(viewpos(*scale).x, 600, 1e-9);
  EXPECT_NEAR(viewpos(*scale).y, 500, 1e-9);
  EXPECT_EQ(book.steps, 1);  // the pending tap's step; the move itself adds none
}

TEST_F(TouchTest, DeferredTapAfterResetPlacesAtTheLastPoint) {
  down(1, 250, 250);
  touches->resettouches();
  advance(0.2);
  ASSERT_EQ(stage->objects().size(), 1u);
  EXPECT_NEAR(viewpos(*stage->objects()[0]).x, 250, 1e-9);
  EXPECT_EQ(touches->mode, MTouches::kIdle);
}

TEST_F(TouchTest, ObjectTakenAwayUnderTheFingerStaysOutOfTheSpace) {
  auto b = ball(*stage, 0, 0, 400, 400);
  down(1, 400, 400);
  ASSERT_EQ(touches->tap_object, b);
  stage->removeobject(b);
  move(1, 450, 400);
  up(1);
  EXPECT_FALSE(cpSpaceContainsBody(stage->space(), b->body));
  EXPECT_FALSE(cpSpaceContainsShape(stage->space(), b->shape));
  EXPECT_EQ(touches->mode, MTouches::kIdle);
}

TEST_F(TouchTest, GettouchposFollowsTheFirstFinger) {
  EXPECT_EQ(touches->gettouchpos(), tarvo::Point(0, 0));
  stage->physic_shape_type = 10;
  down(1, 120, 130);
  EXPECT_EQ(touches->gettouchpos(), tarvo::Point(120, 130));
  up(1);
  EXPECT_EQ(touches->gettouchpos(), tarvo::Point(0, 0));
}

}  // namespace
}  // namespace stagetest
