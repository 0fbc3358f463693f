// Which pairs of objects collide, and which of them Chipmunk pairs at all.
// Moving balls of one family pass through each other; the stage's shape
// filters keep those pairs out of Chipmunk's broad phase, so that they cost
// the step nothing. Every other pair still reaches the stage's rules: a pair
// that collides, or one that a rule lets pass (sources, LFOs, fx pads).
// Each case places A just beside B, asks Chipmunk which shapes it would pair
// with A's, then drops A onto B from above (B held in place) and looks where
// A comes to be, through the stage's own step.
#include <functional>

#include "stage/StageFixture.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/song/MSongManager.h"

namespace stagetest {
namespace {

using Pair = std::pair<std::shared_ptr<MObject>, std::shared_ptr<MObject>>;

struct PairCase {
  const char* name;
  // Makes A and B on the stage, A at (510, 505) and B at (500, 500) (view points).
  std::function<Pair(MStage&)> place;
  bool reload;  // the stage is saved to a song and read back onto a new one first
  bool solid;   // A comes to rest on B
  bool paired;  // Chipmunk pairs the two shapes (their filters do not keep them apart)
};

// Named in failure messages by its name alone.
void PrintTo(const PairCase& c, std::ostream* os) { *os << c.name; }

constexpr double kAx = 510, kAy = 505, kBx = 500, kBy = 500;

class PairTest : public StageTest, public ::testing::WithParamInterface<PairCase> {
 public:
  // A ball, a line or another object of that code and type, at (x, y).
  static std::shared_ptr<MObject> at(MStage& s, int code, int type, double x, double y) {
    if (ObjectKindTable::isball(code)) return ball(s, code, type, x, y);
    if (code == kindcode(ObjectKind::Line)) {
      auto line = MObjectLine::make(&s, cpv(x - 100, y), cpv(x + 100, y), 1);
      s.objectsadd(line);
      return line;
    }
    return object(s, code, type, x, y);
  }
};

// A and B: balls or objects of the codes and types given.
std::function<Pair(MStage&)> make(int acode, int atype, int bcode, int btype) {
  return [=](MStage& s) -> Pair {
    auto a = PairTest::at(s, acode, atype, kAx, kAy);
    return {a, PairTest::at(s, bcode, btype, kBx, kBy)};
  };
}

// The same with a change made to A or B once both are placed.
std::function<Pair(MStage&)> changed(int acode, int atype, int bcode, int btype,
                                     std::function<void(MObject& a, MObject& b)> change) {
  return [=](MStage& s) {
    Pair p = make(acode, atype, bcode, btype)(s);
    change(*p.first, *p.second);
    return p;
  };
}

// Whether Chipmunk's shape query of A's shape, which filters as its broad
// phase does, answers B's shape.
bool paired(MStage& s, const MObject& a, const MObject& b) {
  struct Query {
    const cpShape* want;
    bool seen = false;
  } q{b.shape};
  cpSpaceShapeQuery(
      s.space(), a.shape,
      [](cpShape* shape, cpContactPointSet*, void* data) {
        auto* q = static_cast<Query*>(data);
        if (shape == q->want) q->seen = true;
      },
      &q);
  return q.seen;
}

TEST_P(PairTest, CollidesAsTheRulesSay) {
  const PairCase c = GetParam();
  auto s = makeStage();
  Pair p = c.place(*s);
  ASSERT_TRUE(p.first && p.second && p.first->shape && p.second->shape);
  if (c.reload) {
    auto song = MSongManager::instance().songforsave(*s);
    auto again = makeStage();
    MSongManager::instance().song_load(*again, song, false);
    auto a = again->getobjectwithID(p.first->ID), b = again->getobjectwithID(p.second->ID);
    ASSERT_TRUE(a && b) << "both read back";
    p = {a, b};
    s = std::move(again);
  }
  MObject& a = *p.first;
  MObject& b = *p.second;
  ASSERT_TRUE(cpSpaceContainsShape(s->space(), a.shape));
  ASSERT_TRUE(cpSpaceContainsShape(s->space(), b.shape));
  EXPECT_EQ(paired(*s, a, b), c.paired) << "A's filter " << cpShapeGetFilter(a.shape).group << "/"
                                        << cpShapeGetFilter(a.shape).categories << ", B's "
                                        << cpShapeGetFilter(b.shape).group << "/"
                                        << cpShapeGetFilter(b.shape).categories;
  // A drops onto B from 150 points above it; B stays put, still moving to the rules.
  ASSERT_EQ(a.type, 0) << "A is the one that falls";
  if (b.type == 0) cpBodySetType(b.body, CP_BODY_TYPE_KINEMATIC);
  cpBodySetPosition(a.body, cpv(kBx, MStage::kWorldHeight - (kBy - 150)));
  cpBodySetVelocity(a.body, cpvzero);
  frames(*s, 25);
  ASSERT_NE(s->getobjectwithID(a.ID), nullptr);
  const double y = cpBodyGetPosition(a.body).y;
  EXPECT_EQ(y > MStage::kWorldHeight - kBy, c.solid) << "A at y=" << y << ", B's centre at "
                                                      << MStage::kWorldHeight - kBy;
}

// The size slider's steps: a new shape of the new size, then the stage's layer.
void resize(MObject& o) {
  o.shapetransformupdate(0.6f);
  o.setlayers(MObject::kLayerNormal);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PairTest,
    ::testing::Values(
        // Moving balls of one family: never paired.
        PairCase{"circle on circle", make(0, 0, 0, 0), false, false, false},
        PairCase{"square on square", make(1, 0, 1, 0), false, false, false},
        PairCase{"triangle on triangle", make(2, 0, 2, 0), false, false, false},
        PairCase{"rectangle on rectangle", make(3, 0, 3, 0), false, false, false},
        // A still ball, another family, anything that is not a ball: paired,
        // and the stage's rules decide.
        PairCase{"circle on still circle", make(0, 0, 0, 1), false, true, true},
        PairCase{"rectangle on still rectangle", make(3, 0, 3, 1), false, true, true},
        PairCase{"circle on square", make(0, 0, 1, 0), false, true, true},
        PairCase{"square on circle", make(1, 0, 0, 0), false, true, true},
        PairCase{"rectangle on triangle", make(3, 0, 2, 0), false, true, true},
        PairCase{"circle on line", make(0, 0, 10, 1), false, true, true},
        PairCase{"circle on still cross", make(0, 0, 26, 1), false, true, true},
        PairCase{"circle on still circle source", make(0, 0, 20, 1), false, false, true},
        PairCase{"circle on moving circle source", make(0, 0, 20, 0), false, false, true},
        PairCase{"circle on moving planet", make(0, 0, 21, 0), false, false, true},
        PairCase{"moving planet on moving planet", make(21, 0, 21, 0), false, true, true},
        // Changes made while the objects are on the stage.
        PairCase{"still circle set moving, on circle",
                 changed(0, 1, 0, 0, [](MObject& a, MObject&) { a.typeupdate(0); }), false, false, false},
        PairCase{"circle on circle set still",
                 changed(0, 0, 0, 0, [](MObject&, MObject& b) { b.typeupdate(1); }), false, true, true},
        PairCase{"square turned circle, on circle",
                 changed(1, 0, 0, 0, [](MObject& a, MObject&) { a.shapeshapetypeupdate(0); }), false, false,
                 false},
        PairCase{"circle turned square, on circle",
                 changed(0, 0, 0, 0, [](MObject& a, MObject&) { a.shapeshapetypeupdate(1); }), false, true, true},
        PairCase{"circle picked up and let go, on circle", changed(0, 0, 0, 0,
                                                                   [](MObject& a, MObject&) {
                                                                     a.mouse_start(cpv(kAx, kAy));
                                                                     a.mouse_end();
                                                                   }),
                 false, false, false},
        PairCase{"resized circle on circle", changed(0, 0, 0, 0, [](MObject& a, MObject&) { resize(a); }), false,
                 false, false},
        PairCase{"resized triangle on still triangle",
                 changed(2, 0, 2, 1, [](MObject& a, MObject& b) {
                   resize(a);
                   resize(b);
                 }), false, true, true},
        // Read back from a song.
        PairCase{"circle on circle read back", make(0, 0, 0, 0), true, false, false},
        PairCase{"square on still square read back", make(1, 0, 1, 1), true, true, true},
        PairCase{"circle on square read back", make(0, 0, 1, 0), true, true, true}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
      return n;
    });

}  // namespace
}  // namespace stagetest
