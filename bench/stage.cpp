// One stage frame (physics step plus render pass, no compositing) at the tablet
// ball limit with 60 lines, 10 ropes, 2 planets and 5 bumpers, and at four times
// that; then big scenes under gravity: 100, 1,000 and 5,000 balls resting on
// lines, and 45 balls among still lines, 2,000 and 10,000 objects in all (as
// many as a stage holds; with 10,000 lines besides, the stage would refuse
// the balls and step nothing); in the last two the stage's elasticity is 0 and its
// friction 1, so that the balls come to rest. Counters: "frame_ratio" = frame
// time / 16.7 ms (goals 0.05 and 0.2 for the first two); "overhead_ratio" =
// frame time / the bare Chipmunk step of the same scene, copied body for body
// and shape for shape from the stage's space into a space of its own, measured
// in the same run (goal 1.2); "bodies" and "bare_bodies" = the bodies each
// holds at the end (both remove what reaches the world bounds, and after each
// step each loses what the other lost, so that both step the same population;
// a run whose counts part is an error); "contacts" and "bare_contacts" = the
// touching pairs each step solved, on average (they differ by a few percent
// once the two piles have settled a little differently). The bare space has the
// stage space's settings, and filters collisions as the stage does, with the
// stage's own shape filters: moving balls of one family pass through each
// other (Chipmunk never pairs them), everything else collides. Its bodies and
// shapes are made one after another, so they lie close together in memory;
// the stage's come from its arena (ChipmunkArena), which keeps them so too.
// Before it, each ball's body and shape lay some 2.6 KB from the next ball's
// (among the object's other allocations), or wherever a freed block was once
// an earlier scene had gone, and the step paid for it: at load 6 on 8 cores,
// overhead 1.03 / 1.08-1.21 / 1.32-1.48 for 100 / 1,000 / 5,000 balls on
// lines; with the arena 1.03-1.06 / 1.04-1.09 / 1.08-1.10 in runs taken in
// turn (the first two scenes 1.06-1.13 both times).
// "BM_StageDrawAmongStillLines" adds what the window pays at each frame while
// something moves: the layer tree of the whole stage built and drawn. In the
// sanitized debug tree (CPU time) the step among 2,000 / 10,000 / 20,000 still
// lines took 0.16 / 0.13 / 0.20 ms (still objects cost the step nothing) and
// the drawing 0.17 / 0.76 / 1.43 s: it grows with the objects.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "audioengine/kits/MScale.h"
#include "audioengine/kits/MScaleManager.h"
#include "platform/ui/Image.h"
#include "platform/ui/LayerRenderer.h"
#include "stage/objects/MObjectBasic.h"
#include "stage/objects/MObjectLine.h"
#include "stage/render/StageRenderer.h"
#include "stage/world/MStage.h"
#include "stage/world/StageCollisionTypes.h"

extern "C" {
#include <chipmunk/chipmunk_structs.h>  // a shape's kind, to copy it; the spaces' contact lists
#include <chipmunk/cpHastySpace.h>
}

namespace {

using Clock = std::chrono::steady_clock;

struct Shell : StageShellServices {
  int limit = 45;
  int shapecountmax() const override { return limit; }
  // Pictures loaded once, as the app's picture cache keeps them.
  tarvo::ImageRef getcommonimg(const std::string& name) const override {
    auto it = pictures.find(name);
    if (it == pictures.end()) it = pictures.emplace(name, tarvo::Image::named(name)).first;
    return it->second;
  }
  mutable std::map<std::string, tarvo::ImageRef> pictures;
};

// A planet, bumper or other round object made from the object base.
class Round : public MObject {
 public:
  Round(MStage* s, ObjectKind kind, cpVect view, float ratio) : MObject(s, 1, kind) {
    transform_ratio = ratio;
    body = getbody(1, shape_type);
    cpBodySetPosition(body, cpv(view.x, 768 - view.y));
    cpSpaceAddBody(s->space(), body);
    shape = getshape(shape_type);
    cpSpaceAddShape(s->space(), shape);
  }
};

struct Layout {
  std::vector<cpVect> balls;                 // view points
  std::vector<std::pair<cpVect, cpVect>> lines;
  std::vector<cpVect> planets, bumpers;
  std::vector<std::pair<int, int>> ropes;    // ball indices
  // The stage's elasticity and friction settings: at 1 and 0 (the defaults) a
  // ball keeps bouncing on a line for ever and slides off a slanted one.
  float elasticity = 1, friction = 0;
};

// Cells of 100 balls (20 a row, 5 rows) above 60 lines and a floor, side by side.
Layout ballsOnLines(int balls) {
  Layout l;
  l.elasticity = 0;  // so that they come to rest
  l.friction = 1;
  for (int c = 0; c * 100 < balls; ++c) {
    const double ox = c * 1100.0;
    l.lines.push_back({cpv(ox, 760), cpv(ox + 1024, 760)});
    l.lines.push_back({cpv(ox, 0), cpv(ox, 760)});
    l.lines.push_back({cpv(ox + 1024, 0), cpv(ox + 1024, 760)});
    for (int i = 0; i < 57; ++i) {
      const double x = ox + 40 + (i % 9) * 110, y = 300 + (i / 9) * 65;
      l.lines.push_back({cpv(x, y), cpv(x + 70, y + ((i % 2) ? 15 : -15))});
    }
    for (int i = 0; i < 100 && static_cast<int>(l.balls.size()) < balls; ++i)
      l.balls.push_back(cpv(ox + 30 + (i % 20) * 50, 30 + (i / 20) * 45));
  }
  return l;
}

// One cell of 45 balls over its lines, among lines spread over the world:
// `objects` in all.
Layout amongStillLines(size_t objects) {
  Layout l = ballsOnLines(45);
  const size_t lines = objects - l.balls.size();
  const int row = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(lines) * 1.5)));
  const double dx = 38000.0 / row, dy = 25600.0 / std::ceil(static_cast<double>(lines) / row);
  for (int i = 0; l.lines.size() < lines; ++i) {
    const double x = -18000 + (i % row) * dx, y = -12000 + (i / row) * dy;
    if (x > -200 && x < 1300 && y > -200 && y < 900) continue;  // the cell stays as it is
    l.lines.push_back({cpv(x, y), cpv(x + 120, y + ((i % 2) ? 20 : -20))});
  }
  return l;
}

// `scale` copies of the scene side by side, each 1024 points wide.
Layout makeLayout(int scale) {
  Layout l;
  for (int c = 0; c < scale; ++c) {
    const double ox = c * 1100.0;
    l.lines.push_back({cpv(ox, 760), cpv(ox + 1024, 760)});
    l.lines.push_back({cpv(ox, 0), cpv(ox, 760)});
    l.lines.push_back({cpv(ox + 1024, 0), cpv(ox + 1024, 760)});
    for (int i = 0; l.lines.size() < static_cast<size_t>(60 * (c + 1)); ++i) {
      const double x = ox + 40 + (i % 9) * 110, y = 250 + (i / 9) * 70;
      l.lines.push_back({cpv(x, y), cpv(x + 70, y + ((i % 2) ? 15 : -15))});
    }
    for (int i = 0; i < 45; ++i) l.balls.push_back(cpv(ox + 30 + (i % 15) * 65, 30 + (i / 15) * 60));
    for (int i = 0; i < 10; ++i) l.ropes.push_back({c * 45 + i * 2, c * 45 + i * 2 + 1});
    l.planets.push_back(cpv(ox + 300, 200));
    l.planets.push_back(cpv(ox + 700, 200));
    for (int i = 0; i < 5; ++i) l.bumpers.push_back(cpv(ox + 150 + i * 180, 700));
  }
  return l;
}

struct StageScene {
  Shell shell;
  std::unique_ptr<MStage> stage;
  explicit StageScene(const Layout& l) {
    shell.limit = static_cast<int>(l.balls.size());
    MStage::setShellServices(&shell);
    MScaleManager::instance().setdefaultscale(std::make_shared<MScale>(0, 0));
    stage = std::make_unique<MStage>(0);
    stage->resetvalues();
    stage->physic_elasticity_ratio = l.elasticity;
    stage->physic_friction_ratio = l.friction;
    stage->paused = false;
    for (auto& [a, b] : l.lines) stage->objectsadd(MObjectLine::make(stage.get(), a, b, 1));
    std::vector<std::shared_ptr<MObjectBasic>> balls;
    for (size_t i = 0; i < l.balls.size(); ++i) {
      balls.push_back(MObjectBasic::make(stage.get(), static_cast<int>(i % 4), 0, l.balls[i], 0.3f));
      stage->objectsadd(balls.back());
    }
    for (auto [a, b] : l.ropes) stage->jointsadd(MJoint::make(stage.get(), 0, balls[a]->body, balls[b]->body, cpvzero, cpvzero));
    for (cpVect p : l.planets) {
      auto planet = std::make_shared<Round>(stage.get(), ObjectKind::Planet, p, 1.5f);
      stage->objectsadd(planet);
      stage->physic_planets_add(planet);
    }
    for (cpVect p : l.bumpers)
      stage->objectsadd(std::make_shared<Round>(stage.get(), ObjectKind::Bumper, p, 0.4f));
    stage->physic_planet_updateobjects();
    stage->physic_gravity_update();
    stage->physic_elasticity_update();
    if (l.friction != 0) stage->physic_friction_update();
  }
  ~StageScene() {
    stage.reset();
    MStage::setShellServices(nullptr);
  }
};

// Planet pull written directly against Chipmunk, as the stage's velocity function does it.
struct BarePlanets {
  std::vector<cpVect> centres;
  double k = 1e9;  // strength of a planet of ratio 1.5
};

void barePlanetVelocity(cpBody* body, cpVect gravity, cpFloat damping, cpFloat dt) {
  const auto* planets = static_cast<const BarePlanets*>(cpBodyGetUserData(body));
  cpVect g = gravity;
  const cpVect p = cpBodyGetPosition(body);
  for (cpVect c : planets->centres) {
    const cpVect d = cpvsub(p, c);
    const double r = cpvlength(d);
    if (r > 1e-6 && r * r < planets->k * planets->k) g = cpvadd(g, cpvmult(d, -planets->k / (r * r * r)));
  }
  cpBodyUpdateVelocity(body, g, damping, dt);
  const cpVect v = cpBodyGetVelocity(body);
  if (cpvlength(v) > 5000) cpBodySetVelocity(body, cpvmult(cpvnormalize(v), 5000));
}

// The stage's space copied with Chipmunk alone, after the stage has built
// it: every body with its mass, moment, place, angle and speed, every shape
// with its geometry, elasticity and friction, the ropes, and the world bounds,
// which remove what reaches them as the stage's do. The same scene, then, with
// none of the stage's code around the step.
struct BareScene {
  BarePlanets planets;
  cpSpace* space = cpHastySpaceNew();
  std::unordered_map<cpBody*, cpBody*> copies;  // the stage's body -> its copy
  std::vector<cpBody*> bodies;
  std::vector<cpShape*> shapes;
  std::vector<cpConstraint*> joints;
  static constexpr cpCollisionType kBounds = 1;

  explicit BareScene(MStage& stage) {
    cpSpace* from = stage.space();
    cpSpaceSetGravity(space, cpSpaceGetGravity(from));
    cpSpaceSetDamping(space, cpSpaceGetDamping(from));
    cpSpaceSetIterations(space, cpSpaceGetIterations(from));
    cpSpaceSetCollisionSlop(space, cpSpaceGetCollisionSlop(from));
    cpSpaceSetCollisionBias(space, cpSpaceGetCollisionBias(from));
    cpSpaceSetCollisionPersistence(space, cpSpaceGetCollisionPersistence(from));
    cpSpaceSetIdleSpeedThreshold(space, cpSpaceGetIdleSpeedThreshold(from));
    cpSpaceSetSleepTimeThreshold(space, cpSpaceGetSleepTimeThreshold(from));
    for (const auto& p : stage.physic_getplanets()) planets.centres.push_back(cpBodyGetPosition(p->body));
    copies[cpSpaceGetStaticBody(from)] = cpSpaceGetStaticBody(space);
    cpSpaceEachBody(from, [](cpBody* b, void* self) { static_cast<BareScene*>(self)->copyBody(b); }, this);
    cpSpaceEachShape(from, [](cpShape* s, void* self) { static_cast<BareScene*>(self)->copyShape(s); }, this);
    cpSpaceEachConstraint(
        from, [](cpConstraint* c, void* self) { static_cast<BareScene*>(self)->copyRope(c); }, this);
    cpCollisionHandler* h = cpSpaceAddWildcardHandler(space, kBounds);
    h->beginFunc = [](cpArbiter* arb, cpSpace* sp, cpDataPointer) -> cpBool {
      CP_ARBITER_GET_BODIES(arb, bounds, other);
      (void)bounds;
      if (cpBodyGetType(other) == CP_BODY_TYPE_DYNAMIC)
        cpSpaceAddPostStepCallback(sp, removeBody, other, nullptr);
      return cpFalse;
    };
  }
  ~BareScene() {
    for (auto* c : joints)
      if (cpSpaceContainsConstraint(space, c)) cpSpaceRemoveConstraint(space, c);
    for (auto* s : shapes)
      if (cpSpaceContainsShape(space, s)) cpSpaceRemoveShape(space, s);
    for (auto* b : bodies)
      if (cpSpaceContainsBody(space, b)) cpSpaceRemoveBody(space, b);
    for (auto* c : joints) cpConstraintFree(c);
    for (auto* s : shapes) cpShapeFree(s);
    for (auto* b : bodies) cpBodyFree(b);
    cpHastySpaceFree(space);
  }

  static void removeBody(cpSpace* sp, void* key, void*) {
    auto* body = static_cast<cpBody*>(key);
    cpBodyEachConstraint(body, [](cpBody*, cpConstraint* c, void* s) {
      cpSpaceRemoveConstraint(static_cast<cpSpace*>(s), c);
    }, sp);
    cpBodyEachShape(body, [](cpBody*, cpShape* s, void* sp2) { cpSpaceRemoveShape(static_cast<cpSpace*>(sp2), s); },
                    sp);
    cpSpaceRemoveBody(sp, body);
  }

  void copyBody(cpBody* b) {
    cpBody* c = nullptr;
    switch (cpBodyGetType(b)) {
      case CP_BODY_TYPE_DYNAMIC:
        c = cpBodyNew(cpBodyGetMass(b), cpBodyGetMoment(b));
        cpBodySetUserData(c, &planets);
        cpBodySetVelocityUpdateFunc(c, barePlanetVelocity);
        break;
      case CP_BODY_TYPE_KINEMATIC: c = cpBodyNewKinematic(); break;
      case CP_BODY_TYPE_STATIC: c = cpBodyNewStatic(); break;
    }
    cpBodySetPosition(c, cpBodyGetPosition(b));
    cpBodySetAngle(c, cpBodyGetAngle(b));
    cpBodySetVelocity(c, cpBodyGetVelocity(b));
    cpBodySetAngularVelocity(c, cpBodyGetAngularVelocity(b));
    cpSpaceAddBody(space, c);
    bodies.push_back(c);
    copies[b] = c;
  }

  void copyShape(cpShape* s) {
    cpBody* body = copies.at(cpShapeGetBody(s));
    cpShape* c = nullptr;
    if (s->klass->type == CP_CIRCLE_SHAPE) {
      c = cpCircleShapeNew(body, cpCircleShapeGetRadius(s), cpCircleShapeGetOffset(s));
    } else if (s->klass->type == CP_SEGMENT_SHAPE) {
      c = cpSegmentShapeNew(body, cpSegmentShapeGetA(s), cpSegmentShapeGetB(s), cpSegmentShapeGetRadius(s));
    } else {
      std::vector<cpVect> v(static_cast<size_t>(cpPolyShapeGetCount(s)));
      for (int i = 0; i < cpPolyShapeGetCount(s); ++i) v[size_t(i)] = cpPolyShapeGetVert(s, i);
      c = cpPolyShapeNewRaw(body, int(v.size()), v.data(), cpPolyShapeGetRadius(s));
    }
    cpShapeSetElasticity(c, cpShapeGetElasticity(s));
    cpShapeSetFriction(c, cpShapeGetFriction(s));
    cpShapeSetSensor(c, cpShapeGetSensor(s));
    cpShapeSetFilter(c, cpShapeGetFilter(s));
    if (!cpShapeGetUserData(s)) cpShapeSetCollisionType(c, kBounds);  // the bounds have no object
    cpSpaceAddShape(space, c);
    shapes.push_back(c);
  }

  void copyRope(cpConstraint* j) {
    if (!cpConstraintIsSlideJoint(j)) return;
    cpConstraint* c = cpSlideJointNew(copies.at(cpConstraintGetBodyA(j)), copies.at(cpConstraintGetBodyB(j)),
                                      cpSlideJointGetAnchorA(j), cpSlideJointGetAnchorB(j),
                                      cpSlideJointGetMin(j), cpSlideJointGetMax(j));
    cpSpaceAddConstraint(space, c);
    joints.push_back(c);
  }

  // Bodies that stand for objects (not the space's own static body).
  size_t bodyCount() const {
    size_t n = 0;
    for (cpBody* b : bodies) n += cpSpaceContainsBody(space, b) ? 1 : 0;
    return n;
  }
};

std::unordered_set<cpBody*> stageBodies(MStage& stage) {
  std::unordered_set<cpBody*> bodies;
  cpSpaceEachBody(
      stage.space(), [](cpBody* b, void* set) { static_cast<std::unordered_set<cpBody*>*>(set)->insert(b); },
      &bodies);
  return bodies;
}

// The stage's bodies, counted as the copy counts its own.
size_t stageBodyCount(MStage& stage) {
  return stageBodies(stage).size();
}

// Once the two have run apart (a ball leaves one world and not the other, or
// the stage takes one away for its own reasons), each loses what the other
// lost, so that both step the same population.
void keepPopulationsInStep(MStage& stage, BareScene& bare) {
  const std::unordered_set<cpBody*> live = stageBodies(stage);
  for (auto& [from, copy] : bare.copies)
    if (copy != cpSpaceGetStaticBody(bare.space) && !live.count(from) && cpSpaceContainsBody(bare.space, copy))
      BareScene::removeBody(bare.space, copy, nullptr);
  std::vector<std::shared_ptr<MObject>> gone;
  for (const auto& o : stage.objects()) {
    auto it = o->body ? bare.copies.find(o->body) : bare.copies.end();
    if (it != bare.copies.end() && !cpSpaceContainsBody(bare.space, it->second)) gone.push_back(o);
  }
  for (const auto& o : gone) stage.removeobject(o);
}

void runFrames(benchmark::State& state, const Layout& layout) {
  StageScene scene(layout);
  BareScene bare(*scene.stage);
  const double dt = scene.stage->physic_speed_ratio / 60;
  // Settled: the balls rest on their lines.
  for (int i = 0; i < 120; ++i) {
    scene.stage->physic_loop_step();
    cpHastySpaceStep(bare.space, dt);
    keepPopulationsInStep(*scene.stage, bare);
  }
  double ours = 0, reference = 0, contacts = 0, barecontacts = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    scene.stage->physic_loop_step();
    auto t1 = Clock::now();
    cpHastySpaceStep(bare.space, dt);
    auto t2 = Clock::now();
    ours += std::chrono::duration<double>(t1 - t0).count();
    reference += std::chrono::duration<double>(t2 - t1).count();
    contacts += scene.stage->space()->arbiters->num;
    barecontacts += bare.space->arbiters->num;
    keepPopulationsInStep(*scene.stage, bare);
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["frame_ratio"] = ours / n / (1.0 / 60);
  state.counters["overhead_ratio"] = reference > 0 ? ours / reference : 0;
  state.counters["objects"] = static_cast<double>(scene.stage->objects().size());
  state.counters["contacts"] = contacts / n;
  state.counters["bare_contacts"] = barecontacts / n;
  // The same scene to the end: the two counts must agree for the ratio to mean anything.
  state.counters["bodies"] = static_cast<double>(stageBodyCount(*scene.stage));
  state.counters["bare_bodies"] = static_cast<double>(bare.bodyCount());
  if (stageBodyCount(*scene.stage) != bare.bodyCount()) state.SkipWithError("the two scenes parted");
}

void BM_StageFrame(benchmark::State& state) {
  runFrames(state, makeLayout(static_cast<int>(state.range(0))));
}

void BM_StageFrameBallsOnLines(benchmark::State& state) {
  runFrames(state, ballsOnLines(static_cast<int>(state.range(0))));
}

void BM_StageFrameAmongStillLines(benchmark::State& state) {
  runFrames(state, amongStillLines(static_cast<size_t>(state.range(0))));
}

// What the window pays each frame the stage moves: the layer tree of the
// whole stage built and drawn into a 1024 x 768 picture.
void BM_StageDrawAmongStillLines(benchmark::State& state) {
  StageScene scene(amongStillLines(static_cast<size_t>(state.range(0))));
  for (int i = 0; i < 120; ++i) scene.stage->physic_loop_step();
  auto img = tarvo::Image::blank(1024, 768);
  double total = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    scene.stage->physic_loop_step();
    cairo_t* cr = cairo_create(img->surface());
    tarvo::LayerRenderer::render(cr, *StageRenderer::buildLayers(*scene.stage));
    cairo_destroy(cr);
    total += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["frame_ratio"] = total / static_cast<double>(state.iterations()) / (1.0 / 60);
  state.counters["objects"] = static_cast<double>(scene.stage->objects().size());
}

BENCHMARK(BM_StageFrame)->Arg(1)->Arg(4)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageFrameBallsOnLines)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageFrameAmongStillLines)->Arg(2000)->Arg(MStage::kMaxObjects)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StageDrawAmongStillLines)->Arg(2000)->Arg(MStage::kMaxObjects)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
