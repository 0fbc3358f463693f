// Pinch zoom and pan, the slide back into reach, and the speed swipe, driven
// by synthetic touch scripts on a hand-driven clock.
#include <cmath>

#include "stage/TouchFixture.h"

namespace stagetest {
namespace {

class ZoomTest : public TouchTest {
 protected:
  // Two fingers on empty stage: a pending tap turned into a pinch.
  void pinch(double x1, double x2, double y = 384) {
    down(1, x1, y);
    down(2, x2, y);
  }
};

TEST_F(ZoomTest, PinchZoomsWithSmoothing) {
  stage->zoom_ratio = 0.25f;
  pinch(400, 600);
  ASSERT_EQ(touches->mode, MTouches::kZoom);
  EXPECT_FALSE(touches->tapScheduled());
  // Spreading by 100 at zoom 0.25: target 0.25 + 100 x (1 - 0.2228) / 1000,
  // a quarter of the way there from 0.25.
  move(1, 300, 384);
  EXPECT_NEAR(stage->zoom_ratio, 0.269430, 1e-5);
  move(1, 290, 384);
  EXPECT_NEAR(stage->zoom_ratio, 0.285392, 1e-5);
  // Closing slows down near the floor: at zoom 0.035 nothing changes.
  up(1);
  up(2);
  stage->zoom_ratio = 0.035f;
  pinch(300, 700);
  move(1, 450, 384);
  EXPECT_NEAR(stage->zoom_ratio, 0.035f, 1e-7);
}

struct PanCase {
  const char* name;
  bool camera;
  double panned;  // where the world point under the fingers ends up
};

TEST_F(ZoomTest, PinchPansWithSmoothingUnlessACarIsTheCamera) {
  for (PanCase c : {PanCase{"free", false, 463.75}, PanCase{"car camera", true, 450}}) {
    SCOPED_TRACE(c.name);
    stage->zoom_ratio = 0.25f;
    stage->physic_view_center = cpv(512, 384);
    stage->setcameroobject(c.camera ? ball(*stage, 0, 1, 5000, 5000) : nullptr);
    pinch(300, 600);
    const cpVect anchor = stage->stageViewToWorld(cpv(450, 384));
    move(1, 300, 384);  // first move: the scaling now centres on the fingers
    EXPECT_NEAR(stage->worldToStageView(anchor).x, 450, 1e-6);
    move(2, 640, 384);
    // Both 40 to the right: each finger's move takes the smoothed pan a quarter of the way
    // (the second finger alone moves it too, as a desktop's pinned first finger needs).
    move(1, 340, 384);
    EXPECT_NEAR(stage->worldToStageView(anchor).x, c.panned, 1e-6);
    up(1);
    up(2);
  }
}

struct UndoCase {
  const char* name;
  bool onObject;
};

TEST_F(ZoomTest, PinchLeavesNoUndoStep) {
  for (UndoCase c : {UndoCase{"from empty stage", false}, UndoCase{"from a grabbed object", true}}) {
    SCOPED_TRACE(c.name);
    stage->zoom_ratio = 0.25f;
    if (c.onObject) ball(*stage, 0, 0, 400, 384);
    down(1, 400, 384);
    advance(0.05);
    down(2, 600, 384);
    ASSERT_EQ(touches->mode, MTouches::kZoom);
    EXPECT_EQ(touches->tap_object, nullptr);
    move(1, 300, 384);
    up(1);
    up(2);
    EXPECT_EQ(book.steps, 0);
    EXPECT_FALSE(book.pending);
  }
}

struct LimitCase {
  double startX;
  double endX;
};

TEST_F(ZoomTest, PinchEndSlidesTheStageBackIntoReach) {
  // At zoom 0.035 on a 1024-wide screen the centre must lie within 324..700.
  for (LimitCase c : {LimitCase{900, 700}, LimitCase{100, 324}, LimitCase{500, 500}}) {
    SCOPED_TRACE(c.startX);
    stage->zoom_ratio = 0.035f;
    stage->physic_view_center = cpv(c.startX, 384);
    pinch(400, 600);
    up(1);
    EXPECT_EQ(touches->slide().running(), c.startX != c.endX);
    EXPECT_NEAR(stage->physic_view_center.x, c.startX, 1e-9);
    advance(0.1);
    if (c.startX != c.endX) {
      const double mid = stage->physic_view_center.x;
      EXPECT_GT(std::fabs(mid - c.startX), 0);
      EXPECT_GT(std::fabs(mid - c.endX), 0);
    }
    advance(0.2);
    EXPECT_NEAR(stage->physic_view_center.x, c.endX, 1e-3);
    EXPECT_NEAR(stage->physic_view_center.y, 384, 1e-9);
    EXPECT_FALSE(touches->slide().running());
    up(2);
  }
}

TEST_F(ZoomTest, PinchReportsTheZoomDirection) {
  struct Case {
    double x1to;
    std::vector<int> reports;
  };
  for (Case c : {Case{400, {5}}, Case{450, {6, 5}}, Case{300, {7, 5}}}) {
    SCOPED_TRACE(c.x1to);
    tut.touchactions.clear();
    stage->zoom_ratio = 0.25f;
    pinch(400, 600);
    move(1, c.x1to, 384);
    up(1);
    up(2);
    EXPECT_EQ(tut.touchactions, c.reports);
  }
}

TEST_F(ZoomTest, PinchGateAndResume) {
  tut.gates[7] = false;
  pinch(400, 600);
  EXPECT_EQ(touches->mode, MTouches::kPendingTap);
  up(2);
  up(1);
  tut.gates[7] = true;
  pinch(400, 600);
  up(1);
  EXPECT_EQ(touches->mode, MTouches::kIdle);
  // A new finger resumes the pinch with the one left, without the gate.
  tut.gates[7] = false;
  down(3, 300, 384);
  EXPECT_EQ(touches->mode, MTouches::kZoom);
  up(3);
  up(2);
  EXPECT_EQ(touches->touchcount, 0);
}

TEST_F(ZoomTest, PinchNeedsBothFingers) {
  // The finger left after a release belongs to no pinch: a new finger starts nothing.
  ball(*stage, 0, 0, 400, 384);
  down(1, 400, 384);
  advance(0.2);
  down(2, 700, 600);
  up(1);
  EXPECT_EQ(touches->mode, MTouches::kIdle);
  down(3, 300, 200);
  EXPECT_EQ(touches->mode, MTouches::kIdle);
  EXPECT_FALSE(touches->tap_touch.set);
  up(3);
  up(2);
}

TEST_F(ZoomTest, PausedPinchRefreshesPicturesAndSkipsTheBounds) {
  stage->paused = true;
  stage->zoom_ratio = 0.25f;
  auto b = ball(*stage, 0, 1, 100, 100);
  b->rendered = false;
  pinch(400, 600);
  move(1, 300, 384);
  EXPECT_TRUE(b->rendered);
  up(1);
  up(2);
}

struct SpeedCase {
  double dx;
  float speed;
  int report;
};

TEST_F(ZoomTest, SpeedSwipeStaysWithinLimitsInOneUndoStep) {
  for (SpeedCase c : {SpeedCase{60, 0.9f, 11}, SpeedCase{-30, 0.75f, 12}, SpeedCase{600, 1.0f, 11},
                      SpeedCase{-600, 0.01f, 12}}) {
    SCOPED_TRACE(c.dx);
    stage->physic_speed_ratio = 0.8f;
    tut.touchactions.clear();
    const int steps = book.steps;
    pinch(400, 600);
    advance(0.1);
    down(3, 500, 600);
    ASSERT_EQ(touches->mode, MTouches::kSpeed);
    move(1, 400 + c.dx / 2, 384);
    move(1, 400 + c.dx, 384);
    EXPECT_NEAR(stage->physic_speed_ratio, c.speed, 1e-6);
    up(3);
    EXPECT_EQ(tut.touchactions, std::vector<int>{c.report});
    up(2);
    up(1);
    EXPECT_EQ(book.steps, steps + 1);
    EXPECT_EQ(touches->touchcount, 0);
  }
}

TEST_F(ZoomTest, LateThirdFingerKeepsThePinch) {
  pinch(400, 600);
  advance(0.2);
  down(3, 500, 600);
  EXPECT_EQ(touches->mode, MTouches::kZoom);
}

}  // namespace
}  // namespace stagetest
