// What the stage answers without scanning its objects: the scale object (the
// first Scale in stage order) and the ball count behind the ball limit, kept
// current through adds, removals, kind changes and clearing; and static
// objects added in one batch are all found by the static index once it closes.
#include "stage/StageFixture.h"
#include "stage/objects/MObjectLine.h"
#include "stage/objects/MObjectScale.h"

namespace stagetest {
namespace {

std::shared_ptr<MObject> scale(MStage& s, double x) {
  auto o = MObjectScale::make(&s, kindcode(ObjectKind::Scale), 1, cpv(x, 100), 0.5f);
  s.objectsadd(o);
  return o;
}

TEST_F(StageTest, TheScaleObjectIsTheFirstScaleInStageOrderThroughAddsRemovalsAndKindChanges) {
  auto s = makeStage(0);
  EXPECT_EQ(s->getscaleobject(), nullptr);
  ball(*s, 0, 1, 100, 100);
  auto first = scale(*s, 200);
  auto second = scale(*s, 300);
  EXPECT_EQ(s->getscaleobject(), first);
  s->removeobject(first);
  EXPECT_EQ(s->getscaleobject(), second);
  // A ball placed before the scale object becomes a Scale: it is now the first.
  auto early = s->objects()[0];
  early->shapeshapetypeupdate(kindcode(ObjectKind::Scale));
  EXPECT_EQ(s->getscaleobject(), early);
  // And back to a ball: the other one again.
  early->shapeshapetypeupdate(kindcode(ObjectKind::Square));
  EXPECT_EQ(s->getscaleobject(), second);
  // An object off the stage changing kind changes nothing.
  first->shapeshapetypeupdate(kindcode(ObjectKind::Scale));
  EXPECT_EQ(s->getscaleobject(), second);
  s->removeallobjects();
  EXPECT_EQ(s->getscaleobject(), nullptr);
  auto again = scale(*s, 400);
  EXPECT_EQ(s->getscaleobject(), again);
}

TEST_F(StageTest, TheBallLimitCountsBallsThroughKindChangesAndRemovals) {
  shell.limit = 3;
  auto s = makeStage(0);
  auto a = ball(*s, 0, 1, 100, 100);
  auto b = ball(*s, 1, 1, 200, 100);
  auto c = ball(*s, 2, 1, 300, 100);
  // A ball that became a scale object no longer counts: a fourth ball fits.
  a->shapeshapetypeupdate(kindcode(ObjectKind::Scale));
  auto d = ball(*s, 3, 1, 400, 100);
  EXPECT_EQ(s->objects().size(), 4u);
  // Back to a ball: four balls, one over the limit at the next add, which
  // removes the first ball in stage order.
  a->shapeshapetypeupdate(kindcode(ObjectKind::Circle));
  ball(*s, 0, 1, 500, 100);
  EXPECT_EQ(s->objects().size(), 4u);
  EXPECT_EQ(s->objects().front(), b);
  // Three balls after a removal; the next one is one over.
  s->removeobject(c);
  ball(*s, 1, 1, 600, 100);
  EXPECT_EQ(s->objects().size(), 3u);
  EXPECT_EQ(s->objects().front(), d);
}

TEST_F(StageTest, StaticObjectsAddedInABatchAreAllInTheStaticIndexWhenItCloses) {
  auto s = makeStage(0);
  std::vector<std::shared_ptr<MObject>> lines;
  {
    MStage::StaticBatch outer(*s);
    {
      MStage::StaticBatch inner(*s);
      for (int i = 0; i < 300; ++i) {
        auto l = MObjectLine::make(s.get(), cpv(10 * i, 200), cpv(10 * i + 5, 200), 1);
        // Moved after it was made, as a song's reader does.
        cpBodySetPosition(l->body, cpv(10 * i, 500 + (i % 7)));
        s->objectsadd(l);
        lines.push_back(l);
      }
    }
  }
  for (const auto& l : lines) {
    const cpVect p = cpBodyGetPosition(l->body);
    cpShape* hit = cpSpacePointQueryNearest(s->space(), p, 0, CP_SHAPE_FILTER_ALL, nullptr);
    EXPECT_EQ(hit, l->shape) << p.x;
  }
}

}  // namespace
}  // namespace stagetest
