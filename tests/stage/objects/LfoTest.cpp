// LFO objects: the three waves traced step by step, the step size for each
// rate, each of the thirteen targets kept within its bounds, attaching,
// detaching and restoring the targets, values from song files, and the link.
#include <algorithm>
#include <cmath>

#include "audioengine/effects/EffectController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionEffectSlots.h"
#include "audioengine/session/SessionManager.h"
#include "stage/StageFixture.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectCross.h"
#include "stage/objects/MObjectFx.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectSource.h"
#include "stage/objects/MObjectWheel.h"

namespace stagetest {
namespace {

constexpr float kPi = static_cast<float>(M_PI);

// Fixture shared by the LFO tests. It resets the session manager, effect controller and sequencer
// before and after a test, because the LFO drives state that outlives the stage, such as the tempo
// and the dry/wet levels. Tests build a stage with makeStage(), add an LFO through lfo(), and then
// either call step() directly or run whole frames.
class LfoTest : public StageTest {
 protected:
  std::shared_ptr<Session> session;
  std::unique_ptr<SessionEffectSlots> slots;

  void SetUp() override {
    StageTest::SetUp();
    SessionManager::resetForTests();
    EffectController::resetForTests();
    Sequencer::resetForTests();
    session = std::make_shared<Session>("lfo");
    SessionManager::instance().setCurrentSession(session);
    // The slots are built on the session manager, so the session is made current first, and the
    // controller gets a raw pointer that this fixture owns.
    slots = std::make_unique<SessionEffectSlots>(SessionManager::instance());
    EffectController::instance().setSlotSource(slots.get());
    // Two different levels, so a test can tell which slot was written and whether either was
    // touched at all.
    session->setEffectDryWet(0, 0.3f);
    session->setEffectDryWet(1, 0.7f);
  }
  void TearDown() override {
    // The controller holds a plain pointer to the slots, so it is cleared before they are
    // destroyed.
    EffectController::instance().setSlotSource(nullptr);
    slots.reset();
    SessionManager::resetForTests();
    EffectController::resetForTests();
    Sequencer::resetForTests();
    StageTest::TearDown();
  }
  // Places an LFO at (100, 100) and puts it on the stage. A parameter of 0 is the stage speed,
  // which needs no attached object.
  std::shared_ptr<MObjectLfo> lfo(MStage& s, int wave = 0, int param = 0) {
    auto o = MObjectLfo::make(&s, 1, cpv(100, 100), 2.5f, wave, param);
    s.objectsadd(o);
    return o;
  }
  // The output of n steps.
  static std::vector<float> trace(MObjectLfo& l, int n) {
    // Calls step() without running the stage, so no physics moves between the outputs. The first
    // entry is the output after one step, not the starting value.
    std::vector<float> out;
    for (int i = 0; i < n; ++i) {
      l.step();
      out.push_back(l.curvevalue);
    }
    return out;
  }
};

TEST_F(LfoTest, NewLfoDefaults) {
  auto s = makeStage();
  // Set before the LFO is made, so that the initial value it remembers for parameter 0 can be
  // checked below.
  s->physic_speed_ratio = 0.8f;
  auto l = lfo(*s, 2);
  EXPECT_FLOAT_EQ(l->lfofrequency, 0.8f);
  // The default rate 0.8 gives n = 64, so a step is 0.25 / 64 = 0.00390625, or 256 steps from 0 to
  // 1. The step counts in the wave tests rest on this.
  EXPECT_FLOAT_EQ(l->computelfofrequency(), 0.25f / 64);
  EXPECT_EQ(l->lfomin, 0.0f);
  EXPECT_EQ(l->lfomax, 1.0f);
  EXPECT_EQ(l->lfotype, 2);
  EXPECT_EQ(l->lfoparam, 0);
  EXPECT_FLOAT_EQ(l->currentparaminitvalue, 0.8f);
  EXPECT_EQ(l->direction, 1.0f);
  EXPECT_EQ(l->attachedobjectID, -1);
  // lfo() asks for a size of 2.5, yet the object is expected at 4, with a radius of 50 x 4 = 200.
  EXPECT_FLOAT_EQ(l->transform_ratio, 4.0f);
  EXPECT_DOUBLE_EQ(cpCircleShapeGetRadius(l->shape), 200.0);
  EXPECT_TRUE(l->objectisnil());
  EXPECT_EQ(l->imgname, "lfo_square_400");
}

// A rate and the n expected from it. The finite cases fit n = 300 - 295 x rate, with the rate held
// to 0..1 and n rounded: 0.8 gives 300 - 236 = 64, 2 counts as 1 and gives 5, -1 counts as 0 and
// gives 300. NaN gives the same 64 as the default rate.
struct RateCase {
  float frequency;
  int n;
};
// GoogleTest finds this overload by its argument type and uses it to print the parameter of a
// failing case.
void PrintTo(const RateCase& c, std::ostream* os) { *os << "frequency " << c.frequency; }
class LfoRateTest : public LfoTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(LfoRateTest, StepIsAQuarterOverN) {
  auto s = makeStage();
  auto l = lfo(*s);
  l->lfofrequency = GetParam().frequency;
  EXPECT_FLOAT_EQ(l->computelfofrequency(), 0.25f / GetParam().n) << GetParam().frequency;
}

INSTANTIATE_TEST_SUITE_P(Table, LfoRateTest,
                         ::testing::Values(RateCase{0.8f, 64}, RateCase{1, 5}, RateCase{0, 300},
                                           RateCase{0.5f, 153},  // 152.5 rounds away from zero
                                           RateCase{2, 5}, RateCase{-1, 300}, RateCase{NAN, 64}));

TEST_F(LfoTest, RampBouncesJustPastItsRange) {
  auto s = makeStage();
  auto l = lfo(*s, MObjectLfo::kRamp);
  l->lfomin = 0.2f;
  l->lfomax = 0.6f;
  // Read before tracing, since the allowed overshoot is measured in steps of this size.
  const float inc = l->computelfofrequency();
  const std::vector<float> v = trace(*l, 2000);
  // Rises from 0 straight through 0.2 to just above 0.6, then falls.
  const auto top = std::max_element(v.begin(), v.end());
  // The ramp turns after it has passed the bound, so the peak must lie above 0.6 but by no more
  // than one step. The extra 1e-6 covers rounding summed over many float additions.
  EXPECT_GT(*top, 0.6f);
  EXPECT_LE(*top, 0.6f + inc + 1e-6f);
  for (auto it = v.begin() + 1; it <= top; ++it) EXPECT_GT(*it, *(it - 1));
  EXPECT_LT(*(top + 1), *top);
  // After the first climb it stays within one step of the range.
  const float low = *std::min_element(top, v.end());
  EXPECT_LT(low, 0.2f);
  EXPECT_GE(low, 0.2f - inc - 1e-6f);
  // Period 2 x (max - min) / inc = 204.8 steps: about five turns in 1000 steps.
  int turns = 0;
  // Neighbouring differences of opposite sign have a negative product, which marks a turn. With
  // two turns in a period of 204.8 steps, 2000 steps give about 19.5; the tolerance of 2 covers
  // the longer first climb, which starts at 0 instead of 0.2.
  for (size_t i = 1; i + 1 < v.size(); ++i) turns += (v[i] - v[i - 1]) * (v[i + 1] - v[i]) < 0;
  EXPECT_NEAR(turns, 2 * 2000 / 204.8, 2);
}

TEST_F(LfoTest, SquareJumpsBetweenItsBoundsWhenItsRampTurns) {
  auto s = makeStage();
  auto l = lfo(*s, MObjectLfo::kSquare);
  l->lfomin = 0.2f;
  l->lfomax = 0.6f;
  // The square wave is driven by an inner ramp, squareparam, so the test follows that ramp and the
  // output side by side.
  float previousRamp = l->squareparam;
  int switches = 0;
  // -1 stands for no output yet, so the first step is not counted as a switch. Real outputs here
  // are 0.2 or 0.6.
  float previousOut = -1;
  for (int i = 0; i < 1000; ++i) {
    l->step();
    const float out = l->curvevalue;
    EXPECT_TRUE(out == 0.2f || out == 0.6f) << i << " " << out;
    // 0.6 while the inner ramp rises, 0.2 while it falls (the turn itself gives the new level).
    if (l->squareparam > previousRamp && l->squareparam < 0.6f) {
      EXPECT_EQ(out, 0.6f) << i;
    }
    if (l->squareparam < previousRamp && l->squareparam > 0.2f) {
      EXPECT_EQ(out, 0.2f) << i;
    }
    if (previousOut >= 0 && out != previousOut) {
      ++switches;
      // Unlike the ramp wave, the inner ramp stops exactly on its bound, so exact float equality
      // holds at a switch.
      EXPECT_TRUE(l->squareparam == 0.2f || l->squareparam == 0.6f) << "switches only at a bound";
    }
    previousOut = out;
    previousRamp = l->squareparam;
  }
  // One crossing takes 0.4 / 0.00390625 = 102.4 steps, so 1000 steps give about 9.8 switches.
  EXPECT_NEAR(switches, 1000 / 102.4, 1.5);
}

TEST_F(LfoTest, SineSpansTheFullRangeWhateverTheBounds) {
  auto s = makeStage();
  auto l = lfo(*s, MObjectLfo::kSine);
  l->lfomin = 0.2f;
  l->lfomax = 0.6f;
  const std::vector<float> v = trace(*l, 1024);
  // The first step puts out the value at phase 0, the middle of the wave, and not one already
  // moved on by a step. That is why the peak falls on index 128 exactly.
  EXPECT_NEAR(v[0], 0.5f, 1e-6);
  EXPECT_NEAR(*std::min_element(v.begin(), v.end()), 0.0f, 1e-4);
  EXPECT_NEAR(*std::max_element(v.begin(), v.end()), 1.0f, 1e-4);
  EXPECT_NEAR(v[128], 1.0f, 1e-4);  // a quarter of the 8 x 64 = 512-step period
  for (int i = 0; i < 512; ++i) EXPECT_NEAR(v[i], v[i + 512], 1e-3) << i;
  // The phase is wrapped into one turn, so it does not grow with the number of steps.
  EXPECT_GE(l->sineparam, 0);
  EXPECT_LE(l->sineparam, 2 * kPi);
}

TEST_F(LfoTest, WaveChangeKeepsThePosition) {
  auto s = makeStage();
  auto l = lfo(*s, MObjectLfo::kRamp);
  trace(*l, 100);
  // After 100 steps of 1/256 the ramp is near 0.39 and still rising, far from a turn. The next
  // step must therefore add exactly one increment.
  const float at = l->curvevalue;
  l->updatelfotype(MObjectLfo::kSquare);
  EXPECT_EQ(l->squareparam, at);
  l->step();
  EXPECT_FLOAT_EQ(l->squareparam, at + l->computelfofrequency());
  // Set to a value the ramp did not have, so the check below shows that switching back copies
  // squareparam into curvevalue.
  l->squareparam = 0.25f;
  l->updatelfotype(MObjectLfo::kRamp);
  EXPECT_EQ(l->curvevalue, 0.25f);
}

TEST_F(LfoTest, UnknownWaveKeepsTheOutputAndUnknownParameterWritesNothing) {
  auto s = makeStage();
  auto l = lfo(*s);
  // No wave has code 7, so step() leaves curvevalue alone but still writes it to the target. Later
  // tests use the same trick to feed a chosen output to a target.
  l->lfotype = 7;
  l->curvevalue = 0.3f;
  l->step();
  EXPECT_EQ(l->curvevalue, 0.3f);
  // The speed maps 0..1 onto 0.01..1, so it does not reach zero: 0.3 gives 0.297 + 0.01 = 0.307.
  EXPECT_FLOAT_EQ(s->physic_speed_ratio, 0.99f * 0.3f + 0.01f);
  // Parameters run from 0 to 12. With 40 nothing is written, so the speed stays at 0.307 although
  // the output is now 0.9.
  l->lfoparam = 40;
  l->curvevalue = 0.9f;
  l->step();
  EXPECT_FLOAT_EQ(s->physic_speed_ratio, 0.99f * 0.3f + 0.01f);
}

// ---------------------------------------------------------------------------
// The thirteen targets

struct TargetCase {
  // Also used as the generated test's name, so it may hold only letters, digits and underscores
  // and must be unique in the table.
  const char* name;
  int param;
  int wave;
  // The target: 0 none, 1 ball, 2 source, 3 wheel, 4 fx pad.
  int kind;
  // Bounds of the driven value in its own unit, not of the LFO output: the tempo, for example,
  // goes from 10 to 300 BPM.
  double lo, hi;
};
void PrintTo(const TargetCase& c, std::ostream* os) { *os << c.name; }

class LfoTargetTest : public LfoTest, public ::testing::WithParamInterface<TargetCase> {
 protected:
  // Makes the object a parameter needs and adds it to the stage. Kind 0 returns null, for the
  // parameters that drive the stage, the tempo or nothing attached.
  std::shared_ptr<MObject> target(MStage& s, int kind) {
    switch (kind) {
      case 1: return ball(s, 0, 1, 500, 300);
      case 2: {
        auto src = MObjectSource::make(&s, 1, 0, cpv(500, 300), 0.5f, -1);
        s.objectsadd(src);
        return src;
      }
      case 3: {
        auto w = MObjectWheel::make(&s, 27, 0, cpv(500, 300), 0.5f);
        s.objectsadd(w);
        return w;
      }
      case 4: {
        auto pad = MObjectFx::make(&s, 1, cpv(500, 300), 0.5f, 1);
        s.objectsadd(pad);
        return pad;
      }
      default: return nullptr;
    }
  }
  // Reads back the value that a parameter drives. Parameters 3 to 11 dereference the object, and 8
  // and 9 cast it to a source unchecked, so the kind in the table row must match the parameter.
  double read(MStage& s, int param, const std::shared_ptr<MObject>& o) {
    switch (param) {
      case 0: return s.physic_speed_ratio;
      case 1: return s.physic_gravity_ratio;
      case 2: return Sequencer::instance().bpm();
      case 3: return o->transform_ratio;
      case 4: return o->volume;
      case 5: return o->pitch;
      case 6: return o->length;
      case 7: return o->pan;
      case 8: return std::static_pointer_cast<MObjectSource>(o)->impulseratio();
      case 9: return std::static_pointer_cast<MObjectSource>(o)->impulseangle();
      case 10: return o->angvel;
      // Mute is inverted: a high output lets the object sound, so unmuted reads as 1.
      case 11: return o->muted ? 0 : 1;
      // Slot 1 belongs to the pad that target() makes with 1 as its last argument.
      case 12: return session->getEffectDryWet(1);
      default: return NAN;
    }
  }
};

TEST_P(LfoTargetTest, StaysWithinItsBoundsAndIsRestored) {
  const TargetCase c = GetParam();
  auto s = makeStage();
  auto o = target(*s, c.kind);
  auto l = lfo(*s, c.wave, 0);
  // Rate 1 gives n = 5 and a step of 0.05, so the 200 frames below cover five full periods.
  l->lfofrequency = 1;  // 40-step ramp
  // Attaching selects the size parameter by itself, so the parameter under test has to be chosen
  // afterwards.
  if (o) l->lfoattachobject(o, true);
  l->updatelfoparam(c.param, true);
  // Taken before the first frame, while the target still holds its own value; the restore check at
  // the end compares against it.
  const double before = read(*s, c.param, o);
  double lo = INFINITY, hi = -INFINITY;
  for (int i = 0; i < 200; ++i) {
    frames(*s, 1);
    const double v = read(*s, c.param, o);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // The ramp's output may pass its bound by up to a step, but the target may not follow it there,
  // hence the tight 1e-4.
  EXPECT_GE(lo, c.lo - 1e-4) << c.name;
  EXPECT_LE(hi, c.hi + 1e-4) << c.name;
  // The whole range is visited (the sine and the ramp reach both ends).
  EXPECT_NEAR(lo, c.lo, (c.hi - c.lo) * 0.02) << c.name;
  EXPECT_NEAR(hi, c.hi, (c.hi - c.lo) * 0.02) << c.name;
  if (c.param == 3) {
    // Driving the size must resize the collision shape as well as change the stored ratio.
    EXPECT_NEAR(cpCircleShapeGetRadius(o->shape), 50 * o->transform_ratio, 1e-4);
  }
  if (c.param == 1) {
    // The gravity ratio has to reach the physics space too, where a ratio of 1 means -5000 along
    // y.
    EXPECT_NEAR(cpSpaceGetGravity(s->space()).y, -5000 * s->physic_gravity_ratio, 1e-2);
  }
  // A new parameter gives the old target its value back.
  l->updatelfoparam(c.param == 0 ? 1 : 0, true);
  EXPECT_NEAR(read(*s, c.param, o), before, 0.5) << c.name;  // tempo: whole BPM
}

INSTANTIATE_TEST_SUITE_P(
    Table, LfoTargetTest,
    ::testing::Values(TargetCase{"speed", 0, 0, 0, 0.01, 1.0}, TargetCase{"gravity", 1, 1, 0, 0, 2},
                      TargetCase{"tempo", 2, 0, 0, 10, 300}, TargetCase{"size", 3, 0, 1, 1.5, 10},
                      TargetCase{"volume", 4, 1, 1, 0, 1}, TargetCase{"pitch", 5, 0, 1, 0, 1},
                      TargetCase{"length", 6, 2, 1, 0, 1}, TargetCase{"pan", 7, 0, 1, 0, 1},
                      TargetCase{"impulse_ratio", 8, 0, 2, 0, 1}, TargetCase{"impulse_angle", 9, 1, 2, 0, 2 * M_PI},
                      TargetCase{"impulse_angle_square", 9, 2, 2, 0, M_PI},
                      TargetCase{"spin", 10, 0, 3, 0, 7.5 * M_PI}, TargetCase{"mute", 11, 2, 1, 0, 1},
                      TargetCase{"dry_wet", 12, 0, 4, 0, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LfoTest, SourceImpulseFollowsTheAngleAndRatio) {
  auto s = makeStage();
  auto src = MObjectSource::make(s.get(), 1, 0, cpv(500, 300), 0.5f, -1);
  s->objectsadd(src);
  auto l = lfo(*s, MObjectLfo::kRamp);
  l->lfoattachobject(src, true);
  l->updatelfoparam(9, true);
  l->lfotype = 7;  // hold the output
  l->curvevalue = 0.25f;
  l->step();
  // An output of 0.25 is a quarter turn: 0.25 x 2 pi = pi / 2.
  EXPECT_FLOAT_EQ(src->impulseangle(), kPi / 2);
  l->lfotype = MObjectLfo::kSquare;
  // With both bounds equal, the square wave puts out 0.25 whichever way its inner ramp runs.
  l->lfomin = l->lfomax = 0.25f;
  l->step();
  EXPECT_FLOAT_EQ(src->impulseangle(), kPi / 4);  // half the angle on the square wave
  // The impulse vector must be recomputed when the angle changes; its x part is -500 x ratio x
  // cos(angle).
  EXPECT_NEAR(src->impulse().x, -500 * src->impulseratio() * std::cos(kPi / 4), 1e-3);
}

TEST_F(LfoTest, MuteFlipsAtHalfAndRefreshesOnlyOnChanges) {
  auto s = makeStage();
  auto b = ball(*s, 0, 0, 500, 300);
  cpBodySetType(b->body, CP_BODY_TYPE_KINEMATIC);
  auto l = lfo(*s);
  l->lfoattachobject(b, true);
  l->updatelfoparam(11, true);
  // The remembered value is in the LFO's terms, where 1 means not muted.
  EXPECT_FLOAT_EQ(l->currentparaminitvalue, 1);
  l->lfotype = 7;
  struct Step {
    float v;
    bool muted;
  };
  // The order gives both changes and repeats: 0.49 mutes, 0.2 keeps it muted, 0.5 itself already
  // unmutes, 0.9 keeps that, and 0.1 mutes again.
  for (Step st : {Step{0.49f, true}, Step{0.2f, true}, Step{0.5f, false}, Step{0.9f, false}, Step{0.1f, true}}) {
    b->imgalpha = 0.5f;  // marks whether the mute look was refreshed
    // Worked out before step(), which may change b->muted.
    const bool changes = b->muted != st.muted;
    l->curvevalue = st.v;
    l->step();
    EXPECT_EQ(b->muted, st.muted) << st.v;
    if (changes)
      EXPECT_FLOAT_EQ(b->imgalpha, st.muted ? 0.3f : 1.0f) << st.v;
    else
      EXPECT_EQ(b->imgalpha, 0.5f) << st.v;
  }
}

TEST_F(LfoTest, ReattachRestoresTheFirstObjectAndStartsOnTheSecondsSize) {
  auto s = makeStage();
  auto a = ball(*s, 0, 1, 300, 300);
  auto b = ball(*s, 0, 1, 700, 300, 2.0f);
  auto l = lfo(*s);
  l->lfoattachobject(a, true);
  EXPECT_EQ(l->lfoparam, 3);
  // Moves off the default size parameter, so the second attach has to bring 3 back.
  l->updatelfoparam(4, true);
  trace(*l, 50);
  // Shows that the volume was really driven, without which the restore check below would prove
  // nothing.
  EXPECT_GT(a->volume, 0);
  l->lfoattachobject(b, true);
  // -1 lies outside the 0..1 that the LFO writes, so it can only come from the remembered value.
  EXPECT_EQ(a->volume, -1.0f);
  EXPECT_EQ(l->getobject(), b);
  EXPECT_EQ(l->lfoparam, 3);
  // The initial value is read again from the new object, whose size is 2, and is not carried over
  // from the first one.
  EXPECT_FLOAT_EQ(l->currentparaminitvalue, 2.0f);
  EXPECT_EQ(l->objectshapetype(), 0);
}

TEST_F(LfoTest, RemovingTheObjectRestoresItAndReturnsToTheSpeed) {
  auto s = makeStage();
  auto a = ball(*s, 0, 1, 300, 300, 1.0f);
  auto l = lfo(*s);
  l->lfoattachobject(a, true);
  trace(*l, 80);
  // Stops the test here if the size has not moved, since the restore could not be seen then.
  ASSERT_NE(a->transform_ratio, 1.0f);
  // Changed after the LFO was made, so the LFO must read the speed at the moment it falls back to
  // parameter 0.
  s->physic_speed_ratio = 0.42f;
  s->removeobject(a);
  // The test's own pointer keeps the ball alive after its removal, so its restored size can still
  // be read.
  EXPECT_FLOAT_EQ(a->transform_ratio, 1.0f);
  EXPECT_DOUBLE_EQ(cpCircleShapeGetRadius(a->shape), 50.0);
  EXPECT_TRUE(l->objectisnil());
  EXPECT_EQ(l->lfoparam, 0);
  EXPECT_FLOAT_EQ(l->currentparaminitvalue, 0.42f);
  EXPECT_FALSE(l->link().visible);
}

TEST_F(LfoTest, NeverAttachesToItselfALineOrAnotherLfo) {
  auto s = makeStage();
  auto l = lfo(*s);
  auto other = lfo(*s);
  auto line = MObjectLine::make(s.get(), cpv(100, 500), cpv(400, 500), 1);
  s->objectsadd(line);
  // Cast to the base pointer so that one list holds all three. As a refused object leaves the LFO
  // unattached, the attempts don't affect one another.
  for (const std::shared_ptr<MObject>& o : {std::shared_ptr<MObject>(l), std::shared_ptr<MObject>(other),
                                            std::shared_ptr<MObject>(line)}) {
    l->lfoattachobject(o, true);
    EXPECT_TRUE(l->objectisnil());
  }
}

TEST_F(LfoTest, SpinRestoredThroughTheObjectSoItStopsTurning) {
  auto s = makeStage();
  auto cross = MObjectCross::make(s.get(), 26, 0, cpv(500, 300), 0.5f);
  s->objectsadd(cross);
  auto l = lfo(*s);
  l->lfoattachobject(cross, true);
  l->updatelfoparam(10, true);
  for (int i = 0; i < 60; ++i) {
    frames(*s, 1);
    // 7.5 pi is about 23.6 radians per second, the top of the spin range.
    EXPECT_LE(cpBodyGetAngularVelocity(cross->body), 7.5 * M_PI + 1e-3);
  }
  EXPECT_GT(cpBodyGetAngularVelocity(cross->body), 1.0);
  // Leaving the spin parameter must reset both the stored speed and the body. Restoring the field
  // alone would leave the cross turning.
  l->updatelfoparam(3, true);
  EXPECT_EQ(cross->angvel, 0.0f);
  EXPECT_EQ(cpBodyGetAngularVelocity(cross->body), 0.0);
  // Further frames show that nothing sets it spinning again from a leftover target speed.
  frames(*s, 30);
  EXPECT_NEAR(cpBodyGetAngularVelocity(cross->body), 0.0, 0.05);  // pivot solver noise only
}

TEST_F(LfoTest, ParametersTheObjectLacksWriteNothing) {
  auto s = makeStage();
  auto b = ball(*s, 0, 1, 500, 300);
  auto l = lfo(*s);
  l->lfoattachobject(b, true);
  // As a song file may hold them: rate and range out of bounds, dry/wet on a ball.
  l->lfofrequency = 2;
  // The bounds are out of 0..1 and in the wrong order. The output must still be finite and within
  // 0..1, which the loop checks after 100 steps for each parameter.
  l->lfomin = 5;
  l->lfomax = -3;
  l->lfoparam = 12;
  // A ball has no impulse ratio or angle, no spin and no dry/wet level. Here lfoparam is set
  // directly, without updatelfoparam().
  for (int p : {8, 9, 10, 12}) {
    l->lfoparam = p;
    trace(*l, 100);
    EXPECT_TRUE(std::isfinite(l->curvevalue));
    EXPECT_GE(l->curvevalue, 0);
    EXPECT_LE(l->curvevalue, 1);
  }
  EXPECT_FLOAT_EQ(session->getEffectDryWet(0), 0.3f);
  EXPECT_FLOAT_EQ(session->getEffectDryWet(1), 0.7f);
  EXPECT_EQ(b->angvel, 0.0f);
}

TEST_F(LfoTest, DictionaryAndRelinkAfterLoad) {
  auto s = makeStage();
  auto b = ball(*s, 0, 1, 500, 300);
  auto l = lfo(*s, MObjectLfo::kSquare);
  tarvo::Value d = l->object2dict();
  // With nothing attached the stored ID is null, not -1.
  EXPECT_TRUE(d["attachedobjectID"].isNull());
  l->lfoattachobject(b, true);
  l->updatelfoparam(5, true);
  l->direction = -1;
  d = l->object2dict();
  EXPECT_EQ(d.intFor("lfotype"), 2);
  EXPECT_EQ(d.intFor("lfoparam"), 5);
  EXPECT_EQ(d.intFor("direction"), -1);
  // direction is a float in memory but is stored as an integer, while the rate is stored as a
  // real. Song files depend on these types.
  EXPECT_EQ(d["direction"].type(), tarvo::Value::Type::Integer);
  EXPECT_EQ(d["lfofrequency"].type(), tarvo::Value::Type::Real);
  // The ball's own pitch, -1, is what gets stored, so a reloaded LFO can still give it back.
  EXPECT_FLOAT_EQ(static_cast<float>(d.realFor("currentparaminitvalue")), -1.0f);
  EXPECT_EQ(d.intFor("attachedobjectID", -1), b->ID);
  for (const char* k : {"lfomin", "lfomax", "curvevalue", "squareparam", "sineparam"}) EXPECT_TRUE(d[k].isNumber()) << k;

  // Rebuilt: stored parameter and initial value kept, linked by ID.
  auto r = MObjectLfo::make(s.get(), 1, cpv(200, 200), 4, 2, 5);
  s->objectsadd(r);
  // Differs from the ball's pitch of -1. A plain attach would read the value again and select the
  // size, so keeping 0.33 and parameter 5 shows that relinking does neither.
  r->currentparaminitvalue = 0.33f;
  r->attachedobjectID = b->ID;
  r->relinkattachedobject();
  EXPECT_EQ(r->getobject(), b);
  EXPECT_EQ(r->lfoparam, 5);
  EXPECT_FLOAT_EQ(r->currentparaminitvalue, 0.33f);
  // An ID naming nothing leaves it alone; it still drives the stage parameters.
  auto lone = MObjectLfo::make(s.get(), 1, cpv(300, 200), 4, 0, 0);
  s->objectsadd(lone);
  // No object on this stage has ID 999; the failed lookup must also clear the ID to -1.
  lone->attachedobjectID = 999;
  lone->relinkattachedobject();
  EXPECT_TRUE(lone->objectisnil());
  EXPECT_EQ(lone->attachedobjectID, -1);
  lone->curvevalue = 0.5f;
  lone->lfotype = 7;
  lone->step();
  EXPECT_FLOAT_EQ(s->physic_speed_ratio, 0.99f * 0.5f + 0.01f);
}

TEST_F(LfoTest, GoingAwayOnTheStagePageRestoresTheTarget) {
  auto s = makeStage();
  // Set before the LFO is made, so 1.6 is the value it remembers for gravity.
  s->physic_gravity_ratio = 1.6f;
  auto l = lfo(*s, 0, 1);
  trace(*l, 30);
  EXPECT_NE(s->physic_gravity_ratio, 1.6f);
  s->removeobject(l);
  // The last reference goes before the check, so the value must be back once the LFO is both
  // removed and destroyed.
  l.reset();
  EXPECT_FLOAT_EQ(s->physic_gravity_ratio, 1.6f);
  EXPECT_NEAR(cpSpaceGetGravity(s->space()).y, -5000 * 1.6, 1e-3);

  // Reports page 0 instead of the stage page. There an LFO that goes away must leave its target
  // where it last put it.
  struct HomeShell : FakeShell {
    int currentpage() const override { return 0; }
  } home;
  MStage::setShellServices(&home);
  auto k = lfo(*s, 0, 1);
  trace(*k, 30);
  const float moved = s->physic_gravity_ratio;
  s->removeobject(k);
  k.reset();
  EXPECT_EQ(s->physic_gravity_ratio, moved);
  // home is a local, so the fixture's shell is put back before home goes out of scope.
  MStage::setShellServices(&shell);
}

// Another stage's object of the same ID leaving (a song rebuilt on a stage of
// its own, to copy it) is another object: the LFO stays on its own.
TEST_F(LfoTest, AnotherStagesObjectOfTheSameIdLeavingChangesNothing) {
  auto s = makeStage();
  auto t = makeStage();
  auto b = ball(*s, 0, 0, 600, 300);
  auto twin = ball(*t, 0, 0, 600, 300);
  // With equal IDs, only the object itself tells the two balls apart; a comparison by ID would
  // detach the LFO here.
  twin->ID = b->ID;
  auto l = lfo(*s);
  l->lfoattachobject(b, true);
  l->updatelfoparam(MObjectLfo::kVolume, true);
  t->removeobject(twin);
  EXPECT_EQ(l->getobject(), b);
  // Clearing the other stage takes a different path from removing one object, and must leave the
  // link alone as well.
  t->removeallobjects();
  EXPECT_EQ(l->getobject(), b);
  EXPECT_EQ(l->lfoparam, MObjectLfo::kVolume);
}

TEST_F(LfoTest, LinkFollowsBothBodiesAndTheSkin) {
  auto s = makeStage();
  auto b = ball(*s, 0, 0, 600, 300);
  auto l = lfo(*s);
  l->lfoattachobject(b, true);
  l->updatelfoparam(4, true);
  EXPECT_TRUE(l->link().visible);
  EXPECT_FLOAT_EQ(l->link().opacity, 0.5f);
  frames(*s, 9);
  // The LFO steps before the space does: the link shows where the ball was.
  const cpVect p = cpBodyGetPosition(b->body);
  frames(*s, 1);
  EXPECT_NEAR(l->link().drawA.x, 100, 1e-9);
  EXPECT_NEAR(l->link().drawA.y, 100, 1e-9);
  EXPECT_NEAR(l->link().drawB.x, p.x, 1e-9);
  // Bodies have y pointing up and the link is drawn with y pointing down, so the ball's height is
  // taken from the world height.
  EXPECT_NEAR(l->link().drawB.y, MStage::kWorldHeight - p.y, 1e-9);
  s->currentskin = 1;
  // Changing currentskin alone is not enough; updateskin() passes the new look on to the objects.
  s->updateskin();
  EXPECT_EQ(l->link().color[0], 1.0f);
  EXPECT_FLOAT_EQ(l->link().opacity, 1.0f);
}

TEST_F(LfoTest, SelectedLfoReportsItsValue) {
  auto s = makeStage();
  auto l = lfo(*s, MObjectLfo::kSquare);
  std::vector<double> values;
  auto token = tarvo::NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kStagetoolsLfoUpdatevalue,
      [&](const tarvo::Notification& n) { values.push_back(n.object.asReal()); });
  l->step();
  // The value is posted for the selected LFO only, so an unselected one stays silent while it
  // steps.
  EXPECT_TRUE(values.empty());
  s->setselectionobject(l);
  l->step();
  ASSERT_EQ(values.size(), 1u);
  // For the square wave the posted value is the inner ramp, not the two-level output.
  EXPECT_FLOAT_EQ(static_cast<float>(values[0]), l->squareparam);
}

}  // namespace
}  // namespace stagetest
