// Crosses, wheels, the scale object and the angle joint on a headless stage:
// crosses and wheels turn on their pins and never leave them, a positive spin
// holds against hits, a cross never turns faster than 7.5 pi rad/s, a dropped
// wheel is pinned where it lands, and the scale object moves in slow motion.
#include <cmath>
#include <memory>

#include "stage/StageFixture.h"
#include "stage/objects/MJointAngle.h"
#include "stage/objects/MObjectCross.h"
#include "stage/objects/MObjectPlanet.h"
#include "stage/objects/MObjectScale.h"
#include "stage/objects/MObjectWheel.h"

namespace stagetest {
namespace {

using SpinnersTest = StageTest;

// Drives crosses, wheels, the scale object and the angle joint through frames, drags and type
// changes, then reads position, spin and space membership from Chipmunk. This helper gives the
// world position, whose y is 768 minus the view y used for placing and dragging. Much of the
// checking concerns what must be rebuilt along with a body: the pin, a cross's second bar,
// friction and attached ropes. The closing test sweeps over several object kinds and compares the
// contents of the space before and after.
cpVect pos(const MObject& o) {
  return cpBodyGetPosition(o.body);
}

TEST_F(SpinnersTest, CrossIsTwoBarsOfFixedMass) {
  auto s = makeStage();
  for (float r : {1.0f, 3.0f}) {
    auto c = MObjectCross::make(s.get(), 26, 0, cpv(512, 384), r);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->getshape2(), nullptr);
    // The mass does not grow with the ratio, so a large cross is as light as a small one.
    EXPECT_DOUBLE_EQ(cpBodyGetMass(c->body), 0.1) << r;
    // The cross has not turned yet, so each bounding box is exactly its bar: 200 by 25 times the
    // ratio, or 600 by 75 at ratio 3. Once rotated, the boxes would no longer show the bar sizes.
    const cpBB h = cpShapeCacheBB(c->shape), v = cpShapeCacheBB(c->getshape2());
    EXPECT_NEAR(h.r - h.l, 200 * r, 1e-9);
    EXPECT_NEAR(h.t - h.b, 25 * r, 1e-9);
    EXPECT_NEAR(v.r - v.l, 25 * r, 1e-9);
    EXPECT_NEAR(v.t - v.b, 200 * r, 1e-9);
    EXPECT_EQ(cpShapeGetCollisionType(c->getshape2()), StageCollisionTypes::typeFor("cross"));
    EXPECT_NE(c->joint(), nullptr);
    EXPECT_TRUE(cpSpaceContainsConstraint(s->space(), c->joint()));
  }
}

TEST_F(SpinnersTest, StageShapesLeaveOutTheCrossSecondBar) {
  auto s = makeStage();
  auto c = MObjectCross::make(s.get(), 26, 0, cpv(512, 384), 1.0f);
  s->objectsadd(c);
  int bars = 0;
  for (cpShape* sh : s->physic_get_shapes()) {
    EXPECT_NE(sh, c->getshape2());
    // Adds 1 when the shape is the first bar, so the final count also shows that it is not listed
    // twice.
    bars += sh == c->shape;
  }
  EXPECT_EQ(bars, 1);
}

TEST_F(SpinnersTest, CrossAndWheelSpinOnTheirPinsAndAPositiveSpinHolds) {
  struct Case {
    const char* name;
    bool cross;
  };
  for (const Case& c : {Case{"cross", true}, Case{"wheel", false}}) {
    auto s = makeStage();
    std::shared_ptr<MObject> o;
    if (c.cross)
      o = MObjectCross::make(s.get(), 26, 0, cpv(512, 500), 1.0f);
    else
      o = MObjectWheel::make(s.get(), 27, 0, cpv(512, 500), 1.0f);
    s->objectsadd(o);
    o->updateangvel(5);
    // Balls of all four shapes start 80 apart in height and spread over x 440 to 590, so they
    // reach the object at different times and on both sides of the pin.
    for (int i = 0; i < 6; ++i) ball(*s, i % 4, 0, 440 + 30 * i, 100 - 80 * i, 0.3f);
    const cpVect start = pos(*o);
    double turned = 0, last = cpBodyGetAngle(o->body);
    for (int i = 0; i < 120; ++i) {
      frames(*s, 1);
      turned += cpBodyGetAngle(o->body) - last;
      last = cpBodyGetAngle(o->body);
      // The tolerance is tiny on purpose: after each frame the spin must be back at 5 whatever hit
      // the object during it.
      EXPECT_NEAR(cpBodyGetAngularVelocity(o->body), 5, 1e-9) << c.name << " frame " << i;
    }
    EXPECT_LT(cpvdist(pos(*o), start), 1.0) << c.name << " stays on its pin";
    // A frame moves the physics by 0.8/60 s, so 120 frames are 1.6 s and the expected turn is 8
    // radians.
    EXPECT_NEAR(turned, 5 * 120 * 0.8 / 60, 0.2) << c.name;
  }
}

TEST_F(SpinnersTest, NegativeSpinIsSetOnceThenLeftToThePhysics) {
  auto s = makeStage();
  auto w = MObjectWheel::make(s.get(), 27, 0, cpv(512, 500), 1.0f);
  s->objectsadd(w);
  w->updateangvel(-5);
  EXPECT_DOUBLE_EQ(cpBodyGetAngularVelocity(w->body), -5);
  // The ball comes down 18 to the right of the wheel's centre, so its contact has a lever arm and
  // can alter the spin.
  auto b = ball(*s, 1, 0, 530, 300, 0.4f);
  frames(*s, 60);
  EXPECT_NE(cpBodyGetAngularVelocity(w->body), -5) << "contacts changed it";
}

TEST_F(SpinnersTest, CrossNeverTurnsFasterThanItsLimit) {
  auto s = makeStage();
  auto c = MObjectCross::make(s.get(), 26, 0, cpv(512, 384), 1.0f);
  s->objectsadd(c);
  // One value for each direction, since the limit of about 23.56 rad/s applies to the size of the
  // spin and not its sign.
  for (float w : {-1000.0f, 1e6f}) {
    cpBodySetAngularVelocity(c->body, w);
    frames(*s, 1);
    EXPECT_LE(std::fabs(cpBodyGetAngularVelocity(c->body)), 7.5 * M_PI + 1e-4) << w;
  }
}

TEST_F(SpinnersTest, DroppedWheelIsPinnedWhereItLands) {
  auto s = makeStage();
  auto w = MObjectWheel::make(s.get(), 27, 0, cpv(300, 300), 1.0f);
  s->objectsadd(w);
  w->mouse_start(cpv(300, 300));
  // The pin holds the wheel to a fixed point, so it has to go while the wheel is dragged and is
  // made anew at the drop.
  EXPECT_EQ(w->joint(), nullptr);
  w->mouse_update(cpv(700, 200));
  w->mouse_end();
  ASSERT_NE(w->joint(), nullptr);
  // This is 0.8 s of stage time under gravity, long enough for an unpinned wheel to fall far away
  // from the drop point.
  frames(*s, 60);
  EXPECT_LT(cpvdist(pos(*w), cpv(700, 768 - 200)), 1.0);
  auto c = MObjectCross::make(s.get(), 26, 0, cpv(300, 300), 1.0f);
  s->objectsadd(c);
  c->mouse_start(cpv(300, 300));
  // The second bar leaves the space during the drag and must come back at the drop, or the cross
  // would collide with one bar.
  EXPECT_FALSE(cpSpaceContainsShape(s->space(), c->getshape2()));
  c->mouse_update(cpv(200, 100));
  c->mouse_end();
  EXPECT_TRUE(cpSpaceContainsShape(s->space(), c->getshape2()));
  frames(*s, 60);
  EXPECT_LT(cpvdist(pos(*c), cpv(200, 768 - 100)), 1.0);
}

TEST_F(SpinnersTest, StaticAndMovingChangesKeepPinAndBars) {
  auto s = makeStage();
  auto c = MObjectCross::make(s.get(), 26, 1, cpv(300, 300), 1.0f);
  auto w = MObjectWheel::make(s.get(), 27, 1, cpv(700, 300), 1.0f);
  s->objectsadd(c);
  s->objectsadd(w);
  EXPECT_EQ(c->joint(), nullptr) << "a static body needs no pin";
  // Starting from static, this goes to moving, back to static and to moving again, so the pin is
  // made, dropped and made once more.
  for (int t : {0, 1, 0}) {
    c->typeupdate(t);
    w->typeupdate(t);
    frames(*s, 30);
    EXPECT_EQ(c->joint() != nullptr, t == 0);
    EXPECT_EQ(w->joint() != nullptr, t == 0);
    EXPECT_LT(cpvdist(pos(*c), cpv(300, 468)), 1.0);
    EXPECT_LT(cpvdist(pos(*w), cpv(700, 468)), 1.0);
    EXPECT_TRUE(cpSpaceContainsShape(s->space(), c->getshape2()));
    // Friction belongs to the shape, so it must still be 1 after each type change.
    EXPECT_DOUBLE_EQ(cpShapeGetFriction(w->shape), 1);
  }
  // Made static, a wheel lets its ropes go (one to a static ball could never be solved).
  auto anchor = ball(*s, 0, 1, 700, 100, 0.3f);
  s->jointsadd(MJoint::make(s.get(), 0, w->body, anchor->body, cpvzero, cpvzero));
  ASSERT_EQ(s->joints().size(), 1u);
  w->typeupdate(1);
  EXPECT_TRUE(s->joints().empty());
  frames(*s, 2);
  c->shapetransformupdate(2.0f);
  EXPECT_DOUBLE_EQ(cpBodyGetMass(c->body), 0.1);
  s->removeobject(c);
  s->removeobject(w);
  // Stepping after the removals would bring out a pin or bar still pointing at a body that is
  // gone.
  frames(*s, 5);
}

TEST_F(SpinnersTest, ScaleObjectMovesInSlowMotion) {
  auto s = makeStage();
  // Gravity becomes -2500, so after 0.8 s the ball moves at 2000 and the scale object at 125,
  // under their limits of 5000 and 1250. A clamped speed would spoil the ratio.
  s->physic_gravity_ratio = 0.5f;  // both stay under their speed limits
  s->physic_gravity_update();
  auto sc = MObjectScale::make(s.get(), 28, 0, cpv(200, 100), 0.5f);
  s->objectsadd(sc);
  auto b = ball(*s, 0, 0, 800, 100, 0.5f);
  const double y0s = pos(*sc).y, y0b = pos(*b).y;
  frames(*s, 60);
  const double ds = y0s - pos(*sc).y, db = y0b - pos(*b).y;
  ASSERT_GT(db, 100);
  // Distance and velocity both shrink by 1/16, the square of a time scale of 1/4, while the speed
  // limit shrinks just by 1/4: 5000 becomes 1250. With a scale of 0.5 it becomes 2500.
  EXPECT_NEAR(ds / db, 1.0 / 16, 1e-9);
  EXPECT_NEAR(cpBodyGetVelocity(sc->body).y / cpBodyGetVelocity(b->body).y, 1.0 / 16, 1e-9);
  EXPECT_FLOAT_EQ(sc->vellimit, 1250);
  cpBodySetVelocity(sc->body, cpv(0, -4000));
  frames(*s, 1);
  EXPECT_LE(cpvlength(cpBodyGetVelocity(sc->body)), 1250 + 1e-6);
  s->scaletimescale = 0.5f;
  s->scaletimeupdate();
  EXPECT_FLOAT_EQ(sc->vellimit, 2500);
}

TEST_F(SpinnersTest, PlanetUpdateEndsTheSlowMotion) {
  auto s = makeStage();
  auto sc = MObjectScale::make(s.get(), 28, 0, cpv(200, 100), 0.5f);
  s->objectsadd(sc);
  auto p = MObjectPlanet::make(s.get(), 21, 1, cpv(800, 600), 1.0f);
  s->objectsadd(p);
  s->physic_planets_add(p);
  s->physic_gravity_update();
  s->physic_planet_updateobjects();
  EXPECT_TRUE(sc->hasplanetgravity());
  s->removeobject(p);
  EXPECT_FALSE(sc->hasplanetgravity());
  auto b = ball(*s, 0, 0, 800, 100, 0.5f);
  // No frame has run yet, so both objects start from rest and equal gravity must give equal drops.
  const double y0s = pos(*sc).y, y0b = pos(*b).y;
  frames(*s, 10);
  EXPECT_NEAR(y0s - pos(*sc).y, y0b - pos(*b).y, 1e-6) << "normal pace";
}

TEST_F(SpinnersTest, AngleJointHoldsDistanceAndHalfTurn) {
  auto s = makeStage();
  auto a = ball(*s, 0, 1, 400, 300, 0.5f);
  auto b = ball(*s, 1, 0, 600, 300, 0.5f);
  EXPECT_EQ(MJointAngle::make(s.get(), nullptr, b->body, cpvzero, cpvzero), nullptr);
  // A joint needs two different bodies; a missing body or the same one twice gives null.
  EXPECT_EQ(MJointAngle::make(s.get(), a->body, a->body, cpvzero, cpvzero), nullptr);
  auto j = MJointAngle::make(s.get(), a->body, b->body, cpvzero, cpvzero);
  ASSERT_NE(j, nullptr);
  frames(*s, 120);
  EXPECT_NEAR(cpvdist(pos(*a), pos(*b)), 200, 15.0) << "a stiff link (Chipmunk lets it give a little)";
  const double rel = cpBodyGetAngle(b->body) - cpBodyGetAngle(a->body);
  // The moving ball may turn between 0 and half a turn relative to the static one, with 0.05
  // allowed for the solver's give.
  EXPECT_GE(rel, -0.05);
  EXPECT_LE(rel, M_PI + 0.05);
  const tarvo::Value d = j->joint2dict();
  EXPECT_FALSE(d.contains("shape_type"));
  EXPECT_FLOAT_EQ(static_cast<float>(d.realFor("bodyA.pos.x")), 400.0f);
  EXPECT_EQ(d.size(), 8u);
  EXPECT_FLOAT_EQ(j->color[3], 1.0f);
  j.reset();
  frames(*s, 5);
}

}  // namespace
}  // namespace stagetest

namespace stagetest {
namespace {

int constraintsIn(cpSpace* space) {
  int n = 0;
  // A lambda without captures can be passed as Chipmunk's plain function pointer, so the counter
  // travels through the data argument.
  cpSpaceEachConstraint(space, [](cpConstraint*, void* d) { ++*static_cast<int*>(d); }, &n);
  return n;
}
int bodiesIn(cpSpace* space) {
  int n = 0;
  cpSpaceEachBody(space, [](cpBody*, void* d) { ++*static_cast<int*>(d); }, &n);
  return n;
}

// Every kind, static and moving: dragged, dropped, stepped, then removed,
// leaves nothing of itself in the space.
TEST_F(SpinnersTest, EveryKindLeavesTheSpaceWhole) {
  for (int code : {20, 21, 22, 23, 26, 27, 28}) {
    for (int type : {0, 1}) {
      auto s = makeStage();
      // Counted before anything is placed, because the stage may have shapes and bodies of its
      // own.
      const int shapes0 = static_cast<int>(s->physic_get_shapes().size()), bodies0 = bodiesIn(s->space());
      auto o = object(*s, code, type, 400, 300, 0.6f);
      ASSERT_NE(o, nullptr) << code;
      auto b = ball(*s, 0, 0, 400, 100, 0.3f);
      frames(*s, 10);
      o->mouse_start(cpv(400, 300));
      o->mouse_update(cpv(500, 250));
      frames(*s, 2);
      o->mouse_end();
      frames(*s, 10);
      // Switches to the other type, so the two passes cover both directions of the change after a
      // drag.
      o->typeupdate(1 - type);
      frames(*s, 5);
      s->removeobject(o);
      // The ball may already be gone when the object is a black hole, so removing it again has to
      // be harmless.
      s->removeobject(b);
      EXPECT_EQ(static_cast<int>(s->physic_get_shapes().size()), shapes0) << code << " type " << type;
      // Compared with zero, not with an earlier count: the pins of crosses and wheels must have
      // gone with their objects.
      EXPECT_EQ(constraintsIn(s->space()), 0) << code << " type " << type;
      EXPECT_EQ(bodiesIn(s->space()), bodies0) << code << " type " << type;
      frames(*s, 2);
    }
  }
}

}  // namespace
}  // namespace stagetest
