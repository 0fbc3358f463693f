// Test rig for the touch handler: a stage on the main run loop's manual clock
// (the stage reads the same clock), synthetic fingers in window points (at
// zoom 1 and the default camera a window point is the same world point),
// fakes of the tutorial gates and reports, the undo manager (counts the steps
// that stay), the timeline and the object kinds.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "StageFixture.h"
#include "platform/foundation/RunLoop.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/touch/MTouches.h"

namespace stagetest {

// Keeps a pending snapshot the way the undo manager does: prepared once,
// marked by doaddundo, kept or dropped at finalize.
struct FakeBook : TouchesBookkeeping {
  bool pending = false, add = false;
  int steps = 0, saves = 0;
  std::vector<std::pair<int, tarvo::Value>> events;
  void touchesundo_prepare() override {
    if (!pending) pending = true, add = false;
  }
  void touchesundo_doaddundo() override {
    if (pending) add = true;
  }
  void setTouchesundo_add(bool a) override { add = a; }
  void touchesundo_finalize() override {
    if (pending && add) ++steps;
    pending = add = false;
  }
  void saveneeded() override { ++saves; }
  void viewsaveneeded() override { ++saves; }
  void addobjectevent(int code, const tarvo::Value& d) override { events.emplace_back(code, d); }
  std::vector<int> codes() const {
    std::vector<int> c;
    for (const auto& e : events) c.push_back(e.first);
    return c;
  }
};

struct TouchTutorial : FakeTutorial {
  std::vector<int> touchactions;
  std::map<int, bool> gates;
  bool touchesactionenabled(int g) const override {
    auto it = gates.find(g);
    return it == gates.end() || it->second;
  }
  void checktouchesaction(int a) override { touchactions.push_back(a); }
};

struct TouchShell : FakeShell {
  int popup = 0;
  float ratio = 1.0f;
  int currentpopup() const override { return popup; }
  float screenratio() const override { return ratio; }
};

// Object kinds for the tests: stand-ins for sources, planets, wheels, LFOs
// and switchers, with their kind-specific state recorded.
struct FakeKinds : TouchObjectKinds {
  std::map<const MObject*, int> sourceshape, lifecount;
  std::map<const MObject*, std::pair<float, float>> impulse;
  std::map<const MObject*, MObject*> lfolinks, switcherlinks;
  ObjectPtr create(MStage& s, int type, int code, cpVect c) override {
    const ObjectKindTable::Definition* kind = ObjectKindTable::find(code);
    if (kind && kind->ball) return TouchObjectKinds::create(s, type, code, c);
    if (!kind || kind->kind == ObjectKind::Line || kind->kind == ObjectKind::FxPad ||
        kind->kind == ObjectKind::Car)
      return nullptr;
    return std::make_shared<Thing>(&s, ObjectKindTable::placedtype(kind->kind, type), code, c,
                                   s.physic_transform_ratio);
  }
  std::optional<int> source_trackindex(const MObject&) const override { return 2; }
  int source_shapetype(const MObject& o) const override {
    auto it = sourceshape.find(&o);
    return it == sourceshape.end() ? 0 : it->second;
  }
  void source_setshapetype(MObject& o, int code) override { sourceshape[&o] = code; }
  void source_setcollcountbeforedie(MObject& o, int n) override { lifecount[&o] = n; }
  void source_setimpulse(MObject& o, float a, float r) override { impulse[&o] = {a, r}; }
  MObject* lfo_getobject(const MObject& l) const override {
    auto it = lfolinks.find(&l);
    return it == lfolinks.end() ? nullptr : it->second;
  }
  void lfo_attach(MObject& l, const ObjectPtr& t) override { lfolinks[&l] = t.get(); }
  void switcher_attach(MObject& s, const ObjectPtr& t) override { switcherlinks[&s] = t.get(); }
};

class TouchTest : public StageTest {
 protected:
  TouchTutorial tut;
  TouchShell tshell;
  FakeBook book;
  FakeKinds kinds;
  std::unique_ptr<MStage> stage;
  MTouches* touches = nullptr;
  std::map<long, tarvo::Touch> live;

  void SetUp() override {
    StageTest::SetUp();
    MStage::setTutorialServices(&tut);
    MStage::setShellServices(&tshell);
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    stage = makeStage();
    stage->setClock([] { return tarvo::RunLoop::main().now(); });
    stage->setTouchServices(nullptr);
    stage->paused = true;
    stage->updategrid();
    touches = stage->touchhandler();
    touches->setBookkeeping(&book);
    touches->setObjectKinds(&kinds);
    touches->resettouches();
  }
  void TearDown() override {
    stage.reset();
    tarvo::RunLoop::main().resetForTests();
    StageTest::TearDown();
  }

  static void advance(double s) { tarvo::RunLoop::main().advance(s); }

  // Fingers: each call delivers a set of one touch.
  void down(long id, double x, double y) {
    tarvo::Touch& t = live[id];
    t.id = id;
    t.phase = tarvo::TouchPhase::Began;
    t.windowLocation = t.previousWindowLocation = {x, y};
    touches->touches_began({&t});
  }
  void move(long id, double x, double y) {
    tarvo::Touch& t = live[id];
    t.previousWindowLocation = t.windowLocation;
    t.windowLocation = {x, y};
    t.phase = tarvo::TouchPhase::Moved;
    touches->touches_moved({&t});
  }
  void up(long id) {
    tarvo::Touch& t = live[id];
    t.phase = tarvo::TouchPhase::Ended;
    touches->touches_ended({&t});
    live.erase(id);
  }
  void up(long id, double x, double y) {
    live[id].windowLocation = {x, y};
    up(id);
  }

  // The world view point of a body's position.
  static cpVect viewpos(const MObject& o) {
    const cpVect p = cpBodyGetPosition(o.body);
    return cpv(p.x, MStage::kWorldHeight - p.y);
  }
  size_t count(int code) const {
    size_t n = 0;
    for (const auto& o : stage->objects()) n += o->shape_type == code;
    return n;
  }
  std::shared_ptr<MObject> first(int code) const {
    for (const auto& o : stage->objects())
      if (o->shape_type == code) return o;
    return nullptr;
  }
};

}  // namespace stagetest
