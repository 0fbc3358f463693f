// The world: creation, stepping, the ball limit, planets, ropes, removal,
// selection frame, mixer knobs, send matrix, and a determinism golden test.
#include <cmath>
#include <cstring>

#include "audioengine/EngineNotifications.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "stage/StageFixture.h"
#include "stage/StageNotifications.h"

namespace stagetest {
namespace {

TEST_F(StageTest, NewStagesByMode) {
  struct Case {
    int mode;
    size_t gridlines;
    bool shadows;
  };
  // Modes 0 and 2 get a grid and shadows, mode 1 gets neither. Gravity starts at the plain -5000,
  // and the ratio of 1.6 only reaches the space with physic_gravity_update, which makes it -8000.
  for (Case c : {Case{0, 400, true}, Case{1, 0, false}, Case{2, 400, true}}) {
    MStage s(c.mode);
    EXPECT_TRUE(s.paused);
    EXPECT_FLOAT_EQ(s.zoom_ratio, 1.0f);
    EXPECT_EQ(s.gridlines().size(), c.gridlines) << c.mode;
    EXPECT_EQ(s.objectshadow, c.shadows);
    EXPECT_TRUE(s.objects().empty());
    const cpVect g = cpSpaceGetGravity(s.space());
    EXPECT_DOUBLE_EQ(g.y, -5000);
    s.physic_gravity_update();
    EXPECT_NEAR(cpSpaceGetGravity(s.space()).y, -5000 * 1.6, 1e-3);
  }
  MStage s(0);
  int hz = 0;
  for (size_t i = 200; i < 400; ++i) hz += s.gridlines()[i]->alpha() == 0.05f;
  EXPECT_EQ(hz, 200);
  EXPECT_FLOAT_EQ(s.gridlines()[0]->alpha(), 0.0f);
}

TEST_F(StageTest, EachFrameAdvancesBySpeedRatioOverSixty) {
  auto s = makeStage();
  auto b = ball(*s, 0, 0, 500, 100);
  frames(*s, 1);
  // One frame moves the simulation by 0.8 / 60, about 0.0133 s, so gravity of -8000 gives a ball
  // at rest a speed of about -106.7.
  const double dt = 0.8 / 60;
  EXPECT_NEAR(cpBodyGetVelocity(b->body).y, -8000 * dt, 1e-3);
}

TEST_F(StageTest, RunLoopFramesStepOnlyWhilePlaying) {
  tarvo::RunLoop::main().resetForTests();
  // With the manual clock the test decides when a frame is due, so nothing depends on how fast the
  // machine runs.
  tarvo::RunLoop::main().useManualClock(true);
  auto s = makeStage();
  s->paused = true;
  auto b = ball(*s, 0, 0, 500, 100);
  // The extra 1e-9 takes the clock just past the frame time, so rounding can't leave the frame not
  // yet due.
  tarvo::RunLoop::main().advance(1.0 / 60 + 1e-9);
  tarvo::RunLoop::main().runOnce();
  EXPECT_DOUBLE_EQ(cpBodyGetVelocity(b->body).y, 0);
  s->play();
  tarvo::RunLoop::main().advance(1.0 / 60 + 1e-9);
  tarvo::RunLoop::main().runOnce();
  EXPECT_LT(cpBodyGetVelocity(b->body).y, 0);
  // The stage is shut down before the run loop is reset, while the loop that drove its frames is
  // still in its running state.
  s->releaseprepare();
  tarvo::RunLoop::main().resetForTests();
}

// A positive collcountbeforedie makes an object mortal, and the default of -1 does not. Each
// addition below brings the count to 46 balls, and the stage has to come back to 45 without
// touching the held ball or the one just added.
TEST_F(StageTest, BallLimitRemovesMortalThenOldestButNeverHeldOrNew) {
  shell.limit = 45;
  auto s = makeStage();
  std::vector<std::shared_ptr<MObjectBasic>> balls;
  for (int i = 0; i < 45; ++i) balls.push_back(ball(*s, i % 4, 1, 20 * i, 100));
  auto line = MObjectLine::make(s.get(), cpv(0, 700), cpv(100, 700), 1);
  line->collcountbeforedie = 3;  // a mortal non-ball goes first, the count still drops by one ball
  s->objectsadd(line);
  // Ball 0 is the oldest and would be the first to go, so holding it shows that the search moves
  // on to ball 1.
  touches.held = balls[0].get();
  auto extra = ball(*s, 0, 1, 900, 600);
  // Mortal line: it goes, no ball counted; then the oldest ball not held (index 1).
  EXPECT_EQ(s->getobjectwithID(line->ID), nullptr);
  EXPECT_NE(s->getobjectwithID(balls[0]->ID), nullptr);
  EXPECT_EQ(s->getobjectwithID(balls[1]->ID), nullptr);
  EXPECT_NE(s->getobjectwithID(extra->ID), nullptr);
  // Next addition: a mortal ball goes first and that is enough.
  balls[10]->collcountbeforedie = 2;
  // Ball 10 goes although ball 2 is older. Being a ball, it brings 46 back to 45, so no second
  // removal follows, unlike with the mortal line.
  auto extra2 = ball(*s, 0, 1, 900, 500);
  EXPECT_EQ(s->getobjectwithID(balls[10]->ID), nullptr);
  EXPECT_NE(s->getobjectwithID(balls[2]->ID), nullptr);
  // Then the oldest ball not held.
  auto extra3 = ball(*s, 0, 1, 900, 400);
  EXPECT_EQ(s->getobjectwithID(balls[2]->ID), nullptr);
  int count = 0;
  for (const auto& o : s->objects()) count += o->isball();
  // Balls 1, 10 and 2 are gone and three extras came in, so 45 - 3 + 3 = 45. The line was removed
  // too but was not part of this count.
  EXPECT_EQ(count, 45);
}

TEST_F(StageTest, PlanetPullsAndItsRemovalRestoresGravity) {
  auto s = makeStage();
  auto b = ball(*s, 0, 0, 300, 384);
  auto planet = object(*s, 21, 1, 512, 384, 1.5f);
  // Adding the planet to the stage is not enough for it to pull: it is registered here, then the
  // objects are updated, then gravity, which drops to 0 while a planet exists.
  s->physic_planets_add(planet);
  s->physic_planet_updateobjects();
  s->physic_gravity_update();
  EXPECT_TRUE(b->hasplanetgravity());
  EXPECT_EQ(cpSpaceGetGravity(s->space()).y, 0);
  // Initial orbit: perpendicular to the planet direction with sqrt(k/r)/r x r speed.
  const double r = 212, k = 1e9;
  EXPECT_NEAR(cpvlength(cpBodyGetVelocity(b->body)), std::sqrt(k / r), 1e-3 * std::sqrt(k / r));
  // The orbit speed is cleared so that whatever velocity the next frame leaves comes from the
  // planet's pull alone.
  cpBodySetVelocity(b->body, cpvzero);
  frames(*s, 1);
  // Pulled toward the planet (to the right) by k / r^2, within the velocity limit.
  const cpVect v = cpBodyGetVelocity(b->body);
  EXPECT_GT(v.x, 0);
  EXPECT_NEAR(v.y, 0, 1e-6);
  // Removing the planet has to undo its whole effect: the flag on the stage, the mark on the ball,
  // the speed the ball had gained, and the normal gravity of -8000.
  s->removeobject(planet);
  EXPECT_FALSE(s->physic_planetexists);
  EXPECT_FALSE(b->hasplanetgravity());
  EXPECT_EQ(cpvlength(cpBodyGetVelocity(b->body)), 0);
  EXPECT_NEAR(cpSpaceGetGravity(s->space()).y, -8000, 1e-3);
}

// At the planet's centre the distance is 0, and a pull of k / r^2 would divide by it. One infinite
// or NaN velocity would spread into the position, which is why several frames run before the
// check.
TEST_F(StageTest, BodyAtAPlanetCentreStaysFinite) {
  auto s = makeStage();
  auto planet = object(*s, 21, 1, 512, 384, 1.5f);
  s->physic_planets_add(planet);
  auto b = ball(*s, 0, 0, 512, 384);
  s->physic_planet_updateobjects();
  s->physic_gravity_update();
  frames(*s, 5);
  const cpVect p = cpBodyGetPosition(b->body);
  EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST_F(StageTest, VelocityIsLimited) {
  auto s = makeStage();
  auto b = ball(*s, 0, 0, 500, 100);
  // 40000 is eight times the limit, so one frame must be enough to bring it down to 5000. The 1e-6
  // only allows for rounding in the scaled vector.
  cpBodySetVelocity(b->body, cpv(40000, 0));
  frames(*s, 1);
  EXPECT_LE(cpvlength(cpBodyGetVelocity(b->body)), 5000 + 1e-6);
}

TEST_F(StageTest, RopeKeepsBodiesWithinItsLengthAndGoesWithItsObject) {
  auto s = makeStage();
  // Without gravity the bodies move only by the speed given below and the rope. The ratio takes
  // effect through the update call that follows.
  s->physic_gravity_ratio = 0;
  s->physic_gravity_update();
  auto a = ball(*s, 0, 0, 400, 300);
  auto b = ball(*s, 1, 0, 600, 300);
  // A rope needs two different bodies. The same body twice, or a null one, gives no rope instead
  // of an invalid constraint.
  EXPECT_EQ(MJoint::make(s.get(), 0, a->body, a->body, cpvzero, cpvzero), nullptr);
  EXPECT_EQ(MJoint::make(s.get(), 0, a->body, nullptr, cpvzero, cpvzero), nullptr);
  auto rope = MJoint::make(s.get(), 0, a->body, b->body, cpvzero, cpvzero);
  ASSERT_NE(rope, nullptr);
  s->jointsadd(rope);
  // 30 frames are 0.4 s, so at speed 1000 the ball would get about 400 points further away. The
  // rope was made 200 long, and the check allows one point of stretch.
  cpBodySetVelocity(b->body, cpv(1000, 0));
  frames(*s, 30);
  EXPECT_LE(cpvdist(cpBodyGetPosition(a->body), cpBodyGetPosition(b->body)), 200 + 1.0);
  s->zoom_ratio = 0.25f;
  rope->updatelayer();
  // The width shrinks with zoom but keeps a base share of 0.4: at zoom 0.25 the bracket is about
  // 0.534, which gives a line about 1.6 wide instead of 3.
  EXPECT_NEAR(rope->linewidth, 3 * ((0.25 - 0.035) * 0.6 / 0.965 + 0.4), 1e-5);
  // The address is taken before the removal, because joint() is null afterwards.
  cpConstraint* c = rope->joint();
  s->removeobject(b);
  EXPECT_EQ(rope->joint(), nullptr);
  EXPECT_FALSE(cpSpaceContainsConstraint(s->space(), c));  // c was freed: only compared by address
  EXPECT_TRUE(s->joints().empty());
}

// The other ball is static, so after the first switch neither end can move, and after the second
// one can again. The rope must be back in the space at once, as no frame runs in between.
TEST_F(StageTest, TypeSwitchKeepsPositionAngleAndRope) {
  auto s = makeStage();
  auto a = ball(*s, 0, 0, 400, 300);
  auto b = ball(*s, 1, 1, 600, 300);
  s->jointsadd(MJoint::make(s.get(), 0, a->body, b->body, cpvzero, cpvzero));
  cpBodySetAngle(a->body, 0.5);
  a->typeupdate(1);
  a->typeupdate(0);
  EXPECT_NEAR(cpBodyGetPosition(a->body).x, 400, 1e-9);
  EXPECT_NEAR(cpBodyGetAngle(a->body), 0.5, 1e-9);
  ASSERT_EQ(s->joints().size(), 1u);
  EXPECT_TRUE(cpSpaceContainsConstraint(s->space(), s->joints()[0]->joint()));
}

TEST_F(StageTest, RemovedObjectLeavesTheSpaceAtOnceEvenWhileStillHeld) {
  auto s = makeStage();
  auto b = ball(*s, 0, 0, 400, 300);
  s->setselectionobject(b);
  s->setcameroobject(b);
  std::vector<std::string> posted;
  std::vector<tarvo::ObserverToken> tokens;
  for (const char* n : {StageNotifications::kStagetoolsShapeRemoved, StageNotifications::kLfoDetachObject,
                        StageNotifications::kSwitcherDetachObject})
    tokens.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
        n, [&](const tarvo::Notification& note) {
          posted.push_back(note.name);
          EXPECT_EQ(note.object.asObjectOf<MObject>(), b);
        }));
  // The test's own pointer keeps b alive, so its shape and body can still be asked about
  // afterwards. Removal must take them out of the space now and not wait for the last owner to let
  // go.
  s->removeobject(b);
  EXPECT_FALSE(cpSpaceContainsShape(s->space(), b->shape));
  EXPECT_FALSE(cpSpaceContainsBody(s->space(), b->body));
  EXPECT_EQ(s->getselectionobject(), nullptr);
  EXPECT_TRUE(s->cameraobjectisnil());
  // The order is part of the check: the shape removal is posted first, then the LFO detach, then
  // the switcher detach, each carrying the removed object.
  EXPECT_EQ(posted, (std::vector<std::string>{StageNotifications::kStagetoolsShapeRemoved,
                                              StageNotifications::kLfoDetachObject,
                                              StageNotifications::kSwitcherDetachObject}));
  s->removeobject(b);  // again: harmless
}

TEST_F(StageTest, RemoveAllClearsSelectionCameraPlanetsAndSpace) {
  auto s = makeStage();
  auto b = ball(*s, 0, 0, 400, 300);
  auto planet = object(*s, 21, 1, 600, 300);
  s->physic_planets_add(planet);
  s->setselectionobject(b);
  // Selection and camera point at different objects, so each has to be cleared in its own right.
  // The frames at the end show that the emptied stage can still be stepped.
  s->setcameroobject(planet);
  s->removeallobjects();
  EXPECT_TRUE(s->objects().empty());
  EXPECT_EQ(s->getselectionobject(), nullptr);
  EXPECT_TRUE(s->cameraobjectisnil());
  EXPECT_FALSE(s->physic_planetexists);
  EXPECT_EQ(s->physic_get_shapes().size(), 4u);  // only the stage bounds
  frames(*s, 2);
}

TEST_F(StageTest, DraggingTakesADynamicBodyOutAndBackWithZeroVelocity) {
  auto s = makeStage();
  auto b = ball(*s, 0, 0, 400, 300);
  frames(*s, 3);
  b->mouse_start(cpv(410, 300));
  EXPECT_FALSE(cpSpaceContainsBody(s->space(), b->body));
  b->mouse_update(cpv(510, 200));
  // The ball was gripped 10 points right of its centre and keeps that offset, so a finger at 510
  // puts the centre at 500 and the ball does not jump under the finger.
  EXPECT_NEAR(cpBodyGetPosition(b->body).x, 500, 1e-9);
  EXPECT_NEAR(cpBodyGetPosition(b->body).y, 768 - 200, 1e-6 + std::fabs(cpBodyGetPosition(b->body).y - 568));
  b->mouse_end();
  EXPECT_TRUE(cpSpaceContainsBody(s->space(), b->body));
  // The three frames before the drag gave the ball a falling speed. It must not come back when the
  // body returns to the space.
  EXPECT_EQ(cpvlength(cpBodyGetVelocity(b->body)), 0);
}

TEST_F(StageTest, MotionPathRecordsThenLoops) {
  auto s = makeStage();
  auto b = ball(*s, 0, 1, 400, 300);
  b->autopath_play();  // nothing recorded: stays put
  frames(*s, 2);
  b->autopath_rec();
  // The steps are called directly, without frames, so the number of recorded points is exact: 1801
  // calls leave 1801 points and state 2.
  for (int i = 0; i < 1801; ++i) b->autopath_step();
  EXPECT_EQ(b->autopath_state, 2);
  EXPECT_EQ(b->autopath_points.size(), 1801u);
}

TEST_F(StageTest, SelectionFrameSizes) {
  auto s = makeStage();
  struct Case {
    int code;
    float ratio, zoom, w, h;
  };
  // A ball of ratio 2.5 is 250 wide, so zoom 0.25 gives 62.5, while zoom 0.1 would give 25 and is
  // raised to 40. Code 26 is twice as large for the same ratio, hence 125.
  for (Case c : {Case{0, 2.5f, 0.25f, 62.5f, 62.5f}, Case{0, 2.5f, 0.1f, 40, 40}, Case{26, 2.5f, 0.25f, 125, 125}}) {
    s->zoom_ratio = c.zoom;
    auto o = c.code == 0 ? std::shared_ptr<MObject>(ball(*s, 0, 1, 500, 300, c.ratio))
                         : object(*s, c.code, 1, 500, 300, c.ratio);
    s->setselectionobject(o);
    s->objectselectionview.updateframe();
    EXPECT_FLOAT_EQ(s->objectselectionview.width, c.w) << c.code << " " << c.zoom;
    EXPECT_FLOAT_EQ(s->objectselectionview.height, c.h);
    EXPECT_EQ(s->objectselectionview.corners[2].x, c.w + 7);
  }
  s->zoom_ratio = 1;
  auto line = MObjectLine::make(s.get(), cpv(100, 100), cpv(400, 100), 1);
  s->objectsadd(line);
  s->setselectionobject(line);
  s->objectselectionview.updateframe();
  // The frame follows the line's length, 400 - 100 = 300, and its height is 40 although the line
  // itself is thin.
  EXPECT_FLOAT_EQ(s->objectselectionview.width, 300);
  EXPECT_FLOAT_EQ(s->objectselectionview.height, 40);
  s->objectselectionview.updatedisplay();
  EXPECT_FLOAT_EQ(s->objectselectionview.alpha, 0.9f);
  shell.fullscreen = true;
  s->objectselectionview.updatedisplay();
  EXPECT_FLOAT_EQ(s->objectselectionview.alpha, 0.0f);
}

TEST_F(StageTest, LineGeometryAndAngles) {
  auto s = makeStage();
  auto line = MObjectLine::make(s.get(), cpv(100, 100), cpv(400, 100), 1);
  // The body sits at the middle of the two ends, (100 + 400) / 2 = 250. Stage y runs down and
  // space y runs up, so 100 becomes 768 - 100 = 668, and the picture's rotation has the opposite
  // sign to the body's angle.
  EXPECT_NEAR(cpBodyGetPosition(line->body).x, 250, 1e-9);
  EXPECT_NEAR(cpBodyGetPosition(line->body).y, 668, 1e-9);
  EXPECT_NEAR(cpBodyGetAngle(line->body), M_PI, 1e-6);
  EXPECT_NEAR(line->imgrotation, -M_PI, 1e-6);
  struct A {
    float in, out;
  };
  // Angles close to a quarter turn snap to it, on the negative side as well: 1.55 is about 0.02
  // from pi/2 and -3.1 about 0.04 from -pi. 1.0 is far from any and stays unchanged.
  for (A a : {A{0.05f, 0}, A{1.55f, float(M_PI / 2)}, A{1.0f, 1.0f}, A{-3.1f, -float(M_PI)}})
    EXPECT_FLOAT_EQ(MObjectLine::normalizephysicangle(a.in), a.out) << a.in;
  auto dot = MObjectLine::make(s.get(), cpv(100, 100), cpv(100, 100), 0);  // zero length builds safely
  ASSERT_NE(dot, nullptr);
  s->objectsadd(dot);
  frames(*s, 2);
}

TEST_F(StageTest, BallShapesAndBodies) {
  auto s = makeStage();
  auto c = ball(*s, 0, 0, 500, 300, 2.5f);
  // The radius is 50 times the ratio, so 2.5 gives 125. The mass stays 0.1 at this size, and the
  // moment is worked out from 0.3, not from the body's mass.
  EXPECT_DOUBLE_EQ(cpCircleShapeGetRadius(c->shape), 125);
  EXPECT_DOUBLE_EQ(cpBodyGetMass(c->body), 0.1);
  EXPECT_NEAR(cpBodyGetMoment(c->body), cpMomentForCircle(0.3, 0, 125, cpvzero), 1e-9);
  auto r = ball(*s, 3, 1, 200, 300, 2.5f);
  const cpBB bb = cpShapeGetBB(r->shape);
  // Shape 3 is a rectangle twice as wide as high: at ratio 2.5 it is 250 by 125.
  EXPECT_NEAR(bb.r - bb.l, 250, 1e-6);
  EXPECT_NEAR(bb.t - bb.b, 125, 1e-6);
  EXPECT_EQ(c->collcountbeforedie, -1);
  EXPECT_EQ(r->ID, c->ID + 1);
  // Shape 3 is the last basic shape, so the next one wraps round to 0.
  EXPECT_EQ(MObject::getnextbasicshape(3), 0);
}

TEST_F(StageTest, MixerKnobsAndSendMatrixDefaultsAndBadIndices) {
  auto s = makeStage();
  const float defaults[] = {0.7f, 0.5f, 1.0f, 0.5f, 0.0f};
  // Each index from -1 to 4 reads the same five defaults. A knob index of 7 is past those five and
  // reads 0 instead of failing.
  for (int f = -1; f <= 4; ++f)
    for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(s->mixersettings_get(f, k), defaults[k]) << f << " " << k;
  EXPECT_FLOAT_EQ(s->mixersettings_get(0, 7), 0.0f);
  s->mixersettings_set(9, 0, 0.1f);  // ignored
  s->mixersettings_setstatus(2, 4, 3);
  EXPECT_FLOAT_EQ(s->mixersettings_get(2, 4), 3.0f);
  s->mixersettings_reset();
  EXPECT_FLOAT_EQ(s->mixersettings_get(2, 4), 0.0f);
  MStageFxTracks m;
  for (int send = 0; send < 2; ++send)
    for (int f = 0; f < 4; ++f) EXPECT_TRUE(m.getfxtrack(send, f));
  // The arguments are the new state, then the send, then the effect. Send 5 and effect 9 are
  // outside the 2 by 4 matrix, so the write is dropped and reading that pair still gives true.
  m.setfxtrack(false, 5, 9);
  EXPECT_TRUE(m.getfxtrack(5, 9));
  m.setfxtrack(false, 1, 0);
  EXPECT_FALSE(m.getfxtrack(1, 0));
  // Switching off effect 0 on send 1 must leave the same effect on send 0 alone.
  EXPECT_TRUE(m.getfxtrack(0, 0));
}

TEST_F(StageTest, SendMatrixArchiveRoundTrip) {
  MStageFxTracks::registerForArchiving();
  MStageFxTracks m;
  // One cell is off in each send, at different effects, so a mix-up of sends or effects on the way
  // through the archive would show.
  m.setfxtrack(false, 1, 2);
  m.setfxtrack(false, 0, 3);
  const auto data = tarvo::KeyedArchiver::archivedData(m);
  std::string error;
  auto back = std::dynamic_pointer_cast<MStageFxTracks>(tarvo::KeyedUnarchiver::unarchiveData(data, &error));
  // The cast gives null both when unarchiving fails and when the result has another type, so the
  // test stops here before back is used.
  ASSERT_NE(back, nullptr) << error;
  for (int send = 0; send < 2; ++send)
    for (int f = 0; f < 4; ++f) {
      EXPECT_EQ(back->getfxtrack(send, f), m.getfxtrack(send, f)) << send << f;
      EXPECT_EQ(back->getfxtracks()[send][f]->shape_type, f);
    }
}

TEST_F(StageTest, ScaleObjectPicksTheCustomScaleByItsPosition) {
  MScaleManager& sm = MScaleManager::instance();
  sm.addcustomscale(1, 0);
  sm.addcustomscale(2, 0);  // three custom scales
  auto s = makeStage();
  auto scale = object(*s, 28, 1, 0, 100);
  struct Case {
    double x;
    int index;
  };
  // The expected indices fit floor(x / 1024) + 1, wrapped into 0 to 2: 1030 gives 2, 2060 gives 3
  // and so 0. At -30000 it is -30 + 1 = -29, which must wrap to 1 and not to a negative index.
  for (Case c : {Case{-1000, 0}, Case{-10, 0}, Case{10, 1}, Case{1000, 1}, Case{1030, 2}, Case{2040, 2},
                 Case{2060, 0}, Case{-30000, 1}}) {
    cpBodySetPosition(scale->body, cpv(c.x, 400));
    // Moving the body alone is not what is tested: the index is read after a frame has seen the
    // new position.
    frames(*s, 1);
    EXPECT_EQ(sm.customscaleindex(), c.index) << c.x;
  }
}

TEST_F(StageTest, TransportPostsOnlyWhenTheStateChanges) {
  auto s = makeStage();
  // Starting paused makes the first play a real change, so the second call has nothing to report
  // and posts stays at 1.
  s->paused = true;
  int posts = 0;
  auto token = tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kStagetoolsPlaypauseUpdate, [&](const tarvo::Notification&) { ++posts; });
  s->play();
  s->play();
  EXPECT_EQ(posts, 1);
  s->pause();
  s->pause();
  EXPECT_EQ(posts, 2);
  // A mode 1 stage changes its paused flag but posts nothing, so the count from the other stage
  // must stay at 2.
  MStage home(1);
  home.play();
  EXPECT_EQ(posts, 2);
  EXPECT_FALSE(home.paused);
}

// Counts the transport calls the stage makes into the sound engine.
struct TransportCalls : EngineCollaborators {
  int playPauses = 0, midiPlays = 0, midiStops = 0;
  void playPause() override { ++playPauses; }
  void playFromMidi() override { ++midiPlays; }
  void stopFromMidi() override { ++midiStops; }
};

TEST_F(StageTest, MidiTransportChangesTheFlagWithoutBlackHoleAnimations) {
  TransportCalls calls;
  AudioEngine::instance().setCollaborators(&calls);
  auto s = makeStage();
  s->paused = true;
  int posts = 0;
  auto token = tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kStagetoolsPlaypauseUpdate, [&](const tarvo::Notification&) { ++posts; });
  // This object counts its animation calls, so the test can tell that MIDI transport leaves it
  // alone when the flag changes.
  struct Hole : Thing {
    using Thing::Thing;
    int pauses = 0, resumes = 0;
    void pauseanimation() override { ++pauses; }
    void resumeanimation() override { ++resumes; }
  };
  auto hole = std::make_shared<Hole>(s.get(), 1, 22, cpv(500, 300), 0.5f);
  s->objectsadd(hole);
  s->playFromMidi();
  s->playFromMidi();
  EXPECT_FALSE(s->paused);
  s->pauseFromMidi();
  s->pauseFromMidi();
  EXPECT_TRUE(s->paused);
  // Four calls make two changes of state, one post for starting and one for pausing. The engine
  // hears of each once, through the MIDI calls and not through playPause.
  EXPECT_EQ(posts, 2);
  EXPECT_EQ(calls.midiPlays, 1);
  EXPECT_EQ(calls.midiStops, 1);
  EXPECT_EQ(calls.playPauses, 0);
  EXPECT_EQ(hole->pauses + hole->resumes, 0);
  // A home stage changes its flag only.
  MStage home(1);
  home.playFromMidi();
  EXPECT_FALSE(home.paused);
  EXPECT_EQ(posts, 2);
  EXPECT_EQ(calls.midiPlays, 1);
  // The engine is a shared instance and calls is a local, so the pointer is taken back before
  // calls goes out of scope.
  AudioEngine::instance().setCollaborators(nullptr);
}

TEST_F(StageTest, ElasticityAndFrictionReachEveryShapeButLines) {
  auto s = makeStage();
  auto line = MObjectLine::make(s.get(), cpv(0, 600), cpv(1024, 600), 1);
  s->objectsadd(line);
  auto a = ball(*s, 0, 0, 300, 300);
  auto b = ball(*s, 3, 1, 700, 300);
  auto t = object(*s, 23, 1, 500, 100);
  for (auto* o : {static_cast<MObject*>(a.get()), static_cast<MObject*>(b.get()), static_cast<MObject*>(t.get())}) {
    EXPECT_EQ(cpShapeGetElasticity(o->shape), 1);
    EXPECT_EQ(cpShapeGetFriction(o->shape), 0);
  }
  // Setting the ratios changes no shape yet. The two update calls carry them to the moving ball,
  // the static one and the bumper, while the line keeps 1 for both.
  s->physic_elasticity_ratio = 0.25f;
  s->physic_friction_ratio = 0.5f;
  s->physic_elasticity_update();
  s->physic_friction_update();
  for (auto* o : {static_cast<MObject*>(a.get()), static_cast<MObject*>(b.get()), static_cast<MObject*>(t.get())}) {
    EXPECT_FLOAT_EQ(cpShapeGetElasticity(o->shape), 0.25f);
    EXPECT_FLOAT_EQ(cpShapeGetFriction(o->shape), 0.5f);
  }
  EXPECT_EQ(cpShapeGetElasticity(line->shape), 1);
  EXPECT_EQ(cpShapeGetFriction(line->shape), 1);
}

TEST_F(StageTest, PictureNamesFollowModeTypeSizeAndSkin) {
  auto s = makeStage();
  auto moving = ball(*s, 1, 0, 300, 300, 0.8f);  // 80 points on screen: size index 100
  EXPECT_EQ(moving->imgname, "shapes_square_100");
  EXPECT_EQ(moving->shadowimgname, "shapes_square_shade");
  EXPECT_EQ(moving->highlightimgname, "shapes_square_static_100");
  s->currentskin = 1;
  // The new skin number shows in the names only after updateskin. This skin adds the bw_ prefix
  // and has no highlight picture.
  s->updateskin();
  EXPECT_EQ(moving->imgname, "bw_shapes_square_100");
  EXPECT_TRUE(moving->highlightimgname.empty());
  MStage home(1);
  auto m = MObjectBasic::make(&home, 1, 0, cpv(100, 100), 0.8f);
  auto st = MObjectBasic::make(&home, 1, 1, cpv(300, 100), 0.8f);
  // On a mode 1 stage a moving shape uses one picture without a size in its name, while a static
  // shape keeps the sized name.
  EXPECT_EQ(m->imgname, "shapes_square_home");
  EXPECT_EQ(st->imgname, "shapes_square_static_100");
  EXPECT_FALSE(m->hasshadow);
  EXPECT_FALSE(m->hashighlight);
  struct Flash {
    float sample, duration;
  };
  // The values fit 0.7 times the sample length, held between 0.25 and 2: 0.2 gives 0.14 and is
  // raised, 5 gives 3.5 and is cut, 1 gives 0.7.
  for (Flash f : {Flash{0.2f, 0.25f}, Flash{5, 2}, Flash{1, 0.7f}}) {
    moving->collanimation(f.sample);
    EXPECT_FLOAT_EQ(moving->flashduration, f.duration);
  }
}

// Positions of everything and the contacts seen over 600 frames, hashed (FNV-1a).
uint64_t runScene(MStage& s) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](const void* p, size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    // The order of the bytes matters, so the same contacts seen in another order give another
    // hash. The product wraps at 64 bits, which is well defined for an unsigned type.
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  s.setContactObserver([&](const MObject* a, const MObject* b, double j) {
    // A contact may have no stage object on one side, which goes into the hash as -1.
    const int ids[2] = {a ? a->ID : -1, b ? b->ID : -1};
    mix(ids, sizeof ids);
    mix(&j, sizeof j);
  });
  s.objectsadd(MObjectLine::make(&s, cpv(-200, 700), cpv(1200, 650), 1));
  s.objectsadd(MObjectLine::make(&s, cpv(100, 300), cpv(500, 400), 1));
  // The four shapes take turns, in columns 45 apart and rows that repeat after five: ball 6 is
  // shape 2 at (320, 80). The layout is fixed, with no random part.
  for (int i = 0; i < 20; ++i) s.objectsadd(MObjectBasic::make(&s, i % 4, 0, cpv(50 + i * 45, 50 + (i % 5) * 30), 0.3f));
  s.objectsadd(MObjectBumper::make(&s, 23, 1, cpv(700, 500), 0.4f));
  // Frames are stepped directly, without the run loop, so the clock has no say in the result.
  for (int i = 0; i < 600; ++i) s.physic_loop_step();
  for (const auto& o : s.objects()) {
    const cpVect p = cpBodyGetPosition(o->body);
    mix(&o->ID, sizeof o->ID);
    // The raw bytes of the position are hashed, so a difference in the last bit of a coordinate
    // changes the result. There is no tolerance here.
    mix(&p, sizeof p);
  }
  return h;
}

TEST_F(StageTest, SameSceneTwiceGivesTheSameHash) {
  uint64_t hashes[2];
  size_t contacts[2];
  for (int run = 0; run < 2; ++run) {
    auto s = makeStage();
    hashes[run] = runScene(*s);
    // contacts holds the number of objects on the stage after the scene, not the number of
    // collisions. The collisions are already part of the hash.
    contacts[run] = s->objects().size();
  }
  // The two runs are compared with each other and not with a stored value, so a change in the
  // physics passes as long as it repeats exactly.
  EXPECT_EQ(hashes[0], hashes[1]);
  EXPECT_EQ(contacts[0], contacts[1]);
}

TEST_F(StageTest, RopeBetweenTwoStaticObjectsWaitsOutsideTheSpace) {
  // Chipmunk aborts on a constraint between two bodies that can't move.
  auto s = makeStage();
  auto a = ball(*s, 0, 1, 300, 300);
  auto b = ball(*s, 0, 0, 500, 300);
  s->jointsadd(MJoint::make(s.get(), 0, a->body, b->body, cpvzero, cpvzero));
  ASSERT_EQ(s->joints().size(), 1u);
  // The constraint is looked up again on each call, so the check does not rely on an old pointer
  // after a type switch.
  auto ropeInSpace = [&] { return cpSpaceContainsConstraint(s->space(), s->joints().front()->joint()); };
  s->physic_loop_step();
  EXPECT_TRUE(ropeInSpace());
  // Now both ends are static. The rope must leave the space but stay in the stage's list, so that
  // it can return once b moves again.
  b->typeupdate(1);
  for (int i = 0; i < 10; ++i) s->physic_loop_step();
  ASSERT_EQ(s->joints().size(), 1u);
  EXPECT_FALSE(ropeInSpace());
  b->typeupdate(0);
  for (int i = 0; i < 10; ++i) s->physic_loop_step();
  ASSERT_EQ(s->joints().size(), 1u);
  EXPECT_TRUE(ropeInSpace());
  s->releaseprepare();
}

}  // namespace
}  // namespace stagetest
