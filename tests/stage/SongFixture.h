// Test rig for songs: the stage rig plus a fresh song manager, user defaults,
// sequencer, session manager and effect controller, the main run loop on a
// hand-driven clock, a fake shell (current stage, screen scale), and helpers
// to build a busy stage, compare songs and write hand-made archives.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "StageFixture.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionEffectSlots.h"
#include "audioengine/session/SessionManager.h"
#include "platform/foundation/Archivable.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "stage/objects/MJoint.h"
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
#include "stage/song/MPointValue.h"
#include "stage/song/MSampler.h"
#include "stage/song/MSong.h"
#include "stage/song/MSongManager.h"
#include "stage/song/MUndoManager.h"

namespace songtest {

using tarvo::Value;

struct FakeSongShell : SongShellServices {
  MStage* stage = nullptr;
  double scale = 1;
  MStage* currentstage() const override { return stage; }
  double screenscale() const override { return scale; }
};

// An archive root of class "MSong" holding exactly the given keys (values as
// objects), for files that our own writer would never make.
class RawSong : public tarvo::Archivable {
 public:
  explicit RawSong(Value::DictionaryType k) : keys(std::move(k)) {}
  std::string className() const override { return "MSong"; }
  void encodeWithCoder(tarvo::KeyedArchiver& coder) const override {
    for (const auto& [k, v] : keys) {
      if (k == "recording" && v.type() == Value::Type::Bool)
        coder.encodeBool(k, v.asBool());
      else
        coder.encodeValue(k, v);
    }
  }
  bool initWithCoder(tarvo::KeyedUnarchiver&) override { return false; }
  Value::DictionaryType keys;
};

// Object references inside values (boxed points, nested songs) made comparable.
inline Value plain(const Value& v) {
  switch (v.type()) {
    case Value::Type::Array: {
      Value::ArrayType a;
      for (const auto& e : v.asArray()) a.push_back(plain(e));
      return Value(std::move(a));
    }
    case Value::Type::Dictionary: {
      Value::DictionaryType d;
      for (const auto& [k, e] : v.asDictionary()) d[k] = plain(e);
      return Value(std::move(d));
    }
    case Value::Type::Object:
      if (auto p = v.asObjectOf<MPointValue>()) return Value(MPointValue::format(p->point));
      if (auto s = v.asObjectOf<MSong>()) return Value("song:" + std::to_string(s->mobjects.size()));
      return Value("object");
    default: return v;
  }
}

inline std::vector<uint8_t> readBytes(const std::string& path) {
  std::vector<uint8_t> out;
  tarvo::AtomicFile::readAll(path, out);
  return out;
}

inline void writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

class SongTest : public stagetest::StageTest {
 protected:
  FakeSongShell songshell;
  std::unique_ptr<SessionEffectSlots> effectslots;

  void SetUp() override {
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    MSongManager::resetForTests();
    SessionManager::resetForTests();
    Sequencer::resetForTests();
    EffectController::resetForTests();
    StageTest::SetUp();
    tarvo::UserDefaults::resetForTests();
    MSongManager::setShellServices(&songshell);
    effectslots = std::make_unique<SessionEffectSlots>(SessionManager::instance());
    EffectController::instance().setSlotSource(effectslots.get());
  }

  void TearDown() override {
    EffectController::instance().setSlotSource(nullptr);
    MSongManager::resetForTests();
    MSongManager::setShellServices(nullptr);
    StageTest::TearDown();
    SessionManager::resetForTests();
    Sequencer::resetForTests();
    EffectController::resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::UserDefaults::resetForTests();
    tarvo::NotificationCenter::defaultCenter().resetForTests();
  }

  static MSongManager& songs() { return MSongManager::instance(); }

  // A main stage with a new song on it (floor line included), made current.
  std::unique_ptr<MStage> newSongStage() {
    auto s = makeStage(0);
    songs().song_new(*s);
    s->paused = false;
    songshell.stage = s.get();
    return s;
  }

  struct EveryKind {
    std::shared_ptr<MObject> target, switched;
    std::shared_ptr<MObjectSource> source;
    std::shared_ptr<MObjectCross> cross;
    std::shared_ptr<MObjectLfo> lfo;
    std::shared_ptr<MObjectSwitcher> sw;
  };
  // One object of every kind: balls of the four families, a source, planet,
  // black hole, bumper, effect pad, car, cross and wheel (spinning), scale
  // object, an LFO on a ball and a switcher that has switched another ball
  // off (threshold 3), and a rope between those two balls.
  EveryKind addEveryKind(MStage& s) {
    auto target = ball(s, 0, 0, 150, 300);
    auto switched = ball(s, 1, 1, 250, 300);
    ball(s, 2, 0, 150, 100);
    ball(s, 3, 1, 250, 100);
    auto source = MObjectSource::make(&s, 1, 2, cpv(350, 200), 1.2f, 5);
    source->setTrackindex(3);
    source->setImpulseangle(1.0f);
    source->setImpulseratio(0.8f);
    source->updateimpulse();
    s.objectsadd(source);
    auto planet = MObjectPlanet::make(&s, 21, 1, cpv(450, 500), 2.0f);
    s.objectsadd(planet);
    s.physic_planets_add(planet);
    s.objectsadd(MObjectBlackHole::make(&s, 22, 1, cpv(550, 500), 1.0f));
    s.objectsadd(MObjectBumper::make(&s, 23, 1, cpv(650, 500), 1.0f));
    s.objectsadd(MObjectFx::make(&s, 1, cpv(750, 500), 1.0f, 1));
    s.objectsadd(MObjectCar::make(&s, 0, cpv(850, 200), 1.25f));
    auto cross = MObjectCross::make(&s, 26, 1, cpv(150, 600), 1.0f);
    s.objectsadd(cross);
    cross->updateangvel(4.0f);
    auto wheel = MObjectWheel::make(&s, 27, 1, cpv(300, 600), 1.0f);
    s.objectsadd(wheel);
    wheel->updateangvel(2.0f);
    s.objectsadd(MObjectScale::make(&s, 28, 1, cpv(450, 650), 1.0f));
    auto lfo = MObjectLfo::make(&s, 1, cpv(600, 650), 4.0f, MObjectLfo::kSine, MObjectLfo::kSpeed);
    s.objectsadd(lfo);
    lfo->lfoattachobject(target, false);
    lfo->lfofrequency = 0.6f;
    auto sw = MObjectSwitcher::make(&s, 1, cpv(750, 650), 1.0f);
    s.objectsadd(sw);
    sw->switcherattachobject(switched);
    sw->collthreshold = 3;
    sw->on = false;
    switched->active = false;
    s.jointsadd(MJoint::make(&s, 0, target->body, switched->body, cpvzero, cpvzero));
    return {target, switched, source, cross, lfo, sw};
  }

  // Balls of every family (one static, one from a source with a motion path
  // and own sound values), a moving line, ropes, custom scales, knobs, sends
  // and a Session with steps.
  void fillStage(MStage& s) {
    auto c = ball(s, 0, 0, 200, 300, 0.5f);
    auto q = ball(s, 1, 0, 400, 300, 0.75f);
    auto t = ball(s, 2, 1, 600, 300, 1.0f);
    auto r = ball(s, 3, 0, 800, 300, 0.6f);
    q->fromsource = true;
    q->fromsourceID = 7;
    q->collcountbeforedie = 3;
    q->volume = 0.3f;
    q->pitch = 0.9f;
    q->length = 0.25f;
    q->pan = 0.1f;
    r->muted = true;
    c->autopath_points = {cpv(10, 20), cpv(11.5, 21.25), cpv(-3, 1e4)};
    c->autopath_index = 2;
    c->autopath_state = 2;
    s.objectsadd(MObjectLine::make(&s, cpv(100, 200), cpv(400, 200), 0));
    s.objectsadd(MObjectLine::make(&s, cpv(50, 500), cpv(900, 650), 1));
    s.jointsadd(MJoint::make(&s, 0, c->body, q->body, cpvzero, cpv(5, 5)));
    s.jointsadd(MJoint::make(&s, 0, t->body, r->body, cpv(1, 2), cpvzero));
    MScaleManager::instance().addcustomscale(3, 5);
    MScaleManager::instance().addcustomscale(5, 2);
    s.mixersettings_set(1, 0, 0.25f);
    s.mixersettings_set(2, 3, 0.9f);
    s.mixersettings_setstatus(3, 4, 3);
    s.fxtracks().setfxtrack(false, 0, 2);
    s.fxtracks().setfxtrack(false, 1, 3);
    s.physic_speed_ratio = 0.5f;
    s.physic_gravity_ratio = 1.25f;
    s.zoom_ratio = 0.75f;
    s.magnetism = true;
    s.physic_view_center = cpv(500.5, 390.25);
    auto session = SessionManager::instance().currentSession();
    session->setBpm(133);
    session->setStepEvent(5, 0, 3, true, 0.5f);
    session->setStepEvent(31, 44, 39, true, 1.0f);
  }
};

}  // namespace songtest
