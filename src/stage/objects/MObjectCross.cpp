// MObjectCross: own body (mass 0.1, moment of the horizontal bar for a mass
// of 0.3), the two bars, the pin, and resizing, dragging and static/moving
// changes that keep the pin and the second bar consistent with the body.
#include "stage/objects/MObjectCross.h"

#include "platform/foundation/Log.h"
#include "stage/world/MStage.h"
#include "stage/world/StageCollisionTypes.h"

namespace {

// Builds a cross from two bars on one body, with a pin handled by pivot_. The second bar, shape2,
// is managed here beside the base class's shape, so filter changes, entering, leaving and removal
// each have a step for it. The pin is released before a drag or a change of body and set again
// once the body is in place.
void crossVelocityFunc(cpBody* b, cpVect gravity, cpFloat damping, cpFloat dt) {
  cpBodyUpdateVelocity(b, gravity, damping, dt);
  MObject::clampvelocity(b);
}

// Fills the corners of both bars around the same centre. At ratio 1 each bar is 200 long and 25
// thick, one lying and one standing.
void barVerts(float r, cpVect h[4], cpVect v[4]) {
  const double L = 100.0 * r, T = 12.5 * r;
  h[0] = cpv(-L, -T), h[1] = cpv(-L, T), h[2] = cpv(L, T), h[3] = cpv(L, -T);
  v[0] = cpv(-T, -L), v[1] = cpv(-T, L), v[2] = cpv(T, L), v[3] = cpv(T, -L);
}

}  // namespace

std::shared_ptr<MObjectCross> MObjectCross::make(MStage* stage, int, int type, cpVect center, float ratio) {
  if (!validplacement(stage, center, ratio)) return nullptr;
  return std::make_shared<MObjectCross>(stage, type == 0 ? 0 : 1, center, ratio);
}

MObjectCross::MObjectCross(MStage* stage, int type_, cpVect center, float ratio)
    : MObject(stage, type_, ObjectKind::Cross) {
  transform_ratio = ratio;
  angvellimit = kAngularVelocityLimit;
  hasimgview = true;
  imgcenter = center;
  imgscale = ratio;
  imgupdate();
  body = newbody();
  cpBodySetPosition(body, cpv(center.x, MStage::kWorldHeight - center.y));
  // Only a moving body is added to the space; a static one just carries the shapes.
  if (type == 0) cpSpaceAddBody(stage_->space(), body);
  createshapes();
  updaterender();
  pivot_.pin(stage_->space(), body);
}

MObjectCross::~MObjectCross() {
  // The pin refers to the body, so it goes first.
  pivot_.release();
  removeshapes();
}

// Returns a body with no position that is not yet in the space; the caller sees to both. For a
// moving cross at ratio 1 the moment is 0.3 x (200² + 25²) / 12, about 1016.
cpBody* MObjectCross::newbody() const {
  if (type == 1) return stage_->arena().newStaticBody();
  cpVect h[4], v[4];
  barVerts(transform_ratio, h, v);
  cpBody* b = stage_->arena().newBody(0.1, cpMomentForPoly(0.3, 4, h, cpvzero, 0));
  cpBodySetUserData(b, stage_);
  cpBodySetVelocityUpdateFunc(b, crossVelocityFunc);
  return b;
}

// replaceshape deals with the first bar; the second is taken out of the space before it is freed.
// Calling this with no second bar does no harm, as createshapes does on first use.
void MObjectCross::removeshapes() {
  replaceshape(nullptr);
  if (!shape2) return;
  cpSpace* space = stage_->space();
  if (space && cpSpaceContainsShape(space, shape2)) cpSpaceRemoveShape(space, shape2);
  stage_->arena().freeShape(shape2);
  shape2 = nullptr;
}

void MObjectCross::createshapes() {
  removeshapes();
  if (!body) return;
  cpVect h[4], v[4];
  barVerts(transform_ratio, h, v);
  cpShape* bars[2] = {stage_->arena().newPoly(body, 4, h, cpTransformIdentity, 0),
                      stage_->arena().newPoly(body, 4, v, cpTransformIdentity, 0)};
  for (cpShape* s : bars) {
    cpShapeSetCollisionType(s, StageCollisionTypes::typeFor(ObjectKind::Cross));
    cpShapeSetUserData(s, this);
    // No friction and full elasticity: the bars themselves add neither rubbing nor loss of bounce.
    cpShapeSetFriction(s, 0);
    cpShapeSetElasticity(s, 1);
    cpShapeSetFilter(s, cpShapeFilterNew(CP_NO_GROUP, kLayerNormal, kLayerNormal));
    cpSpaceAddShape(stage_->space(), s);
  }
  shape = bars[0];
  shape2 = bars[1];
  stage_->physic_reindexstatic();
}

void MObjectCross::imgupdate() {
  const int size = getimgsize();
  if (size == imgsize) return;
  imgsize = size;
  imgname = MStage::shell().getskinprefix(stage_->currentskin) + "cross_" + std::to_string(size);
}

void MObjectCross::updateangvel(float v) {
  if (!std::isfinite(v)) return;
  angvel = v;
  if (body) cpBodySetAngularVelocity(body, v);
}

void MObjectCross::shapetransformupdate(float ratio) {
  if (!(ratio > 0) || !std::isfinite(ratio)) {
    TLOG("shapetransformupdate: ignored ratio %f", ratio);
    return;
  }
  transform_ratio = ratio;
  // The corners are fixed when a bar is made, so a new size means new bars.
  createshapes();
  if (stage_->paused) updaterender();
}

void MObjectCross::typeupdate(int t) {
  if (t == type || !body || (t != 0 && t != 1)) return;
  const cpVect pos = cpBodyGetPosition(body);
  const cpFloat angle = cpBodyGetAngle(body);
  // Joints, pin and bars all refer to the old body, so they must go before replacebody. Position
  // and angle were saved above to carry over to the new one.
  stage_->removejointsforobject(*this);
  pivot_.release();
  removeshapes();
  type = t;
  replacebody(newbody());
  cpBodySetPosition(body, pos);
  cpBodySetAngle(body, angle);
  // During a drag the body stays out of the space and unpinned; mouse_end sets the pin when the
  // cross is dropped.
  if (type == 0 && !dragging) cpSpaceAddBody(stage_->space(), body);
  createshapes();
  if (type == 0 && !dragging) pivot_.pin(stage_->space(), body);
  reindexshapeneeded = true;
  rendered = false;
  imgupdate();
  activeupdate();
}

void MObjectCross::mouse_start(cpVect p) {
  // The pin would hold the cross to its old place, so it is released before the drag begins.
  pivot_.release();
  MObject::mouse_start(p);
  if (shape2) cpShapeSetFilter(shape2, cpShapeFilterNew(CP_NO_GROUP, kLayerDragged, kLayerDragged));
}

void MObjectCross::mouse_end() {
  MObject::mouse_end();
  if (shape2) cpShapeSetFilter(shape2, cpShapeFilterNew(CP_NO_GROUP, kLayerNormal, kLayerNormal));
  // Pinned last, at the place where the cross was dropped.
  if (body) pivot_.pin(stage_->space(), body);
}

void MObjectCross::enterspace() {
  MObject::enterspace();
  cpSpace* space = stage_->space();
  // The second bar follows only once the base call has the body in the space, and only if absent,
  // because Chipmunk rejects adding a shape twice.
  if (shape2 && body && cpSpaceContainsBody(space, body) && !cpSpaceContainsShape(space, shape2))
    cpSpaceAddShape(space, shape2);
  pivot_.enter();
}

void MObjectCross::leavespace() {
  // Undoes enterspace in reverse order: pin, second bar, then the base class's part.
  pivot_.leave();
  cpSpace* space = stage_->space();
  if (space && shape2 && cpSpaceContainsShape(space, shape2)) cpSpaceRemoveShape(space, shape2);
  MObject::leavespace();
}
