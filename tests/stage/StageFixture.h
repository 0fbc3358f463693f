// Test rig for the stage: a fresh sound engine on the offline back end, the
// scale and kit managers reset (default scale: five notes 0 3 5 7 10), a manual
// stage clock, and small helpers to place objects and step frames.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TestFolderPath.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/kits/MScale.h"
#include "audioengine/kits/MScaleManager.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/objects/MObjectBlackHole.h"
#include "stage/objects/MObjectBumper.h"
#include "stage/objects/MObjectCross.h"
#include "stage/objects/MObjectFx.h"
#include "stage/objects/MObjectLine.h"
#include "stage/objects/MObjectPlanet.h"
#include "stage/objects/MObjectScale.h"
#include "stage/objects/MObjectSource.h"
#include "stage/objects/MObjectSwitcher.h"
#include "stage/objects/MObjectWheel.h"
#include "stage/world/MStage.h"
#include "stage/world/StageCollisionTypes.h"

namespace stagetest {

namespace fs = std::filesystem;

// Stand-in for object kinds without a class of their own yet, and for tests
// that need to watch the stage's calls into an object: the base body and shape
// of its code; code 20 gets a circle typed "source" and sounds as `family`.
class Thing : public MObject {
 public:
  Thing(MStage* s, int type, int code, cpVect viewCenter, float ratio, int family = 0)
      : MObject(s, type, static_cast<ObjectKind>(code)), family_(family) {
    transform_ratio = ratio;
    body = getbody(type, code);
    cpBodySetPosition(body, cpv(viewCenter.x, MStage::kWorldHeight - viewCenter.y));
    cpSpaceAddBody(s->space(), body);
    shape = getshape(code);
    if (!shape) {
      shape = cpCircleShapeNew(body, 50 * ratio, cpvzero);
      cpShapeSetElasticity(shape, 1);
      cpShapeSetFilter(shape, cpShapeFilterNew(CP_NO_GROUP, kLayerNormal, kLayerNormal));
      cpShapeSetCollisionType(shape,
                              StageCollisionTypes::typeFor(kind() == ObjectKind::Source ? ObjectKind::Source
                                                                                        : ObjectKind::Cross));
      cpShapeSetUserData(shape, this);
    }
    cpSpaceAddShape(s->space(), shape);
    if (type == 0) velocityfuncupdate();
  }
  int soundfamily() const override { return kind() == ObjectKind::Source ? family_ : shape_type; }
  void collanimation() override { ++animations; }
  int animations = 0;

 private:
  int family_;
};

struct FakeTutorial : TutorialServices {
  std::vector<int> actions;
  int boundsRemoves = 0;
  bool active() const override { return false; }
  void checktoolsaction(int a) override { actions.push_back(a); }
  void shapes_boundsremove() override { ++boundsRemoves; }
};

struct FakeShell : StageShellServices {
  int limit = 45;
  bool fullscreen = false;
  int shapecountmax() const override { return limit; }
  bool stagefullscreen() const override { return fullscreen; }
};

struct FakeTouches : StageTouchServices {
  const MObject* held = nullptr;
  bool checkiftapobject(const MObject& o) const override { return &o == held; }
};

class StageTest : public ::testing::Test {
 protected:
  fs::path root;
  FakeTutorial tutorial;
  FakeShell shell;
  FakeTouches touches;
  double clock = 1000.0;

  void SetUp() override {
    root = testFolderPath("tarvo_stage_");
    fs::remove_all(root);
    fs::create_directories(root / "home" / "Documents");
    fs::create_directories(root / "resources");
    setenv("TARVO_HOME", (root / "home").c_str(), 1);
    setenv("TARVO_RESOURCES", (root / "resources").c_str(), 1);
    tarvo::AppPaths::resetForTests();
    AudioEngine::resetForTests();
    MScaleManager::resetForTests();
    MKitManager::resetForTests();
    AudioEngine& e = AudioEngine::instance();
    e.setBackendFactory([] { return std::make_unique<tarvo::OfflineAudioBackend>(); });
    wireEngine(e);
    e.initEngine();
    MScaleManager::instance().setdefaultscale(std::make_shared<MScale>(0, 0));
    MStage::setTutorialServices(&tutorial);
    MStage::setShellServices(&shell);
  }

  // Suites that need more of the engine (the sequencer clock) wire it here.
  virtual void wireEngine(AudioEngine&) {}
  virtual void unwireEngine() {}

  void TearDown() override {
    unwireEngine();
    MStage::setTutorialServices(nullptr);
    MStage::setShellServices(nullptr);
    AudioEngine::resetForTests();
    MScaleManager::resetForTests();
    MKitManager::resetForTests();
    fs::remove_all(root);
    tarvo::AppPaths::resetForTests();
  }

  std::unique_ptr<MStage> makeStage(int mode = 0) {
    auto s = std::make_unique<MStage>(mode);
    s->setClock([this] { return clock; });
    s->setTouchServices(&touches);
    s->resetvalues();
    s->zoom_ratio = 1.0f;
    s->physic_gravity_update();
    s->paused = false;
    return s;
  }

  // One frame: the clock moves by 1/60 s and the stage steps.
  void frames(MStage& s, int n) {
    for (int i = 0; i < n; ++i) {
      clock += 1.0 / 60.0;
      s.physic_loop_step();
    }
  }

  // Kit of the wanted kind for a family (melodic or "rythmic").
  static void setFamilyKit(int family, bool melodic) {
    MKitManager& k = MKitManager::instance();
    for (int i = 0; i < k.getkitscount(); ++i) {
      if (k.kitismelodic(i) == melodic) {
        if (family == 0) k.setCirclekitindex(i);
        if (family == 1) k.setSquarekitindex(i);
        if (family == 2) k.setTrianglekitindex(i);
        if (family == 3) k.setRectanglekitindex(i);
        return;
      }
    }
    FAIL() << "no kit of that kind";
  }

  // Notes the engine was asked to play since it started (voices taken).
  static std::vector<SoundInstanceStruct*> notes() {
    std::vector<SoundInstanceStruct*> out;
    AudioEngine& e = AudioEngine::instance();
    for (int v = 0; v < AudioEngine::kVoiceChannels; ++v)
      if (e.soundInstance(v).isRunning.load()) out.push_back(&e.soundInstance(v));
    return out;
  }
  static void clearNotes() { AudioEngine::instance().initSoundInstances(); }

  static std::shared_ptr<MObjectBasic> ball(MStage& s, int code, int type, double x, double viewY, float r = 0.5f) {
    auto b = MObjectBasic::make(&s, code, type, cpv(x, viewY), r);
    s.objectsadd(b);
    return b;
  }
  // Two pinned balls tied by a rope at height viewY: the rope has nothing to
  // solve and, after one step, waits outside the space in the stage's list.
  static MJoint* parkedRope(MStage& s, double viewY = 300) {
    auto a = ball(s, 0, 1, 300, viewY);
    auto b = ball(s, 1, 1, 700, viewY);
    s.jointsadd(MJoint::make(&s, 0, a->body, b->body, cpvzero, cpvzero));
    s.physic_loop_step();
    MJoint* j = s.joints().back().get();
    EXPECT_FALSE(cpSpaceContainsConstraint(s.space(), j->joint()));
    return j;
  }
  // The object of that code on the stage: its own class where there is one,
  // else a Thing. A source releases balls of `family`.
  static std::shared_ptr<MObject> object(MStage& s, int code, int type, double x, double viewY, float r = 0.5f,
                                         int family = 0) {
    const cpVect c = cpv(x, viewY);
    std::shared_ptr<MObject> o;
    switch (code) {
      case 20: o = MObjectSource::make(&s, type, family, c, r, -1); break;
      case 21: o = MObjectPlanet::make(&s, code, type, c, r); break;
      case 22: o = MObjectBlackHole::make(&s, code, type, c, r); break;
      case 23: o = MObjectBumper::make(&s, code, type, c, r); break;
      case 26: o = MObjectCross::make(&s, code, type, c, r); break;
      case 27: o = MObjectWheel::make(&s, code, type, c, r); break;
      case 28: o = MObjectScale::make(&s, code, type, c, r); break;
      case 24: o = MObjectFx::make(&s, type, c, r, 0); break;
      case 30: o = MObjectSwitcher::make(&s, type, c, r); break;
      default: return thing(s, code, type, x, viewY, r, family);
    }
    s.objectsadd(o);
    return o;
  }
  static std::shared_ptr<Thing> thing(MStage& s, int code, int type, double x, double viewY, float r = 0.5f,
                                      int family = 0) {
    auto t = std::make_shared<Thing>(&s, type, code, cpv(x, viewY), r, family);
    s.objectsadd(t);
    return t;
  }
};

}  // namespace stagetest
