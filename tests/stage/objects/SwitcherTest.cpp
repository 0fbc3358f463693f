// Switchers: hits counted by the stage's first-contact path toggle the linked
// object's `active` every `collthreshold` hits; attach, detach, re-link after a
// song load, and the song dictionary.
#include "stage/StageFixture.h"
#include "stage/objects/MObjectSwitcher.h"

namespace stagetest {
namespace {

class SwitcherTest : public StageTest {
 protected:
  std::shared_ptr<MObjectSwitcher> switcher(MStage& s, int type, double x, double viewY, float r = 0.5f) {
    auto o = MObjectSwitcher::make(&s, type, cpv(x, viewY), r);
    s.objectsadd(o);
    return o;
  }
  // Drops a ball of life 1 on the switcher; it is gone after its first contact.
  void dropOneBall(MStage& s) {
    auto b = ball(s, 0, 0, 500, 380, 0.25f);
    b->collcountbeforedie = 1;
    for (int i = 0; i < 120 && s.getobjectwithID(b->ID); ++i) frames(s, 1);
    ASSERT_EQ(s.getobjectwithID(b->ID), nullptr) << "the ball never reached the switcher";
  }
};

TEST_F(SwitcherTest, ThresholdThreeTogglesOnTheThirdAndSixthBallHit) {
  setFamilyKit(0, true);
  auto s = makeStage();
  auto sw = switcher(*s, 1, 500, 500);
  auto target = ball(*s, 1, 0, 200, 100);  // a moving ball elsewhere on the stage
  sw->switcherattachobject(target);
  sw->collthreshold = 3;
  const bool expectedActive[] = {true, true, false, false, false, true};
  for (int hit = 1; hit <= 6; ++hit) {
    dropOneBall(*s);
    EXPECT_EQ(target->active, expectedActive[hit - 1]) << "after hit " << hit;
    EXPECT_FLOAT_EQ(target->imgalpha, expectedActive[hit - 1] ? 1.0f : 0.3f) << "after hit " << hit;
    // An inactive ball is silent.
    clearNotes();
    clock += 1;
    s->playsound(*target, 1.0f);
    EXPECT_EQ(notes().size(), expectedActive[hit - 1] ? 1u : 0u) << "after hit " << hit;
  }
}

struct CountCase {
  int threshold;
  int hits;
  bool on;
  int count;
};
void PrintTo(const CountCase& c, std::ostream* os) { *os << "threshold " << c.threshold << ", " << c.hits << " hits"; }
class SwitcherCountTest : public SwitcherTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(SwitcherCountTest, HitsToggleEveryThreshold) {
  const CountCase c = GetParam();
  auto s = makeStage();
  auto sw = switcher(*s, 1, 500, 500);
  auto target = ball(*s, 0, 1, 100, 100);
  sw->switcherattachobject(target);
  sw->collthreshold = c.threshold;
  for (int i = 0; i < c.hits; ++i) sw->collision();
  EXPECT_EQ(sw->on, c.on);
  EXPECT_EQ(target->active, c.on);
  EXPECT_EQ(sw->currentcollcount, c.count);
}

INSTANTIATE_TEST_SUITE_P(Table, SwitcherCountTest,
                         ::testing::Values(CountCase{1, 0, true, 0}, CountCase{1, 1, false, 0},
                                           CountCase{1, 2, true, 0}, CountCase{3, 2, true, 2},
                                           CountCase{3, 3, false, 0}, CountCase{3, 5, false, 2},
                                           CountCase{3, 6, true, 0}, CountCase{4, 9, true, 1}),
                         [](const auto& info) {
                           return "threshold" + std::to_string(info.param.threshold) + "_hits" +
                                  std::to_string(info.param.hits);
                         });

TEST_F(SwitcherTest, UnattachedHitsAreNotCounted) {
  auto s = makeStage();
  auto sw = switcher(*s, 1, 500, 500);
  for (int i = 0; i < 5; ++i) sw->collision();
  EXPECT_EQ(sw->currentcollcount, 0);
  EXPECT_TRUE(sw->on);
  EXPECT_TRUE(sw->objectisnil());
}

TEST_F(SwitcherTest, ReattachMovesTheLinkAndResetsTheCount) {
  auto s = makeStage();
  auto sw = switcher(*s, 1, 500, 500);
  auto a = ball(*s, 0, 1, 100, 100);
  auto b = ball(*s, 0, 1, 800, 100);
  sw->switcherattachobject(a);
  sw->collthreshold = 2;
  sw->collision();
  sw->collision();  // a switched off
  sw->collision();
  ASSERT_FALSE(a->active);
  sw->switcherattachobject(b);
  EXPECT_EQ(sw->getobject(), b);
  EXPECT_TRUE(sw->on);
  EXPECT_EQ(sw->currentcollcount, 0);
  EXPECT_FALSE(a->active);  // the old object keeps its state
  EXPECT_TRUE(b->active);   // the new one is not touched by attaching
  frames(*s, 1);
  // The link runs from the switcher to b (world view, camera at rest).
  EXPECT_TRUE(sw->link().visible);
  EXPECT_NEAR(sw->link().drawA.x, 500, 1e-6);
  EXPECT_NEAR(sw->link().drawB.x, 800, 1e-6);
  EXPECT_NEAR(sw->link().linewidth, 3.0, 1e-5);
  EXPECT_NEAR(sw->link().color[3], 0.4f, 1e-6);
}

TEST_F(SwitcherTest, RemovingTheAttachedObjectDetaches) {
  auto s = makeStage();
  auto sw = switcher(*s, 1, 500, 500);
  auto a = ball(*s, 0, 1, 100, 100);
  auto other = ball(*s, 0, 1, 300, 100);
  sw->switcherattachobject(a);
  s->removeobject(other);  // another object leaving changes nothing
  EXPECT_EQ(sw->getobject(), a);
  s->removeobject(a);
  EXPECT_TRUE(sw->objectisnil());
  EXPECT_FALSE(sw->link().visible);
  sw->collision();
  EXPECT_EQ(sw->currentcollcount, 0);
}

// Another stage's object of the same ID leaving (a song rebuilt on a stage of
// its own, to copy it) is another object.
TEST_F(SwitcherTest, AnotherStagesObjectOfTheSameIdLeavingChangesNothing) {
  auto s = makeStage();
  auto t = makeStage();
  auto sw = switcher(*s, 1, 500, 500);
  auto a = ball(*s, 0, 1, 100, 100);
  auto twin = ball(*t, 0, 1, 100, 100);
  twin->ID = a->ID;
  sw->switcherattachobject(a);
  t->removeobject(twin);
  EXPECT_EQ(sw->getobject(), a);
  t->removeallobjects();
  EXPECT_EQ(sw->getobject(), a);
}

TEST_F(SwitcherTest, NeverAttachesToItself) {
  auto s = makeStage();
  auto sw = switcher(*s, 1, 500, 500);
  sw->switcherattachobject(sw);
  EXPECT_TRUE(sw->objectisnil());
}

TEST_F(SwitcherTest, DictionaryCarriesStateThresholdAndLink) {
  auto s = makeStage();
  auto sw = switcher(*s, 1, 500, 500);
  tarvo::Value d = sw->object2dict();
  EXPECT_TRUE(d.boolFor("on", false));
  EXPECT_EQ(d.intFor("collthreshold"), 1);
  EXPECT_TRUE(d["attachedobjectID"].isNull());
  auto a = ball(*s, 0, 1, 100, 100);
  sw->switcherattachobject(a);
  sw->collision();
  d = sw->object2dict();
  EXPECT_FALSE(d.boolFor("on", true));
  EXPECT_EQ(d.intFor("attachedobjectID", -1), a->ID);
}

TEST_F(SwitcherTest, RelinkAfterLoadKeepsTheStoredState) {
  auto s = makeStage();
  auto a = ball(*s, 0, 1, 100, 100);
  auto sw = switcher(*s, 1, 500, 500);
  // As a song rebuild leaves it: stored values set, the link still to make.
  sw->on = false;
  sw->collthreshold = 4;
  sw->attachedobjectID = a->ID;
  sw->relinkattachedobject();
  EXPECT_EQ(sw->getobject(), a);
  EXPECT_FALSE(sw->on);
  EXPECT_EQ(sw->collthreshold, 4);
  // An ID that names nothing (or the switcher itself) leaves it detached.
  auto lone = switcher(*s, 1, 700, 500);
  lone->attachedobjectID = 999;
  lone->relinkattachedobject();
  EXPECT_TRUE(lone->objectisnil());
  EXPECT_EQ(lone->attachedobjectID, -1);
  lone->attachedobjectID = lone->ID;
  lone->relinkattachedobject();
  EXPECT_TRUE(lone->objectisnil());
}

TEST_F(SwitcherTest, BallsBounceOffStaticAndPassDynamicSwitchers) {
  auto s = makeStage();
  switcher(*s, 1, 300, 500);
  auto moving = switcher(*s, 0, 700, 500);
  cpBodySetType(moving->body, CP_BODY_TYPE_KINEMATIC);  // stays put
  auto onStatic = ball(*s, 0, 0, 300, 350, 0.25f);
  auto onMoving = ball(*s, 0, 0, 700, 350, 0.25f);
  frames(*s, 25);
  EXPECT_GT(cpBodyGetPosition(onStatic->body).y, 768 - 500);
  EXPECT_LT(cpBodyGetPosition(onMoving->body).y, 768 - 500);
}

TEST_F(SwitcherTest, PictureIsTheScaleDiscOfTheSkin) {
  auto s = makeStage();
  auto sw = switcher(*s, 1, 500, 500, 1.0f);
  EXPECT_EQ(sw->imgname, "scale_100");
  s->currentskin = 1;
  sw->skinupdate();
  EXPECT_EQ(sw->imgname, "bw_scale_100");
}

TEST_F(SwitcherTest, RejectsPlacementsChipmunkCannotTake) {
  auto s = makeStage();
  EXPECT_EQ(MObjectSwitcher::make(s.get(), 1, cpv(NAN, 0), 1), nullptr);
  EXPECT_EQ(MObjectSwitcher::make(s.get(), 1, cpv(0, 0), 0), nullptr);
  EXPECT_EQ(MObjectSwitcher::make(s.get(), 1, cpv(0, 0), -1), nullptr);
}

}  // namespace
}  // namespace stagetest

namespace stagetest {
namespace {

// Two switchers linked to each other hold each other; clearing the stage must
// still free both (the leak checker of the sanitizer build watches this).
TEST_F(SwitcherTest, SwitchersLinkedToEachOtherAreFreedWithTheStage) {
  std::weak_ptr<MObjectSwitcher> wa, wb;
  {
    auto s = makeStage();
    auto a = switcher(*s, 1, 300, 300);
    auto b = switcher(*s, 1, 600, 300);
    a->switcherattachobject(b);
    b->switcherattachobject(a);
    wa = a;
    wb = b;
    s->removeallobjects();
  }
  EXPECT_TRUE(wa.expired());
  EXPECT_TRUE(wb.expired());
}

}  // namespace
}  // namespace stagetest
