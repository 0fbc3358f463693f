// Planets, black holes and bumpers on a headless stage: a planet turns the
// stage's gravity off and holds a ball in orbit, and its removal gives gravity
// back; a black hole swallows a moving ball; a bumper sends a ball back at
// twice its speed, turned a little, never above the speed limit; the turning
// and pulsing pictures run on the view layer's clock.
#include <cmath>
#include <memory>

#include "platform/ui/Animator.h"
#include "stage/StageFixture.h"
#include "stage/objects/MObjectBlackHole.h"
#include "stage/objects/MObjectBumper.h"
#include "stage/objects/MObjectPlanet.h"

namespace stagetest {
namespace {

// Exercises planets, black holes and bumpers by placing them on a stage, stepping it frame by
// frame and reading the outcome back from the Chipmunk bodies and space. Each test builds its own
// stage, but the animator is shared, so set-up resets it before a test looks at turning or pulsing
// pictures. Physics moves with frames(), pictures with the animator's advance(), and a test drives
// whichever it needs. Positions are passed in view coordinates with y pointing down, while bodies
// report world y, which is 768 minus the view y.
class PlanetsTest : public StageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    tarvo::Animator::shared().resetForTests();
  }
  // Compares addresses, so it also answers for an object the stage has already dropped, as long as
  // the test still holds its own pointer.
  static bool onStage(const MStage& s, const MObject* o) {
    for (const auto& x : s.objects())
      if (x.get() == o) return true;
    return false;
  }
  // Placed the way the placing gesture does it.
  static std::shared_ptr<MObjectPlanet> planet(MStage& s, double x, double y, float r = 2.5f) {
    // The order matters: the planet must be registered before the gravity update can see it, and
    // objects already on the stage change to planet gravity in the last call.
    auto p = MObjectPlanet::make(&s, 21, 1, cpv(x, y), r);
    s.objectsadd(p);
    s.physic_planets_add(p);
    s.physic_gravity_update();
    s.physic_planet_updateobjects();
    return p;
  }
};

TEST_F(PlanetsTest, PlanetIsAStaticDiscOfCode21AndTurnsGravityOff) {
  auto s = makeStage();
  auto p = MObjectPlanet::make(s.get(), 5, 1, cpv(512, 384), 2.5f);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->shape_type, 21) << "whatever code was asked";
  EXPECT_EQ(cpBodyGetType(p->body), CP_BODY_TYPE_STATIC);
  // The radius is 50 times the ratio: 50 * 2.5 = 125.
  EXPECT_DOUBLE_EQ(cpCircleShapeGetRadius(p->shape), 125);
  EXPECT_EQ(cpShapeGetCollisionType(p->shape), StageCollisionTypes::typeFor("planet"));
  s->objectsadd(p);
  s->physic_planets_add(p);
  s->physic_gravity_update();
  EXPECT_EQ(cpSpaceGetGravity(s->space()).y, 0);
  // A ratio that is zero, negative or not finite gives a null pointer instead of an object.
  for (float bad : {0.0f, -1.0f, NAN, INFINITY})
    EXPECT_EQ(MObjectPlanet::make(s.get(), 21, 1, cpv(0, 0), bad), nullptr);
}

TEST_F(PlanetsTest, PlanetHoldsABallInOrbitAndItsRemovalRestoresGravity) {
  auto s = makeStage();
  // The ball starts 300 to the right of the planet's centre at the same height, and is placed
  // first so that planet() has an object to convert.
  auto b = ball(*s, 0, 0, 512 + 300, 384, 0.3f);
  auto p = planet(*s, 512, 384);
  ASSERT_TRUE(b->hasplanetgravity());
  const cpVect c = cpBodyGetPosition(p->body);
  double minR = 1e9, maxR = 0, swept = 0;
  double last = std::atan2(cpBodyGetPosition(b->body).y - c.y, cpBodyGetPosition(b->body).x - c.x);
  for (int i = 0; i < 240; ++i) {
    frames(*s, 1);
    const cpVect d = cpvsub(cpBodyGetPosition(b->body), c);
    minR = std::min(minR, cpvlength(d));
    maxR = std::max(maxR, cpvlength(d));
    double a = std::atan2(d.y, d.x), da = a - last;
    // atan2 jumps by a full turn at the negative x axis. Going from 3.1 to -3.1 gives da = -6.2,
    // which becomes about 0.08 here, the small step really made.
    if (da > M_PI) da -= 2 * M_PI;
    if (da < -M_PI) da += 2 * M_PI;
    // The sum is signed, so swinging back and forth cancels out and just a real trip round the
    // planet gets past 2 pi.
    swept += da;
    last = a;
  }
  EXPECT_GT(minR, 150) << "never fell onto the planet";
  EXPECT_LT(maxR, 600) << "never escaped";
  EXPECT_GT(std::fabs(swept), 2 * M_PI) << "went round at least once";
  ASSERT_TRUE(onStage(*s, b.get()));

  s->removeobject(p);
  EXPECT_FALSE(s->physic_planetexists);
  EXPECT_NEAR(cpSpaceGetGravity(s->space()).y, -5000 * 1.6, 1e-3);
  EXPECT_FALSE(b->hasplanetgravity());
  const double y0 = cpBodyGetPosition(b->body).y;
  frames(*s, 20);
  // Twenty frames are about 0.27 s of stage time, worth roughly -2100 of speed at gravity -8000.
  // The bound is looser because the ball still carries its orbital velocity.
  EXPECT_LT(cpBodyGetVelocity(b->body).y, -1000) << "falls again";
  EXPECT_LT(cpBodyGetPosition(b->body).y, y0);
}

TEST_F(PlanetsTest, BlackHoleSwallowsAMovingBall) {
  auto s = makeStage();
  auto h = MObjectBlackHole::make(s.get(), 22, 1, cpv(512, 600), 1.0f);
  s->objectsadd(h);
  EXPECT_EQ(cpShapeGetCollisionType(h->shape), StageCollisionTypes::typeFor("blackhole"));
  // The ball starts 400 straight above the hole, so gravity alone carries it in.
  auto b = ball(*s, 1, 0, 512, 200, 0.5f);
  auto fixed = ball(*s, 0, 1, 512 + 60, 600, 0.3f);  // a static ball inside it stays
  frames(*s, 60);
  EXPECT_FALSE(onStage(*s, b.get()));
  // The local pointer keeps the ball and its body alive after the stage lets go, which is why the
  // body can still be asked about.
  EXPECT_FALSE(cpSpaceContainsBody(s->space(), b->body));
  EXPECT_TRUE(onStage(*s, fixed.get()));
  EXPECT_TRUE(onStage(*s, h.get()));
}

TEST_F(PlanetsTest, BlackHoleTurnsOnlyWhileTheStagePlays) {
  auto s = makeStage();
  // Paused before the hole is made, because it looks at the stage's state when it is created to
  // decide whether to turn.
  s->paused = true;
  auto h = MObjectBlackHole::make(s.get(), 22, 1, cpv(512, 600), 1.0f);
  s->objectsadd(h);
  EXPECT_FALSE(h->blackholeimgview.turning()) << "made on a paused stage";
  h->resumeanimation();
  tarvo::Animator::shared().advance(0.075);
  EXPECT_NEAR(h->blackholeimgview.rotation(), M_PI / 2, 1e-6) << "a quarter of 0.3 s";
  h->pauseanimation();
  EXPECT_FALSE(h->blackholeimgview.turning());
  EXPECT_EQ(h->blackholeimgview.rotation(), 0);
  h->pauseanimation();  // twice does nothing
  h->resumeanimation();
  // Half of 0.3 s gives pi. Had the pause kept the earlier quarter turn, the angle would be 3 pi /
  // 2.
  tarvo::Animator::shared().advance(0.15);
  EXPECT_NEAR(h->blackholeimgview.rotation(), M_PI, 1e-6) << "restarted from 0";
}

TEST_F(PlanetsTest, PlanetTurnsTheOtherWayEvery1_5Seconds) {
  auto s = makeStage();
  auto p = MObjectPlanet::make(s.get(), 21, 1, cpv(100, 100), 1.0f);
  // A quarter of the 1.5 s turn, with a negative sign for the direction opposite to the black
  // hole's.
  tarvo::Animator::shared().advance(0.375);
  EXPECT_NEAR(p->planetimgview.rotation(), -M_PI / 2, 1e-6);
  tarvo::Animator::shared().advance(1.5);
  EXPECT_NEAR(p->planetimgview.rotation(), -M_PI / 2, 1e-6) << "one full turn later";
}

TEST_F(PlanetsTest, BumperDoublesTheSpeedWithinTheLimitAndPulses) {
  struct Case {
    double speed, expected;
  };
  // Doubling 3000 would give 6000, so the last case meets the limit of 5000.
  const Case cases[] = {{800, 1600}, {2000, 4000}, {3000, 5000}};
  for (const Case& c : cases) {
    auto s = makeStage();
    // Without gravity the ball keeps its speed until the hit, so the bumper alone accounts for the
    // change.
    s->physic_gravity_ratio = 0;
    s->physic_gravity_update();
    auto bump = MObjectBumper::make(s.get(), 23, 1, cpv(512, 384), 1.0f);
    s->objectsadd(bump);
    auto b = ball(*s, 0, 0, 512, 384 - 400, 0.3f);  // above, moving down onto the bumper
    cpBodySetVelocity(b->body, cpv(0, -c.speed));
    bool hit = false;
    // At 800 the ball covers about 10.7 per frame and the 400 gap takes under 40 frames, so 120 is
    // ample. An upward velocity marks the hit.
    for (int i = 0; i < 120 && !hit; ++i) {
      frames(*s, 1);
      hit = cpBodyGetVelocity(b->body).y > 0;
    }
    ASSERT_TRUE(hit) << c.speed;
    frames(*s, 1);
    const cpVect v = cpBodyGetVelocity(b->body);
    EXPECT_NEAR(cpvlength(v), c.expected, 1.0) << c.speed;
    EXPECT_LE(cpvlength(v), MObject::kVelocityLimit + 1e-6);
    // Turned by (pi/2)/d, d in 5..9, away from straight up.
    const double turn = std::fabs(std::atan2(v.x, v.y));
    // The arguments of atan2 are swapped above to measure from the y axis. The turn lies between
    // 10 degrees (d = 9) and 18 degrees (d = 5), to either side.
    EXPECT_GE(turn, M_PI / 2 / 9 - 1e-3) << c.speed;
    EXPECT_LE(turn, M_PI / 2 / 5 + 1e-3) << c.speed;
    const tarvo::AffineTransform t = bump->bumperimgview.layer()->presentation().transform;
    EXPECT_GT(t.a, 1.0) << "pulsing";
    tarvo::Animator::shared().advance(0.3);
    EXPECT_DOUBLE_EQ(bump->bumperimgview.layer()->presentation().transform.a, 1.0) << "back within 0.25 s";
  }
}

TEST_F(PlanetsTest, PicturesFollowSkinAndHomeStage) {
  auto s = makeStage();
  auto p = MObjectPlanet::make(s.get(), 21, 1, cpv(100, 100), 1.0f);
  auto h = MObjectBlackHole::make(s.get(), 22, 1, cpv(300, 100), 1.0f);
  auto b = MObjectBumper::make(s.get(), 23, 1, cpv(500, 100), 1.0f);
  const std::string n = std::to_string(p->imgsize);
  EXPECT_EQ(p->planetimgview.imgname, "planet_" + n);
  EXPECT_EQ(h->blackholeimgview.imgname, "eraser_" + std::to_string(h->imgsize));
  EXPECT_EQ(b->bumperimgview.imgname, "bumper_" + std::to_string(b->imgsize));
  EXPECT_DOUBLE_EQ(h->blackholeimgview.size(), 170);
  auto home = makeStage(1);
  auto hb = MObjectBumper::make(home.get(), 23, 1, cpv(500, 100), 1.0f);
  auto hp = MObjectPlanet::make(home.get(), 21, 1, cpv(100, 100), 1.0f);
  // On the home stage a bumper has no picture name, though its size is still worked out; a planet
  // keeps its picture there.
  EXPECT_TRUE(hb->bumperimgview.imgname.empty());
  EXPECT_GT(hb->imgsize, 0);
  EXPECT_FALSE(hp->planetimgview.imgname.empty());
}

TEST_F(PlanetsTest, MovingKindsClampTheirSpeed) {
  auto s = makeStage();
  for (auto o :
       std::vector<std::shared_ptr<MObject>>{MObjectPlanet::make(s.get(), 21, 0, cpv(100, 100), 1.0f),
                                             MObjectBlackHole::make(s.get(), 22, 0, cpv(400, 100), 1.0f),
                                             MObjectBumper::make(s.get(), 23, 0, cpv(700, 100), 1.0f)}) {
    s->objectsadd(o);
    EXPECT_DOUBLE_EQ(cpBodyGetMass(o->body), 0.1);
    // Setting a velocity does not clamp it; the limit takes hold when the space is stepped, hence
    // the single frame before the check.
    cpBodySetVelocity(o->body, cpv(90000, 0));
  }
  frames(*s, 1);
  for (const auto& o : s->objects())
    EXPECT_LE(cpvlength(cpBodyGetVelocity(o->body)), 5000 + 1e-6) << o->shape_type;
}

}  // namespace
}  // namespace stagetest
