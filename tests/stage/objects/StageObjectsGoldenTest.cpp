// Golden run: a stage with one object of every kind (the four balls, a line,
// a rope, a source fed by the sequencer, a planet, a black hole, a bumper, an
// effect pad, the car, a cross, a wheel, the scale object, an LFO and a
// switcher) stepped for 600 frames twice from scratch. Both runs must end in
// the same state, hashed over every object's body and settings, the notes
// played and the stage settings the objects drive.
#include <cstring>
#include <memory>
#include <vector>

#include "audioengine/EngineNotifications.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "stage/SequencedStageFixture.h"
#include "stage/objects/MObjectBlackHole.h"
#include "stage/objects/MObjectBumper.h"
#include "stage/objects/MObjectCar.h"
#include "stage/objects/MObjectCross.h"
#include "stage/objects/MObjectFx.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectPlanet.h"
#include "stage/objects/MObjectScale.h"
#include "stage/objects/MObjectSource.h"
#include "stage/objects/MObjectSwitcher.h"
#include "stage/objects/MObjectWheel.h"

namespace stagetest {
namespace {

// FNV-1a over the bytes of the values fed in.
class Hash {
 public:
  void add(double v) {
    if (v == 0) v = 0;  // -0 and 0 hash alike
    unsigned char b[sizeof v];
    std::memcpy(b, &v, sizeof v);
    for (unsigned char c : b) h_ = (h_ ^ c) * 1099511628211ull;
  }
  void add(cpVect v) {
    add(v.x);
    add(v.y);
  }
  uint64_t value() const { return h_; }

 private:
  uint64_t h_ = 1469598103934665603ull;
};

class GoldenTest : public SequencedStageTest {
 protected:
  void SetUp() override {
    StageTest::SetUp();
    setFamilyKit(0, true);
    setFamilyKit(1, false);
    useNewSession("golden");
    for (int step = 0; step < 16; step += 4) session->setStepEvent(step, 0, 2, true, 1.0f);
  }

  template <class T>
  static std::shared_ptr<T> add(MStage& s, std::shared_ptr<T> o) {
    EXPECT_NE(o, nullptr);
    s.objectsadd(o);
    return o;
  }

  uint64_t run() {
    clock = 1000.0;
    clearNotes();
    auto s = makeStage();
    MStage& st = *s;
    int contacts = 0;
    double impulses = 0;
    st.setContactObserver([&](const MObject*, const MObject*, double j) {
      ++contacts;
      impulses += j;
    });
    add(st, MObjectLine::make(&st, cpv(40, 720), cpv(980, 740), 1));
    auto circle = ball(st, 0, 0, 200, 100);
    auto square = ball(st, 1, 0, 320, 80);
    auto triangle = ball(st, 2, 0, 420, 120);
    ball(st, 3, 1, 620, 520);
    st.jointsadd(MJoint::make(&st, 0, circle->body, triangle->body, cpvzero, cpvzero));
    auto source = add(st, MObjectSource::make(&st, 1, 1, cpv(150, 220), 0.4f, 5));
    source->setTrackindex(2);
    auto planet = add(st, MObjectPlanet::make(&st, 21, 1, cpv(820, 300), 1.5f));
    st.physic_planets_add(planet);
    st.physic_gravity_update();
    st.physic_planet_updateobjects();
    add(st, MObjectBlackHole::make(&st, 22, 1, cpv(940, 640), 0.5f));
    add(st, MObjectBumper::make(&st, 23, 1, cpv(500, 420), 0.6f));
    add(st, MObjectFx::make(&st, 0, cpv(700, 120), 0.5f, 0));
    add(st, MObjectCar::make(&st, 0, cpv(300, 620), 1));
    auto cross = add(st, MObjectCross::make(&st, 26, 0, cpv(160, 460), 0.5f));
    cross->updateangvel(3);
    auto wheel = add(st, MObjectWheel::make(&st, 27, 0, cpv(860, 520), 0.5f));
    wheel->updateangvel(2);
    add(st, MObjectScale::make(&st, 28, 0, cpv(512, 60), 0.5f));
    auto lfo = add(st, MObjectLfo::make(&st, 1, cpv(60, 60), 4, MObjectLfo::kSine, 0));
    lfo->lfoattachobject(wheel, true);
    lfo->updatelfoparam(MObjectLfo::kSpin, true);
    auto sw = add(st, MObjectSwitcher::make(&st, 1, cpv(420, 620), 0.6f));
    sw->switcherattachobject(square);
    sw->collthreshold = 2;

    Sequencer& seq = Sequencer::instance();
    for (int f = 0; f < 600; ++f) {
      if (f % 8 == 0) {
        seq.setCurrentStepIndex((f / 8) % 16);
        tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateSequencerTimer);
      }
      frames(st, 1);
    }

    Hash h;
    h.add(static_cast<double>(st.objects().size()));
    for (const auto& o : st.objects()) {
      h.add(o->ID);
      h.add(o->shape_type);
      h.add(o->active);
      h.add(o->muted);
      h.add(o->transform_ratio);
      h.add(o->angvel);
      if (o->body) {
        h.add(cpBodyGetPosition(o->body));
        h.add(cpBodyGetVelocity(o->body));
        h.add(cpBodyGetAngle(o->body));
        h.add(cpBodyGetAngularVelocity(o->body));
      }
      if (auto car = std::dynamic_pointer_cast<MObjectCar>(o))
        for (int i = 0; i < 3; ++i) h.add(cpBodyGetPosition(car->wheel(i).body()));
    }
    h.add(contacts);
    h.add(impulses);
    h.add(static_cast<double>(st.joints().size()));
    h.add(st.physic_speed_ratio);
    h.add(sw->currentcollcount);
    h.add(sw->on);
    h.add(lfo->curvevalue);
    h.add(session->getEffectParamX(0));
    h.add(session->getEffectParamY(0));
    for (SoundInstanceStruct* n : notes()) {
      h.add(n->audioDataIndex.load());
      h.add(n->pitch.load());
      h.add(n->volume.load());
    }
    summary = {st.objects().size(), static_cast<size_t>(contacts)};
    return h.value();
  }
  std::pair<size_t, size_t> summary;
};

TEST_F(GoldenTest, SameSceneSameState) {
  const uint64_t first = run();
  const auto firstSummary = summary;
  const uint64_t second = run();
  EXPECT_EQ(first, second);
  EXPECT_EQ(firstSummary, summary);
  // The run did something: the source released balls and there were contacts.
  EXPECT_GT(summary.first, 17u) << summary.first << " objects, " << summary.second << " contacts";
  EXPECT_GT(summary.second, 20u) << summary.first << " objects, " << summary.second << " contacts";
  EXPECT_FALSE(notes().empty());
}

}  // namespace
}  // namespace stagetest
