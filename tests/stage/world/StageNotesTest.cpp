// Notes from contacts: the impulse volume, the slot and pitch the scale and kit
// give for a position, the retrigger window, overrides, mutes and sends.
#include <algorithm>
#include <cmath>

#include "platform/foundation/RunLoop.h"
#include "stage/StageFixture.h"

namespace stagetest {
namespace {

struct DropCase {
  double mass;       // of the falling ball
  bool expectFloor;  // the impulse volume is below 0.7
};

class DropTest : public StageTest, public ::testing::WithParamInterface<DropCase> {};

// A ball dropped on a static line sounds once, on first contact, at the volume
// its impulse gives (|J| / 10000 kept within 0.7..1) times the volume knob.
TEST_P(DropTest, BallOnStaticLineSoundsOnceAtTheImpulseVolume) {
  setFamilyKit(0, true);
  auto s = makeStage();
  s->mixersettings_set(0, 0, 0.8f);
  auto line = MObjectLine::make(s.get(), cpv(0, 500), cpv(1024, 500), 1);
  s->objectsadd(line);
  // x = 300: zone 300 -> note index 300*5/1024 = 1 -> semitone 3 -> slot 1, odd: 2 x 2^(1/24) - 1.
  auto b = ball(*s, 0, 0, 300, 300);
  cpBodySetMass(b->body, GetParam().mass);
  std::vector<double> impulses;
  s->setContactObserver([&](const MObject* a, const MObject* o, double j) {
    if (a == b.get() || o == b.get()) impulses.push_back(j);
  });
  frames(*s, 30);
  ASSERT_EQ(impulses.size(), 1u);
  auto n = notes();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0]->audioDataIndex.load(), 1);
  EXPECT_NEAR(n[0]->pitch.load(), 2 * std::pow(2.0, 1.0 / 24) - 1, 1e-6);
  const float v = std::clamp(static_cast<float>(impulses[0] / 10000.0), 0.7f, 1.0f);
  EXPECT_NEAR(n[0]->volume.load(), v * 0.8f, 1e-5);
  EXPECT_EQ(impulses[0] < 7000, GetParam().expectFloor) << impulses[0];
  EXPECT_FLOAT_EQ(n[0]->length.load(), 1.0f);
  EXPECT_FLOAT_EQ(n[0]->pan.load(), 0.5f);
  EXPECT_TRUE(n[0]->effect[0].load());
  EXPECT_TRUE(n[0]->effect[1].load());
  // It bounced (elasticity 1) off the top of the bar.
  EXPECT_GT(cpBodyGetPosition(b->body).y, 768 - 500 + 15 + 25 - 1);
}

INSTANTIATE_TEST_SUITE_P(Masses, DropTest,
                         ::testing::Values(DropCase{0.1, true}, DropCase{2.4, false}, DropCase{50, false}),
                         [](const auto& info) { return "mass" + std::to_string(info.index); });

TEST_F(StageTest, SoftContactPlaysAtTheFloorVolume) {
  setFamilyKit(0, true);
  auto s = makeStage();
  s->physic_gravity_ratio = 0.0001f;
  s->physic_gravity_update();
  auto line = MObjectLine::make(s.get(), cpv(0, 500), cpv(1024, 500), 1);
  s->objectsadd(line);
  auto b = ball(*s, 0, 0, 300, 500 - 15 - 25 - 1);
  cpBodySetVelocity(b->body, cpv(0, -30));  // |J| ~ 2 * 0.1 * 30, far below 7000
  frames(*s, 30);
  auto n = notes();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_NEAR(n[0]->volume.load(), 0.7f * 0.7f, 1e-6);
}

struct PlaceCase {
  double x;
  bool melodic, low, hi;
  int slot;
  double pitch;
  float volume;  // given the impulse volume 1.0 and knob 0.7
};

class PlaceTest : public StageTest, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(PlaceTest, SlotPitchAndVolumeFollowThePosition) {
  const PlaceCase c = GetParam();
  setFamilyKit(1, c.melodic);
  MScaleManager::instance().setLowoctave(c.low);
  MScaleManager::instance().setHioctave(c.hi);
  auto s = makeStage();
  s->physic_gravity_ratio = 0;
  s->physic_gravity_update();
  auto b = ball(*s, 1, 0, 0, 100);
  cpBodySetPosition(b->body, cpv(c.x, 400));
  clock += 1;
  s->playsound(*b, 1.0f);
  auto n = notes();
  ASSERT_EQ(n.size(), 1u);
  EXPECT_EQ(n[0]->audioDataIndex.load(), c.slot);
  EXPECT_NEAR(n[0]->pitch.load(), c.pitch, 1e-5);
  EXPECT_NEAR(n[0]->volume.load(), c.volume, 1e-6);
}

const double kOddLow = std::pow(2.0, 1.0 / 24) - 0.5;
const double kOddMid = 2 * std::pow(2.0, 1.0 / 24) - 1;
const double kOddHigh = 2 * std::pow(2.0, 1.0 / 12);

// Square family: slots 6..11. Scale 0 3 5 7 10 over five zones of 204.8 points.
INSTANTIATE_TEST_SUITE_P(
    Zones, PlaceTest,
    ::testing::Values(
        PlaceCase{0, true, true, true, 6 + 0, 1.0, 0.7f},         // index 0, semitone 0, middle band
        PlaceCase{1023, true, true, true, 6 + 5, 1.0, 0.7f},      // index 4, semitone 10
        PlaceCase{1024, true, true, true, 6 + 0, 1.0, 0.7f},      // wraps to index 0, still middle
        PlaceCase{1025, true, true, true, 6 + 0, 2.0, 0.7f},      // high band
        PlaceCase{-524, true, true, true, 6 + 2, kOddLow, 0.7f},  // zone 500: index 2, semitone 5
        PlaceCase{500, true, true, true, 6 + 2, kOddMid, 0.7f},
        PlaceCase{1524, true, true, true, 6 + 2, kOddHigh, 0.7f},
        PlaceCase{300, true, true, true, 6 + 1, kOddMid, 0.7f},  // semitone 3 in the middle
        PlaceCase{-524, true, false, true, 6 + 2, kOddMid, 0.7f},  // one flag off: middle values
        PlaceCase{1524, true, true, false, 6 + 2, kOddMid, 0.7f},
        PlaceCase{-1, true, true, true, 6 + 5, 0.5, 0.7f},         // zone 1023, low band
        // far left of the world: floor modulo keeps the zone inside its column
        PlaceCase{-19456 - 1024 + 300, true, true, true, 6 + 1, kOddHigh, 0.7f},  // zone 300, band 2348
        PlaceCase{-40000.0, true, true, true, 6 + 5, 0.5, 0.7f},                  // zone 960, band 960
        // rhythmic: six columns per 1024 points; high band lowers the volume by 0.2 before the knob
        PlaceCase{0, false, true, true, 6 + 0, 1.0, 0.7f},
        PlaceCase{170, false, true, true, 6 + 0, 1.0, 0.7f},
        PlaceCase{171, false, true, true, 6 + 1, 1.0, 0.7f},
        PlaceCase{1023, false, true, true, 6 + 5, 1.0, 0.7f},
        PlaceCase{-524, false, true, true, 6 + 2, 0.5, 0.7f},
        PlaceCase{1524, false, true, true, 6 + 2, 2.0, 0.8f * 0.7f},
        PlaceCase{1524, false, false, true, 6 + 2, 1.0, 0.7f}),
    [](const auto& info) {
      const PlaceCase& c = info.param;
      std::string x = std::to_string(static_cast<long>(c.x));
      if (x[0] == '-') x = "minus" + x.substr(1);
      return std::to_string(info.index) + "_x" + x + (c.melodic ? "_melodic" : "_rythmic") + (c.low ? "_low" : "") +
             (c.hi ? "_hi" : "");
    });

TEST_F(StageTest, FarLeftZonesAreNeverNegative) {
  setFamilyKit(0, false);
  auto s = makeStage();
  auto b = ball(*s, 0, 0, 0, 100);
  for (double x : {-19457.0, -25000.3, -1e6, -1e9}) {
    clearNotes();
    clock += 1;
    cpBodySetPosition(b->body, cpv(x, 400));
    s->playsound(*b, 1.0f);
    auto n = notes();
    ASSERT_EQ(n.size(), 1u) << x;
    EXPECT_GE(n[0]->audioDataIndex.load(), 0) << x;
    EXPECT_LE(n[0]->audioDataIndex.load(), 5) << x;
  }
}

TEST_F(StageTest, RetriggerWindowDropsRepeatsOnTheSameSlot) {
  setFamilyKit(0, true);
  auto s = makeStage();
  auto b = ball(*s, 0, 0, 0, 100);
  cpBodySetPosition(b->body, cpv(10, 400));
  struct Step {
    double gap;
    size_t notesAfter;
  };
  for (Step st : {Step{0.0, 0}, Step{0.020, 0}, Step{0.040, 1}}) {
    clearNotes();
    clock += 1;
    s->playsound(*b, 1.0f);
    clock += st.gap;
    clearNotes();
    s->playsound(*b, 1.0f);
    EXPECT_EQ(notes().size(), st.notesAfter) << st.gap;
  }
}

TEST_F(StageTest, OverridesKnobsMutesAndSends) {
  setFamilyKit(0, true);
  auto s = makeStage();
  auto b = ball(*s, 0, 0, 0, 100);
  cpBodySetPosition(b->body, cpv(10, 400));
  auto playOnce = [&] {
    clearNotes();
    clock += 1;
    s->playsound(*b, 1.0f);
    auto n = notes();
    return n.empty() ? nullptr : n[0];
  };
  b->volume = 0.3f;
  ASSERT_TRUE(playOnce());
  EXPECT_NEAR(playOnce()->volume.load(), 0.3f, 1e-6);
  b->volume = -1;
  struct PitchCase {
    float knob;
    float factor;
  };
  for (PitchCase pc : {PitchCase{0.25f, 0.75f}, PitchCase{0.75f, 1.5f}, PitchCase{1.0f, 2.0f}, PitchCase{0.5f, 1.0f}}) {
    s->mixersettings_set(0, 1, pc.knob);
    EXPECT_NEAR(playOnce()->pitch.load(), pc.factor, 1e-6) << pc.knob;
  }
  s->fxtracks().setfxtrack(false, 1, 0);
  auto n = playOnce();
  EXPECT_TRUE(n->effect[0].load());
  EXPECT_FALSE(n->effect[1].load());
  b->muted = true;
  EXPECT_EQ(playOnce(), nullptr);
  b->muted = false;
  b->active = false;
  EXPECT_EQ(playOnce(), nullptr);
}

TEST_F(StageTest, HomeAndVideoStagesAreSilent) {
  for (int mode : {1, 2}) {
    auto s = makeStage(mode);
    auto b = ball(*s, 0, 0, 10, 100);
    clearNotes();
    s->playsound(*b, 1.0f);
    EXPECT_TRUE(notes().empty()) << mode;
  }
}

TEST_F(StageTest, ScaleObjectWithEmptyCustomScaleIsSilent) {
  auto s = makeStage();
  auto b = ball(*s, 0, 0, 10, 100);
  object(*s, 28, 1, 500, 100);
  auto empty = std::make_shared<MScaleManager::ScaleList>();
  empty->push_back(std::make_shared<MScale>(99, 0));  // a scale with no intervals
  MScaleManager::instance().setcustomscales(empty);
  clock += 1;
  s->playsound(*b, 1.0f);
  EXPECT_TRUE(notes().empty());
  EXPECT_DOUBLE_EQ(s->soundscolltime(0), 1000.0);  // untouched since creation
}

// A late frame: the run loop owes several frames and steps them in one go, a
// few microseconds apart. Each catch-up step still happens at its own instant
// on the loop's clock, and the retrigger window counts those instants.
struct CatchUpCase {
  int everyFrames;  // a note is asked for every that many steps
  int calls;
  size_t notes;  // kept: notes at least 35 ms of loop time after the last one kept
};

class CatchUpTest : public StageTest, public ::testing::WithParamInterface<CatchUpCase> {
 protected:
  void TearDown() override {
    tarvo::RunLoop::main().resetForTests();
    StageTest::TearDown();
  }
};

TEST_P(CatchUpTest, CatchUpStepsAreDeduplicatedByRunLoopTime) {
  const CatchUpCase c = GetParam();
  setFamilyKit(0, true);
  tarvo::RunLoop& loop = tarvo::RunLoop::main();
  loop.resetForTests();
  loop.useManualClock(true);
  // The stage keeps its own clock here, and steps from the loop's frames.
  auto s = std::make_unique<MStage>(0);
  s->setTouchServices(&touches);
  s->resetvalues();
  s->paused = false;
  auto b = ball(*s, 0, 1, 10, 100);
  loop.advance(1.0);
  clearNotes();
  int step = 0, calls = 0;
  loop.addFrameObserver([&](double) {
    if (++step % c.everyFrames == 0 && calls < c.calls) {
      ++calls;
      s->playsound(*b, 1.0f);
    }
  });
  loop.advance((c.everyFrames * c.calls + 0.5) / 60.0);
  EXPECT_EQ(calls, c.calls);
  EXPECT_EQ(notes().size(), c.notes);
  b.reset();
  s->releaseprepare();
}

// Steps 1/60 s apart: 16.7 ms and 33.3 ms fall inside the window, 50 ms does not.
INSTANTIATE_TEST_SUITE_P(Gaps, CatchUpTest,
                         ::testing::Values(CatchUpCase{1, 6, 2}, CatchUpCase{2, 6, 3}, CatchUpCase{3, 4, 4}),
                         [](const auto& info) { return "every" + std::to_string(info.param.everyFrames); });

}  // namespace
}  // namespace stagetest
