// The car: geometry at any size ratio, driving and jumping on a hand-driven
// run-loop clock (the drive timer, the 0.55 s jump spacing and the delayed
// settle), dragging with the wheels kept under the body, and leaving the stage.
#include "platform/foundation/RunLoop.h"
#include "stage/StageFixture.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectCar.h"

namespace stagetest {
namespace {

// Checks the car's body, wheels, joints and timers by placing one on a stage and moving the run
// loop's manual clock by hand. The stage reads that same clock, so physics steps, drive ticks,
// jump spacing and the delayed settle all follow from advance(). Commands reach the car through
// the stage's left and right calls, through posted notifications, or directly. Tests that want
// exact velocities or angles pause the stage, which leaves the timers running but keeps gravity
// and contacts from altering the numbers.
class CarTest : public StageTest {
 protected:
  // The loop is reset before it goes manual, so timers and time left by an earlier test cannot
  // reach this one.
  void SetUp() override {
    StageTest::SetUp();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
  }
  void TearDown() override {
    tarvo::RunLoop::main().resetForTests();
    StageTest::TearDown();
  }
  // A stage stepped by the run loop's frames, its clock the loop's.
  std::unique_ptr<MStage> loopStage() {
    auto s = makeStage();
    // Replaces the clock makeStage installs: that one reads the fixture's own counter, which
    // advance() does not move, so jump spacing would see time standing still.
    s->setClock([] { return tarvo::RunLoop::main().now(); });
    return s;
  }
  static void advance(double seconds) { tarvo::RunLoop::main().advance(seconds); }
  // The stage's list and the caller share the car, so a test that wants it destroyed must give up
  // both references.
  std::shared_ptr<MObjectCar> car(MStage& s, double x, double viewY, float ratio = 2.5f) {
    auto c = MObjectCar::make(&s, 0, cpv(x, viewY), ratio);
    s.objectsadd(c);
    return c;
  }
  // A static line (friction 1) across the stage at view y 650.
  void floor(MStage& s) { s.objectsadd(MObjectLine::make(&s, cpv(0, 650), cpv(1024, 650), 1)); }
  static bool inSpace(MStage& s, cpBody* b) { return cpSpaceContainsBody(s.space(), b); }
};

// Whatever ratio is passed, the car uses 1.25. The width and height are measured from the centre
// to an edge, as the corner at (31.25, 25) shows.
TEST_F(CarTest, GeometryIgnoresTheGivenRatio) {
  for (float ratio : {0.5f, 2.5f, 9.0f}) {
    auto s = loopStage();
    auto c = car(*s, 300, 300, ratio);
    EXPECT_FLOAT_EQ(c->transform_ratio, 1.25f);
    EXPECT_FLOAT_EQ(c->width, 31.25f);
    EXPECT_FLOAT_EQ(c->height, 25.0f);
    EXPECT_FLOAT_EQ(c->radius, 8.75f);
    EXPECT_DOUBLE_EQ(cpBodyGetMass(c->body), 4.375);
    EXPECT_EQ(cpPolyShapeGetCount(c->shape), 4);
    EXPECT_DOUBLE_EQ(cpPolyShapeGetVert(c->shape, 2).x, 31.25);
    EXPECT_DOUBLE_EQ(cpPolyShapeGetVert(c->shape, 2).y, 25.0);
    EXPECT_DOUBLE_EQ(cpShapeGetFriction(c->shape), 1.0);
    EXPECT_DOUBLE_EQ(cpShapeGetElasticity(c->shape), 0.1);
    const cpVect p = cpBodyGetPosition(c->body);
    const double offsets[] = {-22.5, 0, 22.5};
    for (int i = 0; i < 3; ++i) {
      const MObjectCarWheel& w = c->wheel(i);
      EXPECT_DOUBLE_EQ(cpBodyGetPosition(w.body()).x - p.x, offsets[i]);
      // Each wheel centre sits one radius below the body's lower edge: 25 + 8.75 = 33.75.
      EXPECT_DOUBLE_EQ(cpBodyGetPosition(w.body()).y - p.y, -33.75);
      EXPECT_DOUBLE_EQ(cpCircleShapeGetRadius(w.shape()), 8.75);
      EXPECT_DOUBLE_EQ(cpBodyGetMass(w.body()), 4.375);
      EXPECT_DOUBLE_EQ(cpShapeGetFriction(w.shape()), 0.8);
      EXPECT_DOUBLE_EQ(cpShapeGetElasticity(w.shape()), 0.2);
      // A wheel's shape points back to the car, not to the wheel, so code that looks up the object
      // behind a shape gets the car for either part.
      EXPECT_EQ(cpShapeGetUserData(w.shape()), c.get());
      // The groove lets a wheel slide between half the body's height, 12.5, and its starting place
      // at 33.75 below the centre.
      EXPECT_DOUBLE_EQ(cpGrooveJointGetGrooveA(w.groovejoint()).y, -12.5);
      EXPECT_DOUBLE_EQ(cpGrooveJointGetGrooveB(w.groovejoint()).y, -33.75);
      EXPECT_DOUBLE_EQ(cpDampedSpringGetRestLength(w.springjoint()), 12.5);
      EXPECT_DOUBLE_EQ(cpDampedSpringGetStiffness(w.springjoint()), 10.0);
      // This is the float 0.1 widened to double; a plain 0.1 would fail the comparison.
      EXPECT_DOUBLE_EQ(cpDampedSpringGetDamping(w.springjoint()), 0.10000000149011612);
      EXPECT_DOUBLE_EQ(cpDampedSpringGetAnchorA(w.springjoint()).x, offsets[i]);
    }
    EXPECT_FALSE(s->cameraobjectisnil());
  }
}

TEST_F(CarTest, DriveTimerLevelsTheBodyAndTurnsTheWheels) {
  auto s = loopStage();
  auto c = car(*s, 300, 300);
  s->paused = true;  // only the timer acts
  s->right();
  EXPECT_TRUE(c->driving());
  EXPECT_EQ(c->movedirection, 1);
  // With y pointing up, a negative spin is clockwise, which rolls the car right. It is set at
  // once, before the first tick.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cpBodyGetAngularVelocity(c->wheel(i).body()), -200.0);
  // Shifts the checks off the tick times: they fall at 0.04 and 0.06 s, then 0.09 and 0.11, then
  // 0.14 and 0.16, on either side of ticks at 0.05, 0.10 and 0.15.
  advance(0.01);
  for (int tick = 0; tick < 3; ++tick) {
    cpBodySetAngle(c->body, 0.3);
    for (int i = 0; i < 3; ++i) cpBodySetAngularVelocity(c->wheel(i).body(), 0);
    advance(0.03);
    EXPECT_EQ(cpBodyGetAngle(c->body), 0.3) << "before tick " << tick;
    advance(0.02);
    EXPECT_EQ(cpBodyGetAngle(c->body), 0.0) << "tick " << tick;
    for (int i = 0; i < 3; ++i) EXPECT_EQ(cpBodyGetAngularVelocity(c->wheel(i).body()), -200.0);
  }
  s->left();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cpBodyGetAngularVelocity(c->wheel(i).body()), 200.0);
  tarvo::NotificationCenter::defaultCenter().post(StageNotifications::kCarStop);
  EXPECT_FALSE(c->driving());
  // The stop itself need not halt the wheels, so they are zeroed by hand; a timer still alive
  // would spin them up again several times within 0.2 s.
  for (int i = 0; i < 3; ++i) cpBodySetAngularVelocity(c->wheel(i).body(), 0);
  advance(0.2);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(cpBodyGetAngularVelocity(c->wheel(i).body()), 0.0);
}

TEST_F(CarTest, DrivesRightAndLeftOnAFloor) {
  auto s = loopStage();
  floor(*s);
  // The wheels' lowest points start at view y 600 + 33.75 + 8.75 = 642.5, just above the floor
  // line at 650, so the drop is short.
  auto c = car(*s, 500, 600);
  advance(1.0);  // settles on the floor
  const double x0 = cpBodyGetPosition(c->body).x;
  s->right();
  advance(0.25);
  const double x1 = cpBodyGetPosition(c->body).x;
  EXPECT_GT(x1 - x0, 50.0) << "the car rolls right";
  EXPECT_GT(cpBodyGetVelocity(c->body).x, 100.0);
  s->left();
  // Twice the time given to the right, because the car must first lose its rightward speed.
  advance(0.5);
  EXPECT_LT(cpBodyGetVelocity(c->body).x, -100.0) << "the car rolls left";
  tarvo::NotificationCenter::defaultCenter().post(StageNotifications::kCarStop);
  EXPECT_FALSE(c->driving());
}

// The expected count covers both accepted jumps, the first one included, so 1 means the second was
// refused.
struct JumpCase {
  double gap;
  int jumps;
};
void PrintTo(const JumpCase& c, std::ostream* os) { *os << c.gap << " s apart"; }
class CarJumpTest : public CarTest, public ::testing::WithParamInterface<JumpCase> {};

TEST_P(CarJumpTest, JumpsAreAtLeastAHalfSecondApart) {
  const JumpCase c = GetParam();
  auto s = loopStage();
  auto k = car(*s, 300, 300);
  s->paused = true;  // the bodies only take the jump impulses
  int jumps = 0;
  auto jump = [&] {
    // An accepted jump stamps the current time, so a changed jumptime marks it. This works because
    // the clock has moved between the calls.
    const double before = k->jumptime;
    tarvo::NotificationCenter::defaultCenter().post(StageNotifications::kCarJump);
    if (k->jumptime != before) ++jumps;
  };
  jump();  // too soon after creation
  EXPECT_EQ(jumps, 0);
  advance(0.6);
  jump();
  // The impulse of 8500 over the body's mass of 4.375 gives about 1942.86 upwards; on a paused
  // stage gravity takes nothing off it.
  EXPECT_NEAR(cpBodyGetVelocity(k->body).y, 8500 / 4.375, 1e-9);
  advance(c.gap);
  jump();
  EXPECT_EQ(jumps, c.jumps);
}

// 0.54 s lies just under the spacing and 0.6 s just over it. Tests are named by index because a
// test name may not contain the decimal point.
INSTANTIATE_TEST_SUITE_P(Table, CarJumpTest, ::testing::Values(JumpCase{0.3, 1}, JumpCase{0.54, 1}, JumpCase{0.6, 2}),
                         [](const auto& info) { return "gap" + std::to_string(info.index); });

TEST_F(CarTest, SettlesHalfASecondAfterAJump) {
  auto s = loopStage();
  auto c = car(*s, 300, 300);
  s->paused = true;
  // Gets past the spacing that also counts from creation; without it the jump would be refused and
  // no settle scheduled.
  advance(0.6);
  c->car_jump();
  cpBodySetAngle(c->body, 0.4);
  cpBodySetPosition(c->wheel(0).body(), cpv(0, 0));
  // The odd spin of 7 is a marker: still there at 0.49 s, gone at 0.51 s, so the settle ran in
  // between.
  cpBodySetAngularVelocity(c->wheel(0).body(), 7);
  advance(0.49);
  EXPECT_EQ(cpBodyGetAngularVelocity(c->wheel(0).body()), 7.0);
  advance(0.02);
  EXPECT_EQ(cpBodyGetAngle(c->body), 0.0);
  EXPECT_EQ(cpBodyGetAngularVelocity(c->wheel(0).body()), 0.0);
  const cpVect p = cpBodyGetPosition(c->body);
  EXPECT_DOUBLE_EQ(cpBodyGetPosition(c->wheel(0).body()).x, p.x - 22.5);
  EXPECT_DOUBLE_EQ(cpBodyGetPosition(c->wheel(0).body()).y, p.y - 33.75);
}

TEST_F(CarTest, TimersDieWithTheCar) {
  auto s = loopStage();
  auto c = car(*s, 300, 300);
  advance(0.6);
  s->right();
  c->car_jump();
  s->removeobject(c);
  // The camera target is cleared too, so that the reset below drops the test's last hold on the
  // car while both timers are pending.
  s->setcameroobject(nullptr);
  c.reset();
  advance(1.0);  // neither the drive tick nor the settle may reach the freed car
  SUCCEED();
}

TEST_F(CarTest, DragKeepsTheWheelsUnderTheBodyAndDropLeavesItAtRest) {
  auto s = loopStage();
  auto c = car(*s, 300, 300);
  advance(0.1);
  const cpVect p = cpBodyGetPosition(c->body);
  // Grabs the car 5 units right of its centre. The car must move by the finger's travel and keep
  // that offset; snapping to the finger would end at p.x + 205.
  const cpVect view = cpv(p.x + 5, MStage::kWorldHeight - p.y);
  c->mouse_start(view);
  EXPECT_TRUE(c->dragging);
  EXPECT_EQ(cpShapeGetFilter(c->shape).mask, MObject::kLayerDragged);
  EXPECT_FALSE(inSpace(*s, c->body));
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(inSpace(*s, c->wheel(i).body()));
  c->mouse_update(cpv(view.x + 200, view.y - 100));
  advance(0.1);  // held: nothing falls
  const cpVect q = cpBodyGetPosition(c->body);
  EXPECT_NEAR(q.x, p.x + 200, 1e-9);
  // The finger went 100 up in view coordinates, where y points down, so the physics y grows by
  // 100.
  EXPECT_NEAR(q.y, p.y + 100, 1e-9);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(cpBodyGetPosition(c->wheel(i).body()).x, q.x + c->wheeloffset(i), 1e-9);
    EXPECT_NEAR(cpBodyGetPosition(c->wheel(i).body()).y, q.y - 33.75, 1e-9);
  }
  // Gives the held body a speed, so that the zero after the drop proves mouse_end clears it.
  cpBodySetVelocity(c->body, cpv(300, 300));
  c->mouse_end();
  EXPECT_FALSE(c->dragging);
  EXPECT_EQ(cpBodyGetVelocity(c->body).x, 0.0);
  EXPECT_EQ(cpBodyGetVelocity(c->body).y, 0.0);
  EXPECT_EQ(cpShapeGetFilter(c->shape).mask, MObject::kLayerNormal);
  EXPECT_TRUE(inSpace(*s, c->body));
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(inSpace(*s, c->wheel(i).body()));
}

TEST_F(CarTest, StaysOnTheStageAtTheBounds) {
  auto s = loopStage();
  // Just above the bottom bound of the stage (physics y -15768).
  auto c = car(*s, 512, MStage::kWorldHeight + 15600);
  // The car starts at physics y -15600, 168 above the bound, and three seconds of falling bring it
  // there.
  advance(3.0);
  EXPECT_NE(s->getobjectwithID(c->ID), nullptr);
  EXPECT_GT(cpBodyGetPosition(c->body).y, -15768.0);
}

TEST_F(CarTest, LeavingTheStageTakesTheWheelsAlong) {
  auto s = loopStage();
  auto c = car(*s, 300, 300);
  s->removeobject(c);
  EXPECT_FALSE(inSpace(*s, c->body));
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(inSpace(*s, c->wheel(i).body()));
    // Joints are checked as well as bodies, since a groove joint left in the space would go on
    // tying bodies that are no longer in it.
    EXPECT_FALSE(cpSpaceContainsConstraint(s->space(), c->wheel(i).groovejoint()));
  }
}

TEST_F(CarTest, StaysDynamicAndFullSize) {
  auto s = loopStage();
  auto c = car(*s, 300, 300);
  cpBody* b = c->body;
  // Asks for the fixed type and then for another size; the car must keep the same body, stay
  // dynamic and keep its corner at 31.25.
  c->typeupdate(1);
  c->shapetransformupdate(5);
  EXPECT_EQ(c->body, b);
  EXPECT_EQ(cpBodyGetType(c->body), CP_BODY_TYPE_DYNAMIC);
  EXPECT_DOUBLE_EQ(cpPolyShapeGetVert(c->shape, 2).x, 31.25);
  const double y0 = cpBodyGetPosition(c->body).y;
  advance(0.2);
  EXPECT_LT(cpBodyGetPosition(c->body).y, y0);  // still falls
  EXPECT_NEAR(c->imgcenter.y, MStage::kWorldHeight - cpBodyGetPosition(c->body).y, 1e-9);
  EXPECT_NEAR(c->wheel(1).imgcenter.y, MStage::kWorldHeight - cpBodyGetPosition(c->wheel(1).body()).y, 1e-9);
}

TEST_F(CarTest, EveryCarObeysAndTheStageJumpDoesNotJump) {
  auto s = loopStage();
  auto a = car(*s, 300, 300);
  auto b = car(*s, 700, 300);
  s->paused = true;
  // Long enough for a jump to be allowed, so the zero velocity below comes from the stage's jump
  // and not from the spacing.
  advance(0.6);
  s->jump();
  EXPECT_EQ(cpBodyGetVelocity(a->body).y, 0.0);
  s->right();
  EXPECT_TRUE(a->driving());
  EXPECT_TRUE(b->driving());
  EXPECT_EQ(s->getobjectwithID(b->ID), b);
}

}  // namespace
}  // namespace stagetest
