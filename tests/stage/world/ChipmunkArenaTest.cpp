// The stage's bodies and shapes come from its arena: each object's go back to
// it when the object goes or changes its body (a freed slot is taken again),
// what Chipmunk made itself is freed by Chipmunk, and the arena's bodies and
// shapes behave as Chipmunk's own in the step.
#include "stage/world/ChipmunkArena.h"

#include "stage/StageFixture.h"

namespace stagetest {
namespace {

TEST(ChipmunkArena, MakesBodiesAndShapesAsChipmunkDoes) {
  ChipmunkArena arena;
  cpBody* dynamic = arena.newBody(2, 3);
  cpBody* still = arena.newStaticBody();
  EXPECT_EQ(cpBodyGetType(dynamic), CP_BODY_TYPE_DYNAMIC);
  EXPECT_DOUBLE_EQ(cpBodyGetMass(dynamic), 2);
  EXPECT_DOUBLE_EQ(cpBodyGetMoment(dynamic), 3);
  EXPECT_EQ(cpBodyGetType(still), CP_BODY_TYPE_STATIC);
  cpShape* circle = arena.newCircle(dynamic, 5, cpv(1, 0));
  EXPECT_DOUBLE_EQ(cpCircleShapeGetRadius(circle), 5);
  // More corners than Chipmunk keeps inside the shape: it allocates them, and
  // destroying the shape frees them (the sanitizer sees any leak).
  cpVect octagon[8];
  for (int i = 0; i < 8; ++i) octagon[i] = cpvmult(cpvforangle(i * M_PI / 4), 10);
  cpShape* poly = arena.newPoly(still, 8, octagon, cpTransformIdentity, 0);
  EXPECT_EQ(cpPolyShapeGetCount(poly), 8);
  EXPECT_EQ(arena.bodiesInUse(), 2u);
  EXPECT_EQ(arena.shapesInUse(), 2u);
  for (cpShape* s : {circle, poly}) arena.freeShape(s);
  for (cpBody* b : {dynamic, still}) arena.freeBody(b);
  EXPECT_EQ(arena.bodiesInUse(), 0u);
  EXPECT_EQ(arena.shapesInUse(), 0u);
}

TEST(ChipmunkArena, TakesFreedSlotsAgainAndFreesChipmunksOwnWithChipmunk) {
  ChipmunkArena arena;
  std::vector<cpBody*> bodies;
  for (int i = 0; i < 1000; ++i) bodies.push_back(arena.newBody(1, 1));
  for (cpBody* b : bodies) arena.freeBody(b);
  for (int i = 0; i < 1000; ++i) bodies[size_t(i)] = arena.newBody(1, 1);
  EXPECT_EQ(arena.bodiesInUse(), 1000u);
  for (cpBody* b : bodies) arena.freeBody(b);
  // Made by Chipmunk: freed by Chipmunk, never counted (the sanitizer sees a
  // wrong free or a leak).
  cpBody* own = cpBodyNew(1, 1);
  cpShape* ownShape = cpCircleShapeNew(own, 1, cpvzero);
  arena.freeShape(ownShape);
  arena.freeBody(own);
  arena.freeShape(nullptr);
  arena.freeBody(nullptr);
  EXPECT_EQ(arena.bodiesInUse(), 0u);
  EXPECT_EQ(arena.shapesInUse(), 0u);
}

class StageArenaTest : public StageTest {};

TEST_F(StageArenaTest, ObjectsTakeTheirBodiesFromTheStageAndGiveThemBack) {
  auto stage = makeStage();
  ChipmunkArena& arena = stage->arena();
  for (int code = 0; code < 4; ++code) ball(*stage, code, 0, 100 + 200 * code, 300);
  stage->objectsadd(MObjectLine::make(stage.get(), cpv(0, 700), cpv(1024, 700), 1));
  object(*stage, 26, 0, 500, 100);  // a cross: one body, two shapes
  EXPECT_EQ(arena.bodiesInUse(), 6u);
  EXPECT_EQ(arena.shapesInUse(), 7u);
  // A ball turned static takes a new body; the old one goes back.
  auto still = stage->objects().front();
  still->typeupdate(1);
  EXPECT_EQ(arena.bodiesInUse(), 6u);
  frames(*stage, 30);
  stage->removeallobjects();
  still.reset();
  EXPECT_EQ(arena.bodiesInUse(), 0u);
  EXPECT_EQ(arena.shapesInUse(), 0u);
}

TEST_F(StageArenaTest, BallsFromTheArenaFallCollideAndSound) {
  setFamilyKit(0, true);
  auto stage = makeStage();
  ball(*stage, 0, 0, 500, 300);
  stage->objectsadd(MObjectLine::make(stage.get(), cpv(0, 600), cpv(1024, 600), 1));
  clearNotes();
  int contacts = 0;
  stage->setContactObserver([&](const MObject*, const MObject*, double) { ++contacts; });
  frames(*stage, 60);
  EXPECT_GE(contacts, 1);
  EXPECT_FALSE(notes().empty());
}

}  // namespace
}  // namespace stagetest
