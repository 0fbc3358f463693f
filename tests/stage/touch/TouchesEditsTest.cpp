// Lines, ropes and the multi-finger edits of a held object, and the limit of
// objects and ropes on a stage, driven by synthetic touch scripts on a
// hand-driven clock.
#include <cmath>
#include <functional>

#include "stage/TouchFixture.h"
#include "stage/objects/MJoint.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/objects/MObjectLine.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/world/MStage.h"

namespace stagetest {
namespace {

// Gives null for an object of another class. The pointer owns nothing, so use it only while the
// stage or a shared pointer keeps the line.
MObjectLine* asLine(const std::shared_ptr<MObject>& o) {
  return dynamic_cast<MObjectLine*>(o.get());
}

// The limit is exclusive: a move of exactly 1.0 point is still a pending tap, and 1.5 starts the
// line. Either way lifting the finger ends in idle.
TEST_F(TouchTest, LineStartsOnlyAfterAOnePointMove) {
  struct Case {
    double dx;
    int modeAfterMove;
    size_t linesWhileDrawing;
  };
  for (Case c : {Case{0.5, MTouches::kPendingTap, 0}, Case{1.0, MTouches::kPendingTap, 0},
                 Case{1.5, MTouches::kDrawLine, 1}}) {
    SCOPED_TRACE(c.dx);
    stage->removeallobjects();
    stage->physic_shape_type = 10;
    down(1, 300, 400);
    move(1, 300 + c.dx, 400);
    EXPECT_EQ(touches->mode, c.modeAfterMove);
    EXPECT_EQ(count(10), c.linesWhileDrawing);
    up(1);
    EXPECT_EQ(touches->mode, MTouches::kIdle);
  }
}

// The finger goes from 300, 400 to 600, 404, a slope of 4/300 or about 0.013 radians. That tilt
// shows while drawing and is levelled only when the finger lifts.
TEST_F(TouchTest, DrawnLineIsRebuiltPerMoveAndNormalisedAtTheEnd) {
  stage->physic_shape_type = 10;
  down(1, 300, 400);
  move(1, 400, 410);
  move(1, 600, 404);  // 4 points over 300: close to horizontal
  ASSERT_EQ(count(10), 1u);
  auto drawing = first(10);
  EXPECT_GT(std::fabs(std::sin(cpBodyGetAngle(drawing->body))), 1e-3);  // not snapped while drawing
  up(1);
  ASSERT_EQ(count(10), 1u);
  auto line = first(10);
  // Lifting puts a new object in place of the drawn one, so a pointer taken during the drawing no
  // longer names the stage's line.
  EXPECT_NE(line, drawing);
  EXPECT_EQ(line->type, 1);
  EXPECT_NEAR(std::sin(cpBodyGetAngle(line->body)), 0.0, 1e-6);
  EXPECT_EQ(tut.touchactions, std::vector<int>{0});
  // The whole drawing is one undo step, however many moves it took.
  EXPECT_EQ(book.steps, 1);
}

// Each finger becomes one end of the line: the new one starts at the first finger's 320, not at
// the old end at 300, and ends where the second finger stopped.
TEST_F(TouchTest, SecondFingerOnAHeldLineStretchesIt) {
  for (int type : {1, 0}) {  // a dynamic line comes out static
    SCOPED_TRACE(type);
    stage->removeallobjects();
    auto line = MObjectLine::make(stage.get(), cpv(300, 400), cpv(500, 400), type);
    stage->objectsadd(line);
    down(1, 320, 400);
    ASSERT_EQ(touches->tap_object, line);
    down(2, 480, 400);
    EXPECT_EQ(touches->mode, MTouches::kStretch);
    move(2, 700, 500);
    EXPECT_EQ(count(10), 1u);
    // Stretching replaces the line instead of changing it, so it has to be fetched from the stage
    // again.
    EXPECT_NE(first(10), line);
    up(2);
    EXPECT_EQ(touches->mode, MTouches::kIdle);
    ASSERT_EQ(count(10), 1u);
    auto* s = asLine(first(10));
    EXPECT_EQ(s->type, 1);
    EXPECT_NEAR(s->from.x, 320, 1e-9);
    EXPECT_NEAR(s->to.x, 700, 1e-9);
    EXPECT_NEAR(s->to.y, 500, 1e-9);
    up(1);
    EXPECT_EQ(touches->touchcount, 0);
  }
}

// In these tables type 0 is dynamic and type 1 static; typeAfter and ropesAfter are the state once
// the press has fired.
struct LongPressCase {
  const char* name;
  int code, type;
  int typeAfter;
  bool withRope;
  size_t ropesAfter;
};

// The first finger needs 0.2 s to take hold, the second and third then go down, and the press is
// timed from the third. It fires one second later: nothing has changed at 0.99 s, and the flip is
// there at 1.01 s.
TEST_F(TouchTest, LongPressOfAThirdFingerFlipsStaticAndDynamic) {
  const LongPressCase cases[] = {
      {"dynamic ball turns static and loses its rope", 0, 0, 1, true, 0},
      {"static ball turns dynamic", 0, 1, 0, false, 0},
      {"planet stays", 21, 1, 1, false, 0},
  };
  for (const LongPressCase& c : cases) {
    SCOPED_TRACE(c.name);
    stage->removeallobjects();
    book.events.clear();
    // The casts give both arms of the conditional the same type, whatever class of pointer the
    // helpers return.
    auto o = c.code == kindcode(ObjectKind::Circle)
                 ? std::shared_ptr<MObject>(ball(*stage, 0, c.type, 400, 400))
                 : std::shared_ptr<MObject>(thing(*stage, c.code, c.type, 400, 400));
    // The anchor is static, so once the held ball turns static as well the rope would join two
    // static bodies, and it is removed.
    if (c.withRope) {
      auto anchor = ball(*stage, 1, 1, 700, 200);
      stage->jointsadd(MJoint::make(stage.get(), 0, o->body, anchor->body, cpvzero, cpvzero));
    }
    down(1, 400, 400);
    advance(0.2);
    down(2, 600, 600);
    down(3, 650, 600);
    EXPECT_TRUE(touches->longtapScheduled());
    advance(0.99);
    EXPECT_EQ(o->type, c.type);
    advance(0.02);
    EXPECT_EQ(o->type, c.typeAfter);
    EXPECT_EQ(stage->joints().size(), c.ropesAfter);
    // The press also lets go of the second finger's touch, although that finger is still down.
    EXPECT_FALSE(touches->tapnswipe_touch.set);
    // A flip is reported to the bookkeeping; a planet, which can't be flipped, leaves no event at
    // all.
    EXPECT_EQ(book.codes().empty(), c.code == kindcode(ObjectKind::Planet));
    up(3);
    up(2);
    up(1);
    EXPECT_EQ(touches->mode, MTouches::kIdle);
  }
}

// A line is flipped by building another one, so the hold has to pass to the replacement: both
// tap_object and the dragging flag must follow, or the finger would hold an object no longer on
// the stage.
TEST_F(TouchTest, LongPressFlipsAHeldLineAndKeepsItHeld) {
  auto line = MObjectLine::make(stage.get(), cpv(300, 400), cpv(500, 400), 1);
  stage->objectsadd(line);
  down(1, 400, 400);
  advance(0.2);
  down(2, 600, 600);
  down(3, 650, 600);
  advance(1.01);
  ASSERT_EQ(count(10), 1u);
  auto flipped = first(10);
  EXPECT_NE(flipped, line);
  EXPECT_EQ(flipped->type, 0);
  EXPECT_EQ(touches->tap_object, flipped);
  EXPECT_TRUE(flipped->dragging);
}

// The 40-point move of the second finger makes it a swipe. The wait of 1.5 s goes well past the
// one second of the press, so a timer left running would have flipped the ball.
TEST_F(TouchTest, SwipingTheSecondFingerCancelsTheLongPress) {
  auto b = ball(*stage, 0, 0, 400, 400);
  down(1, 400, 400);
  advance(0.2);
  down(2, 500, 400);
  down(3, 600, 600);
  move(2, 540, 400);
  EXPECT_FALSE(touches->longtapScheduled());
  advance(1.5);
  EXPECT_EQ(b->type, 0);
}

struct SwipeCase {
  const char* name;
  std::vector<double> xs;  // second finger positions, the first one beyond the threshold
  float ratio;
};

// The first move past the threshold only sets the reference, here 530. Every later move adds its
// whole distance from that reference over 500, not just the distance since the last move: 630 adds
// 0.2 and 730 adds 0.4, so 2.5 becomes 3.1. In the bottom limit case five moves take off about
// 0.26 each, which would give 1.2 and is held at 1.5.
TEST_F(TouchTest, TwoFingerSwipesResizeWithinLimits) {
  // The held ball sits at x 400; the second finger goes down at x 500.
  const SwipeCase cases[] = {
      {"grow", {530, 630}, 2.5f + 100 / 500.0f},
      {"shrink", {530, 480}, 2.5f - 50 / 500.0f},
      {"grow speeds up per move", {530, 630, 730}, 2.5f + 100 / 500.0f + 200 / 500.0f},
      {"top limit", {530, 5000}, 10.0f},
      {"bottom limit", {530, 401, 400.5, 400.2, 400.1, 400.05}, 1.5f},
      {"below the threshold", {520}, 2.5f},
  };
  for (const SwipeCase& c : cases) {
    SCOPED_TRACE(c.name);
    stage->removeallobjects();
    // The stage's own ratio starts level with the ball's, so the check after the finger lifts
    // holds for the case without a swipe too.
    stage->physic_transform_ratio = 2.5f;
    auto b = ball(*stage, 0, 0, 400, 400, 2.5f);
    down(1, 400, 400);
    advance(0.2);
    down(2, 500, 400);
    for (double x : c.xs) move(2, x, 400);
    EXPECT_NEAR(b->transform_ratio, c.ratio, 1e-4);
    up(2);
    EXPECT_NEAR(stage->physic_transform_ratio, c.ratio, 1e-4);
    // The physics shape takes the size when the finger lifts after a swipe.
    if (c.xs.size() > 1) {
      // A ball's radius is 50 points times its ratio, so 2.7 gives 135.
      EXPECT_NEAR(cpCircleShapeGetRadius(b->shape), 50 * c.ratio, 1e-3);
    }
    up(1);
  }
}

struct LifeCase {
  const char* name;
  float start;
  std::vector<double> xs;
  float life;
  int shown;
};

// With a third finger down the second finger's swipe changes the life instead of the size. It adds
// up from the 530 reference as a resize does, but over 450: 620 adds 0.2. The bottom limit case
// sums to about 0.85 and is held at 1. The source is shown a whole number, so 4.2 appears as 4.
TEST_F(TouchTest, ThreeFingerSwipesChangeASourcesLifeWithinLimits) {
  const LifeCase cases[] = {
      {"more", 4, {530, 620}, 4 + 90 / 450.0f, 4},
      {"much more", 4, {530, 2330}, 4 + 1800 / 450.0f, 8},
      {"top limit", 25, {530, 9000}, 30, 30},
      {"bottom limit", 2, {530, 401, 400.5, 400.2, 400.1}, 1, 1},
  };
  for (const LifeCase& c : cases) {
    SCOPED_TRACE(c.name);
    stage->removeallobjects();
    stage->physic_sourcecollcountbeforedie = c.start;
    auto src = thing(*stage, 20, 1, 400, 400);
    down(1, 400, 400);
    advance(0.2);
    down(2, 500, 400);
    down(3, 400, 600);
    for (double x : c.xs) move(2, x, 400);
    EXPECT_NEAR(stage->physic_sourcecollcountbeforedie, c.life, 1e-3);
    EXPECT_EQ(kinds.lifecount[src.get()], c.shown);
    EXPECT_NEAR(src->transform_ratio, 0.5f, 1e-6);  // no resize with three fingers
    up(3);
    up(2);
    up(1);
  }
}

// The second finger goes down on empty stage and lifts without moving, so it is a tap and not a
// link or a swipe. The same ball is grabbed anew each round and goes from shape 0 through 1, 2 and
// 3 back to 0.
TEST_F(TouchTest, SecondFingerTapCyclesTheBallShapeAndTheTool) {
  auto b = ball(*stage, 0, 0, 400, 400);
  for (int expected : {1, 2, 3, 0}) {
    down(1, 400, 400);
    advance(0.2);
    down(2, 700, 600);
    up(2);
    EXPECT_EQ(b->shape_type, expected);
    EXPECT_EQ(stage->physic_shape_type, expected);
    up(1);
  }
}

// The second finger stays down and only the third one taps. The push points from the tap to the
// holding finger: from y 656 up to y 400, which is a quarter turn with y up.
TEST_F(TouchTest, ThirdFingerTapSetsASourceImpulse) {
  auto src = thing(*stage, 20, 1, 400, 400);
  down(1, 400, 400);
  advance(0.2);
  down(2, 700, 700);
  down(3, 400, 656);  // 256 points below the holding finger
  up(3);
  ASSERT_TRUE(kinds.impulse.count(src.get()));
  EXPECT_NEAR(kinds.impulse[src.get()].first, M_PI / 2, 1e-6);  // towards the holding finger, y up
  EXPECT_NEAR(kinds.impulse[src.get()].second, 0.25, 1e-6);
  EXPECT_EQ(tut.touchactions.back(), 10);
}

// heldType and otherType are the types before the link. A held object can change its type through
// it, hence heldTypeAfter.
struct LinkCase {
  const char* name;
  int heldCode, heldType, otherCode, otherType;
  size_t ropes;
  int ropeType;
  std::vector<int> reports;  // after the grab's report 2
  int heldTypeAfter;
};

// A static ball linked to a static line is made dynamic and gets its rope, while two static balls
// stay as they are and get none. Two wheels get a rope of type 1, and no report follows the
// grab's.
TEST_F(TouchTest, SecondFingerLiftedOnAnotherObjectLinksThem) {
  const LinkCase cases[] = {
      {"two balls", 0, 0, 1, 0, 1, 0, {9}, 0},
      {"two wheels", 27, 0, 27, 0, 1, 1, {}, 0},
      {"static ball freed onto a static line", 0, 1, 10, 1, 1, 0, {9}, 0},
      {"two statics", 0, 1, 1, 1, 0, 0, {}, 1},
  };
  for (const LinkCase& c : cases) {
    SCOPED_TRACE(c.name);
    stage->removeallobjects();
    // The check on reports below skips the first entry as the grab's, so nothing from the case
    // before may remain here.
    tut.touchactions.clear();
    book.events.clear();
    auto held = c.heldCode == kindcode(ObjectKind::Circle)
                    ? std::shared_ptr<MObject>(ball(*stage, 0, c.heldType, 300, 400))
                    : std::shared_ptr<MObject>(thing(*stage, c.heldCode, c.heldType, 300, 400));
    std::shared_ptr<MObject> other;
    if (c.otherCode == kindcode(ObjectKind::Line)) {
      // The line runs through 650, 500, the spot where the other kinds have their centre, so one
      // touch position serves every case.
      other = MObjectLine::make(stage.get(), cpv(500, 500), cpv(800, 500), 1);
      stage->objectsadd(other);
    } else if (ObjectKindTable::isball(c.otherCode)) {
      other = ball(*stage, c.otherCode, c.otherType, 650, 500);
    } else {
      other = thing(*stage, c.otherCode, c.otherType, 650, 500);
    }
    down(1, 300, 400);
    advance(0.2);
    down(2, 650, 500);
    up(2);
    EXPECT_EQ(stage->joints().size(), c.ropes);
    if (c.ropes) {
      EXPECT_EQ(stage->joints()[0]->shape_type(), c.ropeType);
      // The link is the last event recorded, and it names the second object by its ID, not by its
      // place in the list.
      EXPECT_EQ(book.codes().back(), 6);
      EXPECT_EQ(book.events.back().second["objectIDB"].asInt(), other->ID);
    }
    EXPECT_EQ(std::vector<int>(tut.touchactions.begin() + 1, tut.touchactions.end()), c.reports);
    EXPECT_EQ(touches->tap_object, held);  // still held
    EXPECT_EQ(held->type, c.heldTypeAfter);
    up(1);
    // The rope made while the object was held is in the space once it is let go.
    for (const auto& j : stage->joints()) EXPECT_TRUE(cpSpaceContainsConstraint(stage->space(), j->joint()));
  }
}

// Both fingers are on the same ball, 20 points apart, so there is no other object to tie and the
// touch counts as a plain tap.
TEST_F(TouchTest, SecondFingerLiftedOnTheHeldObjectMakesNoLink) {
  auto b = ball(*stage, 0, 1, 400, 400);
  down(1, 390, 400);
  advance(0.2);
  down(2, 410, 400);
  up(2);
  EXPECT_TRUE(stage->joints().empty());
  EXPECT_EQ(b->shape_type, 1);  // a tap of the second finger
  up(1);
}

// The link works from either side: the LFO is the held object in the first half, the switcher the
// tapped one in the second. Neither attachment makes a rope.
TEST_F(TouchTest, LfoAndSwitcherAttachToTheOtherObject) {
  auto lfo = thing(*stage, 29, 1, 300, 400);
  auto target = ball(*stage, 0, 0, 650, 500);
  down(1, 300, 400);
  advance(0.2);
  down(2, 650, 500);
  up(2);
  up(1);
  EXPECT_EQ(kinds.lfolinks[lfo.get()], target.get());
  auto sw = thing(*stage, 30, 1, 650, 200);
  down(1, 650, 500);
  advance(0.2);
  down(2, 650, 200);
  up(2);
  up(1);
  EXPECT_EQ(kinds.switcherlinks[sw.get()], target.get());
  EXPECT_TRUE(stage->joints().empty());
}

TEST_F(TouchTest, RopeMadeWhileHoldingWorksOnceLetGoWhilePlaying) {
  stage->paused = false;
  auto a = ball(*stage, 0, 0, 300, 300);
  auto b = ball(*stage, 1, 1, 600, 300);
  down(1, 300, 300);
  advance(0.2);
  down(2, 600, 300);
  up(2);
  ASSERT_EQ(stage->joints().size(), 1u);
  // At 320, 320 the ball is about 281 points from the static one, so the rope made at 300 is slack
  // when the finger lets go and tightens only as the ball falls.
  move(1, 320, 320);
  advance(0.1);
  up(1);
  advance(1.0);  // the ball hangs from the static one instead of falling away
  EXPECT_LT(cpvdist(cpBodyGetPosition(a->body), cpBodyGetPosition(b->body)),
            315);  // rope 300 long, a little give
}

// With gate 1 shut the second finger is not taken up when it goes down, so lifting it is no tap
// and the shape stays 0.
TEST_F(TouchTest, TapAndSwipeFingerWaitsForTheTutorialGate) {
  auto b = ball(*stage, 0, 0, 400, 400);
  tut.gates[1] = false;
  down(1, 400, 400);
  advance(0.2);
  down(2, 700, 600);
  EXPECT_FALSE(touches->tapnswipe_touch.set);
  up(2);
  EXPECT_EQ(b->shape_type, 0);
  up(1);
}

// A stage holding as many objects as a song keeps makes no more, by a tap, a
// hold, a line drawn or a source, and holding as many ropes ties no more;
// room made by taking an object away is taken again.
TEST_F(TouchTest, AFullStageMakesNoMoreObjectsOrRopes) {
  // These two are added before the stage is filled, since they are needed later as the ends of the
  // ropes.
  auto a = ball(*stage, 0, 0, 300, 300);
  auto b = ball(*stage, 1, 0, 600, 300);
  {
    // The inner block ends the batch before the first gesture. The filler lines are static and lie
    // far from every touch below, so they neither fall nor get grabbed.
    MStage::StaticBatch batch(*stage);
    while (stage->objects().size() < MStage::kMaxObjects)
      stage->objectsadd(MObjectLine::make(stage.get(), cpv(-900, -900), cpv(-800, -900), 1));
  }
  const size_t full = stage->objects().size();
  // One finger on empty stage for that long.
  auto press = [&](double seconds) {
    down(1, 450, 100);
    advance(seconds);
    up(1);
  };
  struct Gesture {
    const char* name;
    int tool;
    std::function<void()> run;
  };
  const Gesture gestures[] = {
      {"a ball by a tap", 0, [&] { press(0.05); }},
      {"a ball by a hold", 0, [&] { press(0.3); }},
      {"a planet by a tap", 21, [&] { press(0.05); }},
      {"a line drawn", 10,
       [&] {
         down(1, 100, 600);
         move(1, 200, 650);
         move(1, 300, 700);
         up(1);
       }},
  };
  for (const Gesture& g : gestures) {
    SCOPED_TRACE(g.name);
    stage->physic_shape_type = g.tool;
    g.run();
    advance(0.3);
    EXPECT_EQ(stage->objects().size(), full);
  }
  // Nor does a ball a source releases.
  stage->objectsadd(MObjectBasic::make(stage.get(), 0, 0, cpv(450, 100), 0.5f));
  // This call goes past the touches altogether, so the limit has to hold in objectsadd itself.
  EXPECT_EQ(stage->objects().size(), full);
  // The loop ends only because several ropes may join the same two balls.
  while (stage->joints().size() < MStage::kMaxJoints)
    stage->jointsadd(MJoint::make(stage.get(), 0, a->body, b->body, cpvzero, cpvzero));
  down(1, 300, 300);
  advance(0.2);
  down(2, 600, 300);
  up(2);
  up(1);
  EXPECT_EQ(stage->joints().size(), MStage::kMaxJoints);

  {
    // A copy of the pointer, not a reference into the list, since removeobject takes that very
    // entry out. The last object is a filler line, so the two balls stay.
    const std::shared_ptr<MObject> last = stage->objects().back();
    stage->removeobject(last);
  }
  stage->physic_shape_type = 0;
  press(0.05);
  // The removal left one place free and the tap fills it, so the count is back at the limit.
  EXPECT_EQ(stage->objects().size(), full);
}

}  // namespace
}  // namespace stagetest
