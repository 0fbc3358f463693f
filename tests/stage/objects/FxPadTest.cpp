// Effect pads: the position-to-parameter mapping (wrapping anywhere on the
// stage), the pad driving its slot's X and Y through the effect controller,
// the inert slot, and the stage's lookup of a slot's pad.
#include "audioengine/effects/EffectController.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionEffectSlots.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/StageFixture.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectFx.h"

namespace stagetest {
namespace {

// Checks how an effect pad turns its place on the stage into the X and Y of an effect slot. Each
// test gets a fresh session whose slots hold an effect, joined to the effect controller through a
// slot source. Pads write through that controller, and the tests read the result back from the
// session. An observer also records the slot number in each cursor notification, which shows when
// and how often a pad sends.
class FxPadTest : public StageTest {
 protected:
  std::shared_ptr<Session> session;
  std::unique_ptr<SessionEffectSlots> slots;
  std::vector<int64_t> cursors;
  tarvo::ObserverToken token;

  void SetUp() override {
    StageTest::SetUp();
    SessionManager::resetForTests();
    EffectController::resetForTests();
    session = std::make_shared<Session>("pads");
    SessionManager::instance().setCurrentSession(session);
    slots = std::make_unique<SessionEffectSlots>(SessionManager::instance());
    EffectController::instance().setSlotSource(slots.get());
    for (int e = 0; e < 2; ++e) {
      session->setEffectWithFilter(e, 3);
      // Both parameters start at 0.1, a value the tests' pad positions do not produce, so a slot
      // that was not written to can be told apart.
      session->setEffectParamX(e, 0.1f);
      session->setEffectParamY(e, 0.1f);
    }
    token = tarvo::NotificationCenter::defaultCenter().addObserver(
        StageNotifications::kStagetoolsfxUpdatecorsor,
        [this](const tarvo::Notification& n) { cursors.push_back(n.object.asInt(-1)); });
  }
  void TearDown() override {
    // The observer goes first because its callback writes to this fixture. The controller was
    // given a plain pointer to the slots, so it is cleared before they are destroyed.
    token.reset();
    EffectController::instance().setSlotSource(nullptr);
    slots.reset();
    SessionManager::resetForTests();
    EffectController::resetForTests();
    StageTest::TearDown();
  }
  std::shared_ptr<MObjectFx> pad(MStage& s, int type, double x, double viewY, int slot, float r = 0.5f) {
    auto o = MObjectFx::make(&s, type, cpv(x, viewY), r, slot);
    s.objectsadd(o);
    return o;
  }
};

struct MapCase {
  double x, y;
  float X, Y;
};
void PrintTo(const MapCase& c, std::ostream* os) { *os << "(" << c.x << ", " << c.y << ")"; }
// Needs no stage or engine, as the mapping functions are static and take just a number.
class FxMapTest : public ::testing::TestWithParam<MapCase> {};

TEST_P(FxMapTest, PositionGivesParameters) {
  const MapCase c = GetParam();
  EXPECT_NEAR(MObjectFx::paramXForPosition(c.x), c.X, 1e-6) << c.x;
  EXPECT_NEAR(MObjectFx::paramYForPosition(c.y), c.Y, 1e-6) << c.y;
}

// The rows fit (x + 1024) / 3072 and (y + 768) / 2304, with whole turns dropped. So x 512 gives
// 1536 / 3072 = 0.5, and 2048 gives a full turn, which wraps to 0. For x -20000 the sum is -18976;
// adding seven turns of 3072 leaves 2528. Positions that are not finite give 0.
INSTANTIATE_TEST_SUITE_P(
    Table, FxMapTest,
    ::testing::Values(MapCase{0, 0, 1 / 3.0f, 1 / 3.0f}, MapCase{512, 384, 0.5f, 0.5f},
                      MapCase{1024, 768, 2 / 3.0f, 2 / 3.0f}, MapCase{2048, 0, 0, 1 / 3.0f},
                      MapCase{-1024, -768, 0, 0}, MapCase{511.5, 383.5, 0.5f, 0.5f},  // halves away from zero
                      MapCase{-19457, -14593, 3071 / 3072.0f, 2303 / 2304.0f},    // past the offset: still in [0, 1)
                      MapCase{-20000, -20000, 2528 / 3072.0f, 1504 / 2304.0f}, MapCase{NAN, INFINITY, 0, 0}));

TEST_F(FxPadTest, PadInTheMiddleSetsBothParametersOfItsSlotToHalf) {
  auto s = makeStage();
  auto p = pad(*s, 1, 512, 384, 1);
  EXPECT_FLOAT_EQ(session->getEffectParamX(1), 0.5f);
  EXPECT_FLOAT_EQ(session->getEffectParamY(1), 0.5f);
  EXPECT_FLOAT_EQ(session->getEffectParamX(0), 0.1f);  // the other slot is left alone
  // Placing the pad sends once, without any frame being stepped.
  EXPECT_EQ(cursors, std::vector<int64_t>{1});
  // A static pad sends again only when it is redrawn.
  frames(*s, 3);
  EXPECT_EQ(cursors.size(), 1u);
  // The grab is at the pad's centre, so the pad lands exactly on the finger. View y 0 is physics y
  // 768, and (768 + 768) / 2304 = 2/3.
  p->mouse_start(cpv(512, 384));
  p->mouse_update(cpv(1024, 0));
  frames(*s, 1);
  EXPECT_NEAR(session->getEffectParamX(1), 2 / 3.0f, 1e-6);
  EXPECT_NEAR(session->getEffectParamY(1), 2 / 3.0f, 1e-6);
}

TEST_F(FxPadTest, MovingPadSendsEveryFrame) {
  auto s = makeStage();
  auto p = pad(*s, 0, 512, 100, 0);
  // Drops what placing the pad sent, so that just the ten frames are counted.
  cursors.clear();
  frames(*s, 10);
  EXPECT_EQ(cursors.size(), 10u);
  // The slot holds the value for the position after the last step, so a pad sends where it is now,
  // not where it was a frame before.
  EXPECT_FLOAT_EQ(session->getEffectParamY(0), MObjectFx::paramYForPosition(cpBodyGetPosition(p->body).y));
}

TEST_F(FxPadTest, SlotWithoutEffectIsInert) {
  // The slot is emptied before the pad exists, because placing a pad already sends.
  session->setEffectWithFilter(0, MObjectFx::kNoEffect);
  auto s = makeStage();
  pad(*s, 1, 512, 384, 0);
  EXPECT_FLOAT_EQ(session->getEffectParamX(0), 0.1f);
  EXPECT_TRUE(cursors.empty());
}

TEST_F(FxPadTest, SlotOutsideTheTwoIsClamped) {
  auto s = makeStage();
  auto high = pad(*s, 1, 100, 100, 5);
  auto low = pad(*s, 1, 900, 100, -3);
  EXPECT_EQ(high->effectindex(), 1);
  EXPECT_EQ(low->effectindex(), 0);
  // The stage finds pads by the clamped slot, and the saved dictionary below carries 1 as well,
  // not the 5 that was asked for.
  EXPECT_EQ(s->getfxobject(1), high);
  EXPECT_EQ(s->getfxobject(0), low);
  s->removeobject(low);
  EXPECT_EQ(s->getfxobject(0), nullptr);
  EXPECT_EQ(high->object2dict().intFor("effectindex", -1), 1);
}

TEST_F(FxPadTest, PictureNamesTheSlotFromOne) {
  auto s = makeStage();
  auto p = pad(*s, 1, 512, 384, 1, 1.0f);
  EXPECT_EQ(p->imgname, "fx2_100");
}

TEST_F(FxPadTest, BallsPassThroughPads) {
  auto s = makeStage();
  pad(*s, 1, 500, 500, 0);
  // The ball starts 150 above the pad's centre. Falling below that centre shows that the pad did
  // not hold it up, and the empty note list that touching it made no sound.
  auto b = ball(*s, 0, 0, 500, 350, 0.25f);
  frames(*s, 25);
  EXPECT_LT(cpBodyGetPosition(b->body).y, 768 - 500);
  EXPECT_TRUE(notes().empty());
}

}  // namespace
}  // namespace stagetest
