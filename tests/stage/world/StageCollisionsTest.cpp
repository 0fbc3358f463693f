// The collision table: which contacts are solid, which pass through, which
// swallow or remove, and which sound; life counts and bumper kicks.
#include <cmath>

#include "stage/StageFixture.h"
#include "stage/objects/ObjectKindTable.h"

namespace stagetest {
namespace {

struct MeetCase {
  const char* name;
  int otherCode;
  int otherType;
  bool solid;        // the falling ball bounces off
  int notes;         // notes played by the contact
  bool ballRemoved;  // the ball left the stage
  int tutorialAction;
};

class MeetTest : public StageTest, public ::testing::WithParamInterface<MeetCase> {};

// A dynamic circle falls on another object standing at (500, 500).
TEST_P(MeetTest, DynamicCircleMeets) {
  const MeetCase c = GetParam();
  setFamilyKit(0, true);
  setFamilyKit(1, true);
  auto s = makeStage();
  std::shared_ptr<MObject> other;
  if (ObjectKindTable::isball(c.otherCode))
    other = ball(*s, c.otherCode, c.otherType, 500, 500);
  else
    other = object(*s, c.otherCode, c.otherType, 500, 500);
  if (c.otherType == 0) cpBodySetType(other->body, CP_BODY_TYPE_KINEMATIC);  // stays put, still "dynamic" to the rules
  auto b = ball(*s, 0, 0, 500, 350);
  frames(*s, 25);
  const bool removed = s->getobjectwithID(b->ID) == nullptr;
  EXPECT_EQ(removed, c.ballRemoved) << c.name;
  if (!removed) {
    const double y = cpBodyGetPosition(b->body).y;
    // Solid: it is above the other object; passed through: it fell below its centre.
    EXPECT_EQ(y > 768 - 500, c.solid) << c.name << " y=" << y;
  }
  EXPECT_EQ(static_cast<int>(notes().size()), c.notes) << c.name;
  if (c.tutorialAction)
    EXPECT_EQ(tutorial.actions, std::vector<int>{c.tutorialAction}) << c.name;
  else
    EXPECT_TRUE(tutorial.actions.empty()) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, MeetTest,
    ::testing::Values(MeetCase{"dynamic circle", 0, 0, false, 0, false, 0},
                      MeetCase{"static circle", 0, 1, true, 1, false, 0},
                      MeetCase{"dynamic square", 1, 0, true, 2, false, 0},
                      MeetCase{"static square", 1, 1, true, 1, false, 0},
                      MeetCase{"static planet", 21, 1, true, 1, false, 0},
                      MeetCase{"dynamic planet", 21, 0, false, 0, false, 0},
                      MeetCase{"dynamic bumper", 23, 0, true, 1, false, 0},
                      MeetCase{"static source", 20, 1, false, 0, false, 0},
                      MeetCase{"static lfo", 29, 1, false, 0, false, 0},
                      MeetCase{"static fx pad", 24, 1, false, 0, false, 0},
                      MeetCase{"static black hole", 22, 1, false, 0, true, 84},
                      MeetCase{"static switcher", 30, 1, true, 1, false, 0},
                      MeetCase{"static wheel", 27, 1, true, 1, false, 0}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

TEST_F(StageTest, DynamicPlanetPassesThroughBlackHoleUntouched) {
  auto s = makeStage();
  object(*s, 22, 1, 500, 500);
  auto planet = object(*s, 21, 0, 500, 350);
  frames(*s, 25);
  EXPECT_NE(s->getobjectwithID(planet->ID), nullptr);
  EXPECT_LT(cpBodyGetPosition(planet->body).y, 768 - 500);
  EXPECT_TRUE(tutorial.actions.empty());
}

TEST_F(StageTest, LifeCountRemovesAfterItsContactsAndOnlyOneCountDropsPerContact) {
  setFamilyKit(0, true);
  setFamilyKit(3, true);
  auto s = makeStage();
  s->physic_gravity_ratio = 0;
  s->physic_gravity_update();
  auto rect = ball(*s, 3, 0, 300, 400);
  auto circle = ball(*s, 0, 0, 500, 400);
  rect->collcountbeforedie = 2;
  circle->collcountbeforedie = 2;
  cpBodySetVelocity(rect->body, cpv(600, 0));
  frames(*s, 20);
  // Rectangle-circle is registered with the rectangle as A: only its count drops.
  EXPECT_EQ(rect->collcountbeforedie, 1);
  EXPECT_EQ(circle->collcountbeforedie, 2);
  EXPECT_EQ(notes().size(), 2u);  // both balls sound on their own slots
  auto mortal = ball(*s, 0, 0, 800, 300);
  mortal->collcountbeforedie = 1;
  auto floor = MObjectLine::make(s.get(), cpv(600, 400), cpv(1000, 400), 1);
  s->objectsadd(floor);
  cpBodySetVelocity(mortal->body, cpv(0, -300));
  frames(*s, 30);
  EXPECT_EQ(s->getobjectwithID(mortal->ID), nullptr);
  EXPECT_FALSE(cpSpaceContainsShape(s->space(), mortal->shape));
}

TEST_F(StageTest, StageBoundsRemoveEscapingObjects) {
  auto s = makeStage();
  auto b = ball(*s, 0, 0, 500, 300);
  auto planet = object(*s, 21, 0, 800, 300);
  cpBodySetPosition(b->body, cpv(500, -15700));
  cpBodySetPosition(planet->body, cpv(800, -15700));
  frames(*s, 30);
  EXPECT_EQ(s->getobjectwithID(b->ID), nullptr);
  EXPECT_EQ(s->getobjectwithID(planet->ID), nullptr);
  EXPECT_EQ(tutorial.boundsRemoves, 2);
}

// A ball sent at a static bumper from eight sides in turn: each kick doubles
// the bounced velocity and turns it by (pi/2)/d, d a whole number from 5 to 9
// of either sign, that is by 10 to 18 degrees one way or the other.
TEST_F(StageTest, BumperTurnsAndDoublesTheVelocity) {
  constexpr double kMinTurn = M_PI / 2 / 9, kMaxTurn = M_PI / 2 / 5;
  auto s = makeStage();
  s->physic_gravity_ratio = 0;
  s->physic_gravity_update();
  auto bumper = MObjectBumper::make(s.get(), 23, 1, cpv(500, 400), 0.5f);
  s->objectsadd(bumper);
  const cpVect centre = cpBodyGetPosition(bumper->body);
  auto b = ball(*s, 0, 0, 100, 100, 0.2f);
  cpVect before = cpvzero;
  int contacts = 0;
  s->setContactObserver([&](const MObject*, const MObject*, double) {
    before = cpBodyGetVelocity(b->body);
    ++contacts;
  });
  int turnedleft = 0, turnedright = 0;
  for (int side = 0; side < 8; ++side) {
    SCOPED_TRACE(testing::Message() << "from " << side * 45 << " degrees");
    const cpVect towards = cpvforangle(side * M_PI / 4);
    cpBodySetPosition(b->body, cpvsub(centre, cpvmult(towards, 200)));
    cpBodySetVelocity(b->body, cpvmult(towards, 500));
    const int seen = contacts;
    for (int i = 0; i < 60 && contacts == seen; ++i) frames(*s, 1);
    ASSERT_EQ(contacts, seen + 1);
    EXPECT_GT(bumper->bumperimgview.layer()->presentation().transform.a, 1.0) << "the hit pulse";
    const cpVect after = cpBodyGetVelocity(b->body);
    EXPECT_NEAR(cpvlength(after) / cpvlength(before), 2.0, 1e-6);
    const double turn = std::atan2(cpvcross(before, after), cpvdot(before, after));
    EXPECT_GE(std::fabs(turn), kMinTurn - 1e-6) << turn * 180 / M_PI << " degrees";
    EXPECT_LE(std::fabs(turn), kMaxTurn + 1e-6) << turn * 180 / M_PI << " degrees";
    (turn > 0 ? turnedleft : turnedright)++;
  }
  EXPECT_GT(turnedleft, 0) << "the turn takes either sign";
  EXPECT_GT(turnedright, 0) << "the turn takes either sign";
}

TEST_F(StageTest, MutedFamilyIsSilentButSolid) {
  setFamilyKit(0, true);
  auto s = makeStage();
  s->mixersettings_setstatus(0, 4, 3);
  s->mixermuteupdatobjects();
  auto line = MObjectLine::make(s.get(), cpv(0, 500), cpv(1024, 500), 1);
  s->objectsadd(line);
  auto b = ball(*s, 0, 0, 300, 300);
  EXPECT_FLOAT_EQ(b->imgalpha, 0.3f);
  frames(*s, 30);
  EXPECT_TRUE(notes().empty());
  EXPECT_GT(cpBodyGetPosition(b->body).y, 768 - 500);
  s->mixersettings_setstatus(0, 4, 0);
  s->mixermuteupdatobjects();
  EXPECT_FLOAT_EQ(b->imgalpha, 1.0f);
}

}  // namespace
}  // namespace stagetest
