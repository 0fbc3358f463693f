// The gestures on the stage's own object classes and bookkeeping: the placing
// table, one-of-a-kind objects, source edits, LFO links, and the undo steps
// and save mark of the stage's undo and song managers.
#include <cmath>

#include "stage/TouchFixture.h"
#include "stage/objects/MObjectFx.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectSource.h"
#include "stage/song/MSongManager.h"
#include "stage/song/MUndoManager.h"

namespace stagetest {
namespace {

class RealTouchTest : public TouchTest {
 protected:
  void SetUp() override {
    TouchTest::SetUp();
    MSongManager::resetForTests();
    touches->setBookkeeping(nullptr);
    touches->setObjectKinds(nullptr);
  }
  void TearDown() override {
    TouchTest::TearDown();
    MSongManager::resetForTests();
  }
  void tap(double x, double y) {
    down(9, x, y);
    advance(0.05);
    up(9);
  }
};

struct ToolCase {
  int tool;
  int placed;  // shape code of the new object, -1 none
};

TEST_F(RealTouchTest, TapPlacesTheObjectOfTheTool) {
  const ToolCase cases[] = {{0, 0},   {3, 3},   {20, 20}, {21, 21}, {22, 22}, {23, 23},
                            {24, 24}, {25, 25}, {26, 26}, {27, 27}, {28, 28}, {29, 29},
                            {30, 30}, {4, -1},  {19, -1}, {31, -1}, {-1, -1}};
  for (const ToolCase& c : cases) {
    SCOPED_TRACE(c.tool);
    stage->removeallobjects();
    stage->physic_shape_type = c.tool;
    tap(300, 200);
    if (c.placed < 0) {
      EXPECT_TRUE(stage->objects().empty());
    } else {
      ASSERT_NE(first(c.placed), nullptr);
      EXPECT_EQ(count(c.placed), 1u);
    }
    EXPECT_EQ(touches->mode, MTouches::kIdle);
    EXPECT_EQ(tut.touchactions.back(), 1);
  }
}

TEST_F(RealTouchTest, PlacedPlanetTakesOverGravityAndSourcesTakeNewTracks) {
  stage->physic_shape_type = 21;
  tap(500, 300);
  EXPECT_TRUE(stage->physic_planetexists);
  EXPECT_EQ(stage->physic_getplanets().size(), 1u);
  stage->removeallobjects();
  stage->physic_shape_type = 20;
  stage->physic_sourcecollcountbeforedie = 6.5f;
  tap(200, 200);
  tap(600, 200);
  std::vector<int> tracks;
  for (const auto& o : stage->objects())
    if (auto* s = dynamic_cast<MObjectSource*>(o.get())) {
      tracks.push_back(s->trackindex());
      EXPECT_EQ(s->sourcecollcountbeforedie(), 7);
    }
  EXPECT_EQ(tracks, (std::vector<int>{0, 1}));
}

TEST_F(RealTouchTest, EffectPadOfTheSameSlotIsMovedNotMadeTwice) {
  stage->physic_shape_type = 24;
  stage->fxcurrenteffectindex = 0;
  tap(200, 200);
  tap(600, 300);
  ASSERT_EQ(count(24), 1u);
  EXPECT_NEAR(viewpos(*first(24)).x, 600, 1e-9);
  stage->fxcurrenteffectindex = 1;
  tap(200, 500);
  EXPECT_EQ(count(24), 2u);
}

TEST_F(RealTouchTest, SourceEditsWithTwoAndThreeFingers) {
  stage->physic_shape_type = 20;
  tap(400, 400);
  auto src = std::dynamic_pointer_cast<MObjectSource>(first(20));
  ASSERT_TRUE(src);
  // Second-finger tap: the next ball shape, also for new sources.
  down(1, 400, 400);
  advance(0.2);
  down(2, 800, 600);
  up(2);
  EXPECT_EQ(src->sourceshapetype(), 1);
  EXPECT_EQ(stage->physic_source_shape_type, 1);
  // Third-finger tap 256 points left of the holding finger: push to the right.
  down(3, 900, 600);
  down(4, 144, 400);
  up(4);
  EXPECT_NEAR(src->impulseangle(), 0.0f, 1e-6);
  EXPECT_NEAR(src->impulseratio(), 0.25f, 1e-6);
  up(3);
  up(1);
  EXPECT_EQ(touches->touchcount, 0);
}

TEST_F(RealTouchTest, LfoHeldAndTappedOntoABallAttachesToIt) {
  stage->physic_shape_type = 29;
  tap(300, 300);
  auto lfo = std::dynamic_pointer_cast<MObjectLfo>(first(29));
  ASSERT_TRUE(lfo);
  auto target = ball(*stage, 0, 0, 700, 500);
  down(1, 300, 300);
  advance(0.2);
  down(2, 700, 500);
  up(2);
  up(1);
  EXPECT_EQ(lfo->getobject(), target);
}

TEST_F(RealTouchTest, ThrownScaleObjectRecordsAScaledImpulse) {
  struct Recorder : TouchesBookkeeping {
    tarvo::Value last;
    void addobjectevent(int code, const tarvo::Value& d) override {
      if (code == 4) last = d;
    }
  } rec;
  touches->setBookkeeping(&rec);
  stage->paused = false;
  stage->scaletimescale = 0.25f;
  stage->physic_shape_type = 28;
  tap(500, 400);
  auto scale = first(28);
  ASSERT_TRUE(scale);
  scale->vellimit = 5000;
  down(1, 500, 400);
  advance(1.0 / 60);  // one touch event on a 60 Hz screen
  move(1, 510, 395);
  up(1);
  EXPECT_NEAR(rec.last["impulse.x"].asReal(), 50 * 0.25, 1e-3);
  EXPECT_NEAR(rec.last["impulse.y"].asReal(), 25 * 0.25, 1e-3);
  EXPECT_NEAR(scale->vellimit, 0.25f * 5000, 1e-3);
}

TEST_F(RealTouchTest, GesturesLeaveUndoStepsAndTheSaveMark) {
  MUndoManager& undo = stage->undomanager();
  stage->zoom_ratio = 0.25f;
  // A pinch leaves no step and no pending snapshot.
  down(1, 400, 384);
  down(2, 600, 384);
  move(1, 300, 384);
  up(1);
  up(2);
  EXPECT_FALSE(undo.candoundo());
  EXPECT_FALSE(undo.haspending());
  // A tap that places a ball leaves one.
  tap(300, 200);
  EXPECT_TRUE(undo.candoundo());
  EXPECT_FALSE(undo.haspending());
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
  // Undoing it takes the ball away again.
  undo.doundo();
  EXPECT_TRUE(stage->objects().empty());
  EXPECT_EQ(touches->mode, MTouches::kIdle);
}

}  // namespace
}  // namespace stagetest
