// The finger probes: which object or rope a finger finds.
#include "stage/StageFixture.h"
#include "stage/world/StageProbe.h"

namespace stagetest {
namespace {

struct WinnerCase {
  const char* name;
  int under;  // code of the object under the ball, -1 none
  bool ball;
  int expected;  // code found, -1 none
};

// Codes 20 and 21 beat the ball at the same point, while with the bumper (23) there the ball is
// found. With nothing under the finger the probe returns null, which the test turns into -1.
TEST_F(StageTest, SourceOrPlanetUnderTheFingerWins) {
  const WinnerCase cases[] = {
      {"ball on planet", 21, true, 21}, {"ball on source", 20, true, 20}, {"ball on bumper", 23, true, 0},
      {"ball alone", -1, true, 0},      {"nothing", -1, false, -1},
  };
  for (const WinnerCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = makeStage();
    // The ball is placed second, so a win for 20 or 21 cannot come from being the newest object.
    if (c.under >= 0) thing(*s, c.under, 1, 400, 400);
    if (c.ball) ball(*s, 0, 1, 400, 400);
    auto o = StageProbe::objectat(*s, cpv(400, 400), 1.0f);
    EXPECT_EQ(o ? o->shape_type : -1, c.expected);
  }
}

struct RadiusCase {
  float zoom, screenratio;
  float objectradius, roperadius;
};

// The expected object reach is 15 / (zoom * screenratio): at 0.5 and 0.46875 that is 64. The rope
// reach leaves the screen ratio out, so the same case gives 15 / 0.5 = 30.
TEST_F(StageTest, ProbeRadiusFollowsZoomAndScreenRatio) {
  const RadiusCase cases[] = {
      {1.0f, 1.0f, 15, 15}, {1.0f, 0.46875f, 32, 15}, {0.25f, 1.0f, 60, 60}, {0.5f, 0.46875f, 64, 30}};
  for (const RadiusCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zoom << " " << c.screenratio);
    auto s = makeStage();
    s->zoom_ratio = c.zoom;
    EXPECT_FLOAT_EQ(StageProbe::objectradius(*s, c.screenratio), c.objectradius);
    EXPECT_FLOAT_EQ(StageProbe::roperadius(*s), c.roperadius);
    // A ball of radius 25: found just inside the probe's reach, not just outside it.
    auto b = ball(*s, 0, 1, 400, 400);
    // With a reach of 15 the two fingers are at x 439 and 441, one point either side of 400 + 25 +
    // 15.
    EXPECT_EQ(StageProbe::objectat(*s, cpv(400 + 25 + c.objectradius - 1, 400), c.screenratio), b);
    EXPECT_EQ(StageProbe::objectat(*s, cpv(400 + 25 + c.objectradius + 1, 400), c.screenratio), nullptr);
  }
}

// While held, the ball's shape is out of the space, so a space query alone would miss it. The
// probe has to find it where it was dragged to, and no longer where it started.
TEST_F(StageTest, HeldBallOutsideTheSpaceIsStillFound) {
  auto s = makeStage();
  auto b = ball(*s, 0, 0, 400, 400);
  b->mouse_start(cpv(400, 400));
  b->mouse_update(cpv(600, 300));
  ASSERT_FALSE(cpSpaceContainsShape(s->space(), b->shape));
  EXPECT_EQ(StageProbe::objectat(*s, cpv(600, 300), 1.0f), b);
  EXPECT_EQ(StageProbe::objectat(*s, cpv(400, 400), 1.0f), nullptr);
  b->mouse_end();
}

struct RopeCase {
  const char* name;
  cpVect finger;
  bool found;
};

TEST_F(StageTest, SlackRopeIsFoundOnItsStraightSegment) {
  auto s = makeStage();
  s->paused = true;
  auto a = ball(*s, 0, 1, 200, 400, 0.1f);
  auto b = ball(*s, 0, 0, 600, 400, 0.1f);
  auto rope = MJoint::make(s.get(), 0, a->body, b->body, cpvzero, cpvzero);
  s->jointsadd(rope);
  // The far end comes closer: the rope hangs slack, the probe uses the straight line.
  cpBodySetPosition(b->body, cpv(500, MStage::kWorldHeight - 400));
  // The reach here is 15, so 12 points off the line still hits and 30 misses. The last finger lay
  // on the rope before its end moved from x 600 to 500, and is now 60 points past it.
  const RopeCase cases[] = {
      {"on the segment", cpv(350, 400), true},
      {"just beside it", cpv(350, 412), true},
      {"off it", cpv(350, 430), false},
      {"beyond the near end", cpv(560, 400), false},
  };
  for (const RopeCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(StageProbe::jointat(*s, c.finger) == rope.get(), c.found);
  }
}

// Both ropes pass through (400, 400), where the one added last wins. (250, 250) lies on the first
// rope only, about 212 points from the second, so the earlier rope must still be reachable there.
TEST_F(StageTest, CrossingRopesGiveTheLaterOne) {
  auto s = makeStage();
  s->paused = true;
  auto a = ball(*s, 0, 1, 200, 200, 0.1f);
  auto b = ball(*s, 0, 0, 600, 600, 0.1f);
  auto c = ball(*s, 0, 1, 200, 600, 0.1f);
  auto d = ball(*s, 0, 0, 600, 200, 0.1f);
  auto first = MJoint::make(s.get(), 0, a->body, b->body, cpvzero, cpvzero);
  auto second = MJoint::make(s.get(), 0, c->body, d->body, cpvzero, cpvzero);
  s->jointsadd(first);
  s->jointsadd(second);
  EXPECT_EQ(StageProbe::jointat(*s, cpv(400, 400)), second.get());
  EXPECT_EQ(StageProbe::jointat(*s, cpv(250, 250)), first.get());
}

}  // namespace
}  // namespace stagetest
