// StageProbe: shape query of a circle probe against the space, plus the
// shapes of dragged bodies that are outside it; segment test of the probe
// against the straight line between each rope's two bodies, for every rope of
// the stage's list (those waiting outside the space too).
#include "stage/world/StageProbe.h"

#include <cmath>
#include <vector>

#include "stage/objects/MJoint.h"
#include "stage/objects/MObject.h"
#include "stage/world/MStage.h"
#include "stage/world/StageCollisionTypes.h"

namespace {

// A probe body and circle shape for one query.
struct Probe {
  cpBody* body;
  cpShape* shape;
  Probe(cpVect physicsPoint, float r) {
    body = cpBodyNew(0.1, cpMomentForCircle(0.1, 0, r, cpvzero));
    cpBodySetPosition(body, physicsPoint);
    shape = cpCircleShapeNew(body, r, cpvzero);
    cpShapeCacheBB(shape);
  }
  ~Probe() {
    cpShapeFree(shape);
    cpBodyFree(body);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
};

bool finite(cpVect v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

float StageProbe::objectradius(const MStage& stage, float screenratio) {
  return 15.0f / (stage.zoom_ratio * screenratio);
}

float StageProbe::roperadius(const MStage& stage) {
  return 15.0f / stage.zoom_ratio;
}

cpShape* StageProbe::shapeat(const MStage& stage, cpVect world, float screenratio) {
  const float r = objectradius(stage, screenratio);
  if (!finite(world) || !(r > 0) || !std::isfinite(r) || !stage.space()) return nullptr;
  Probe probe(cpv(world.x, MStage::kWorldHeight - world.y), r);
  std::vector<cpShape*> found;
  cpSpaceShapeQuery(
      stage.space(), probe.shape,
      [](cpShape* s, cpContactPointSet*, void* data) {
        static_cast<std::vector<cpShape*>*>(data)->push_back(s);
      },
      &found);
  // A held moving body is outside the space with its shape.
  for (const auto& o : stage.objects()) {
    if (!o->dragging || !o->shape || cpSpaceContainsShape(stage.space(), o->shape)) continue;
    cpShapeCacheBB(o->shape);
    if (cpShapesCollide(probe.shape, o->shape).count > 0) found.push_back(o->shape);
  }
  static const cpCollisionType source = StageCollisionTypes::typeFor("source");
  static const cpCollisionType planet = StageCollisionTypes::typeFor("planet");
  for (cpShape* s : found) {
    const cpCollisionType t = cpShapeGetCollisionType(s);
    if (t == source || t == planet) return s;
  }
  return found.empty() ? nullptr : found.front();
}

std::shared_ptr<MObject> StageProbe::objectat(const MStage& stage, cpVect world, float screenratio) {
  cpShape* s = shapeat(stage, world, screenratio);
  auto* o = s ? static_cast<MObject*>(cpShapeGetUserData(s)) : nullptr;
  return o ? o->weak_from_this().lock() : nullptr;
}

MJoint* StageProbe::jointat(const MStage& stage, cpVect world) {
  const float r = roperadius(stage);
  if (!finite(world) || !(r > 0) || !std::isfinite(r) || !stage.space()) return nullptr;
  Probe probe(cpv(world.x, MStage::kWorldHeight - world.y), r);
  MJoint* answer = nullptr;
  for (const auto& j : stage.joints()) {
    cpConstraint* c = j->joint();
    if (!c) continue;
    // The positions as floats, as the rope's dictionary gives them.
    const cpVect pa = cpBodyGetPosition(cpConstraintGetBodyA(c));
    const cpVect pb = cpBodyGetPosition(cpConstraintGetBodyB(c));
    const cpVect a = cpv(static_cast<float>(pa.x), static_cast<float>(pa.y));
    const cpVect b = cpv(static_cast<float>(pb.x), static_cast<float>(pb.y));
    cpSegmentQueryInfo info;
    if (cpShapeSegmentQuery(probe.shape, a, b, 0, &info)) answer = j.get();
  }
  return answer;
}
