// MObject: body and shape factories, render state, dragging, motion path and
// planet gravity. Every value reaching Chipmunk is checked first: Debian's
// library aborts on NaN or zero sizes and on removing what the space lacks.
#include "stage/objects/MObject.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Log.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/song/MPointValue.h"
#include "stage/world/MStage.h"
#include "stage/world/StageCollisionTypes.h"

namespace {

// Keeps a Chipmunk body and shape in step with an object's type, size and kind, and copies the
// result into plain drawn values. Changes of type or size build new physics parts, because the old
// ones must leave the space and be freed first. Several setters only clear rendered or set
// reindexshapeneeded, and updaterender does the work later. View points have y down and physics y
// up, so kWorldHeight flips them at each crossing. During a step Chipmunk calls the velocity
// functions here, which find the object through the shape's user data.
void clampVelocity(cpBody* b) { MObject::clampvelocity(b); }

// Default update, then the velocity limit (Chipmunk 7 has no per-body limit).
void limitedVelocityFunc(cpBody* b, cpVect gravity, cpFloat damping, cpFloat dt) {
  // The limit comes second so that the speed gained in this very step is capped too.
  cpBodyUpdateVelocity(b, gravity, damping, dt);
  clampVelocity(b);
}

float planetStrength(const MObject& p) {
  // Ratio 1.5 gives s = 0.1 and a strength of 1e9; ratio 10 gives s = 1 and 1e10.
  const float s = static_cast<float>((p.transform_ratio - 1.5f) / 8.5f * 0.9f + 0.1f);
  return s * 20.0f * 5e8f;
}

// Planets pull with k / r^2 instead of the stage gravity. A body (nearly) at a
// planet's centre has no direction to fall in and is skipped for that planet.
void planetGravityVelocityFunc(cpBody* b, cpVect, cpFloat damping, cpFloat dt) {
  // getbody stores the stage as the body's user data; without it no planet pulls and g stays zero.
  auto* stage = static_cast<MStage*>(cpBodyGetUserData(b));
  cpVect g = cpvzero;
  if (stage) {
    const cpVect pos = cpBodyGetPosition(b);
    for (const auto& p : stage->physic_getplanets()) {
      if (!p->body || p->body == b) continue;
      const double k = planetStrength(*p);
      const cpVect d = cpvsub(pos, cpBodyGetPosition(p->body));
      const double r = cpvlength(d);
      if (r < 1e-6) continue;
      // d has length r, so dividing by r cubed leaves a pull of k / r^2 towards the planet: k =
      // 1e10 at r = 1000 gives 10000. Planets at a distance of k or more are left out.
      if (r * r < k * k) g = cpvadd(g, cpvmult(d, -k / (r * r * r)));
    }
  }
  cpBodyUpdateVelocity(b, g, damping, dt);
  clampVelocity(b);
}

bool finitePoint(cpVect v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}

}  // namespace

MObject* MObject::objectofbody(cpBody* b) {
  MObject* found = nullptr;
  cpBodyEachShape(
      b,
      [](cpBody*, cpShape* s, void* data) {
        auto** out = static_cast<MObject**>(data);
        // The first shape with user data wins; shapes without any are passed over.
        if (!*out) *out = static_cast<MObject*>(cpShapeGetUserData(s));
      },
      &found);
  return found;
}

void MObject::clampvelocity(cpBody* b) {
  const MObject* o = objectofbody(b);
  // A body that carries no object still gets the general limit.
  const cpFloat limit = o ? o->vellimit : kVelocityLimit;
  const cpVect v = cpBodyGetVelocity(b);
  const cpFloat len = cpvlength(v);
  // Scaling keeps the direction: (6000, 8000) has length 10000, so a limit of 5000 makes it (3000,
  // 4000).
  if (len > limit && len > 0) cpBodySetVelocity(b, cpvmult(v, limit / len));
  if (o && o->angvellimit > 0) {
    const cpFloat w = cpBodyGetAngularVelocity(b);
    if (std::fabs(w) > o->angvellimit) cpBodySetAngularVelocity(b, w > 0 ? o->angvellimit : -o->angvellimit);
  }
}

MObject::MObject(MStage* stage, int type_, ObjectKind kind)
    : type(type_), shape_type(kindcode(kind)), stage_(stage) {
  ID = stage_->takeNextID();
  transform_ratio = stage_->physic_transform_ratio;
}

bool MObject::validplacement(const MStage* stage, cpVect c, float ratio) {
  // The comparison with 0 is false for NaN, and isfinite turns away infinity.
  return stage && finitePoint(c) && ratio > 0 && std::isfinite(ratio);
}

void MObject::buildbodyandshape(cpVect center, int code, bool withvelocityfunc) {
  // The order matters: getshape needs the body, and velocityfuncupdate works out the orbit from
  // the position set just below.
  replacebody(getbody(type, code));
  cpBodySetPosition(body, cpv(center.x, MStage::kWorldHeight - center.y));
  // A static body is not added to the space here, only its shape.
  if (type == 0) {
    cpSpaceAddBody(stage_->space(), body);
    if (withvelocityfunc) velocityfuncupdate();
  }
  replaceshape(getshape(code));
  if (shape) cpSpaceAddShape(stage_->space(), shape);
  stage_->physic_reindexstatic();
}

MObject::~MObject() {
  // In a destructor this runs MObject's own leavespace, not an override, so a kind with extra
  // shapes or constraints has to take them out in its own destructor.
  leavespace();
  stage_->arena().freeShape(shape);
  stage_->arena().freeBody(body);
}

cpBody* MObject::getbody(int t, int code) {
  // A static body gets no mass, user data or velocity function.
  if (t == 1) return stage_->arena().newStaticBody();
  const float r = transform_ratio;
  // With usemass the mass follows the size: ratio 2 gives 0.2, otherwise it stays 0.1. The moment
  // is taken from three times this mass.
  const cpFloat m = stage_->usemass ? 0.1 * r : 0.1;
  cpFloat moment;
  auto poly = [&](std::initializer_list<cpVect> pts) {
    std::vector<cpVect> v(pts);
    return cpMomentForPoly(3 * m, static_cast<int>(v.size()), v.data(), cpvzero, 0);
  };
  switch (static_cast<ObjectKind>(code)) {
    case ObjectKind::Square:
    case ObjectKind::FxPad:
      moment = poly({cpv(-50 * r, -50 * r), cpv(-50 * r, 50 * r), cpv(50 * r, 50 * r), cpv(50 * r, -50 * r)});
      break;
    case ObjectKind::Triangle:
      moment = poly({cpv(-50 * r, -26 * r), cpv(0, 24 * r), cpv(50 * r, -26 * r)});
      break;
    case ObjectKind::Rectangle: {
      const cpFloat h = 24.375 * r / 2;
      moment = poly({cpv(-50 * r, -h), cpv(-50 * r, h), cpv(50 * r, h), cpv(50 * r, -h)});
      break;
    }
    default:
      moment = cpMomentForCircle(3 * m, 0, 50 * r, cpvzero);
  }
  cpBody* b = stage_->arena().newBody(m, moment);
  // planetGravityVelocityFunc casts this back to MStage, so nothing else may be stored here.
  cpBodySetUserData(b, stage_);
  cpBodySetVelocityUpdateFunc(b, limitedVelocityFunc);
  return b;
}

cpShape* MObject::getshape(int code) {
  if (!body) return nullptr;
  const float r = transform_ratio;
  cpShape* s = nullptr;
  auto poly = [&](std::initializer_list<cpVect> pts) {
    std::vector<cpVect> v(pts);
    return stage_->arena().newPoly(body, static_cast<int>(v.size()), v.data(), cpTransformIdentity, 0);
  };
  const ObjectKind k = static_cast<ObjectKind>(code);
  switch (k) {
    case ObjectKind::Circle:
    case ObjectKind::Planet:
    case ObjectKind::BlackHole:
    case ObjectKind::Bumper:
    case ObjectKind::Wheel:
    case ObjectKind::Scale:
    case ObjectKind::Lfo:
    // At ratio 1 the circle is 100 across, as is the square's side.
    case ObjectKind::Switcher: s = stage_->arena().newCircle(body, 50 * r, cpvzero); break;
    case ObjectKind::Square:
    case ObjectKind::FxPad:
      s = poly({cpv(-50 * r, -50 * r), cpv(-50 * r, 50 * r), cpv(50 * r, 50 * r), cpv(50 * r, -50 * r)});
      break;
    case ObjectKind::Triangle: s = poly({cpv(-50 * r, -50 * r), cpv(0, 50 * r), cpv(50 * r, -50 * r)}); break;
    case ObjectKind::Rectangle:
      s = poly({cpv(-50 * r, -25 * r), cpv(-50 * r, 25 * r), cpv(50 * r, 25 * r), cpv(50 * r, -25 * r)});
      break;
    // Returning here skips the setup below, so those kinds have to set their own filter, collision
    // type and user data.
    default: return nullptr;  // lines, sources, the car and crosses build their own
  }
  // A rebuilt shape starts again from these two values; the stage's ratios come in through
  // frictionupdate and elasticityupdate.
  cpShapeSetFriction(s, 0);
  cpShapeSetElasticity(s, 1);
  cpShapeSetFilter(s, shapefilter(kLayerNormal));
  cpShapeSetCollisionType(s, StageCollisionTypes::typeFor(k));
  // objectofbody reads this to get from a body to its object, and so to its speed limits.
  cpShapeSetUserData(s, this);
  return s;
}

cpShapeFilter MObject::shapefilter(unsigned layers) const {
  // Group 0 is none: family f is group f + 1.
  const cpGroup group = type == 0 && isball() ? static_cast<cpGroup>(shape_type + 1) : CP_NO_GROUP;
  // Chipmunk pairs two shapes only if each one's categories meet the other's mask. kLayerNormal
  // and kLayerDragged share no bit, so a dragged shape passes through normal ones.
  return cpShapeFilterNew(group, layers, layers);
}

void MObject::setlayers(unsigned layers) {
  if (shape) cpShapeSetFilter(shape, shapefilter(layers));
}

void MObject::enterspace() {
  cpSpace* space = stage_->space();
  if (body && !cpSpaceContainsBody(space, body)) cpSpaceAddBody(space, body);
  if (shape && !cpSpaceContainsShape(space, shape)) cpSpaceAddShape(space, shape);
}

void MObject::leavespace() {
  cpSpace* space = stage_->space();
  if (!space) return;
  if (shape && cpSpaceContainsShape(space, shape)) cpSpaceRemoveShape(space, shape);
  if (body && cpSpaceContainsBody(space, body)) cpSpaceRemoveBody(space, body);
}

// The new shape is only stored; adding it to the space is left to the caller. nullptr just drops
// the old one.
void MObject::replaceshape(cpShape* s) {
  if (shape) {
    if (cpSpaceContainsShape(stage_->space(), shape)) cpSpaceRemoveShape(stage_->space(), shape);
    stage_->arena().freeShape(shape);
  }
  shape = s;
}

void MObject::replacebody(cpBody* b) {
  // The shape refers to the old body, so it has to go before that body is freed.
  replaceshape(nullptr);
  if (body) {
    if (cpSpaceContainsBody(stage_->space(), body)) cpSpaceRemoveBody(stage_->space(), body);
    stage_->arena().freeBody(body);
  }
  body = b;
}

void MObject::updaterender() {
  cpSpace* space = stage_->space();
  // While the space is locked the flag stays set, so a later call does the reindexing. This stands
  // before the early return so that static objects already drawn are still reindexed.
  if (reindexshapeneeded && !cpSpaceIsLocked(space)) {
    if (shape && cpSpaceContainsShape(space, shape)) cpSpaceReindexShape(space, shape);
    reindexshapeneeded = false;
  }
  // A static object is worked out once and then skipped until something clears rendered.
  if (type == 1 && rendered) return;
  if (!body) return;
  const cpVect p = cpBodyGetPosition(body);
  imgcenter = cpv(p.x, MStage::kWorldHeight - p.y);
  shadowcenter = cpv(p.x, MStage::kWorldHeight - p.y + 30);
  // Flipping y reverses the sense of rotation, hence the minus.
  const float a = -static_cast<float>(cpBodyGetAngle(body));
  if (kind() == ObjectKind::Line) {
    // A line within a quarter turn of level gets an extra half turn: a = 0 becomes pi, while a = 2
    // stays 2.
    imgrotation = (a > -M_PI / 2 && a < M_PI / 2) ? a + static_cast<float>(M_PI) : a;
    imgscale = 1;
  } else {
    imgrotation = a;
    imgscale = transform_ratio;
  }
  rendered = true;
}

void MObject::activeupdate() {
  bool full = type == 1;
  if (!full)
    full = active && !muted && (!isball() || static_cast<int>(stage_->mixersettings_get(shape_type, 4)) != 3);
  // A static object is drawn at full strength; a moving one is dimmed when inactive or muted, and
  // a ball also by its family's mixer setting.
  imgalpha = full ? 1.0f : 0.3f;
  shadowalpha = full ? 0.6f : 0.3f;
  layeropacity = full ? 1.0f : 0.3f;
}

void MObject::elasticityupdate() {
  if (kind() == ObjectKind::Line || !shape) return;
  cpShapeSetElasticity(shape, stage_->physic_elasticity_ratio);
}

void MObject::frictionupdate() {
  if (kind() == ObjectKind::Line || !shape) return;
  TLOG("frictionupdate shape_type=%i physic_friction_ratio=%f", shape_type, double(stage_->physic_friction_ratio));
  cpShapeSetFriction(shape, stage_->physic_friction_ratio);
}

bool MObject::isball() const {
  return ObjectKindTable::isball(shape_type);
}

void MObject::skinupdate() {
  imgsize = 0;
  imgupdate();
}

int MObject::getimgsize() const {
  // Ratio 1.5 at zoom 1 and stage ratio 2 gives 300, so the 400 picture is chosen; with
  // lightrender the answer is 200.
  const float a = transform_ratio * 100 * stage_->zoom_ratio * MStage::shell().stageratio();
  if (!MStage::shell().lightrender()) {
    if (a > 400) return 800;
    if (a > 200) return 400;
  }
  if (a > 100) return 200;
  if (a > 50) return 100;
  if (a > 25) return 50;
  if (a > 10) return 25;
  return 10;
}

void MObject::imgviewtransformupdate() { imgviewtransformupdate(stage_->physic_transform_ratio); }

// Changes only the drawn size; the collision shape keeps its old size until shapetransformupdate.
void MObject::imgviewtransformupdate(float ratio) {
  transform_ratio = ratio;
  rendered = false;
}

void MObject::shapetransformupdate(float ratio) {
  if (!(ratio > 0) || !std::isfinite(ratio)) {
    TLOG("shapetransformupdate: ignored ratio %f", ratio);
    return;
  }
  transform_ratio = ratio;
  // Must be read before replaceshape, which takes the old shape out of the space.
  const bool inspace = shape && cpSpaceContainsShape(stage_->space(), shape);
  replaceshape(getshape(shape_type));
  // The body test covers typeupdate, where the new body is already in the space but has no shape
  // yet. A moving object held by a drag has neither inside, so its new shape stays out as well.
  if (shape && (inspace || (body && cpSpaceContainsBody(stage_->space(), body)))) {
    if (body && !cpSpaceContainsBody(stage_->space(), body)) cpSpaceAddBody(stage_->space(), body);
    cpSpaceAddShape(stage_->space(), shape);
  }
  stage_->physic_reindexstatic();
  if (stage_->paused) updaterender();
}

void MObject::shapeshapetypeupdate(int code) {
  // Read before shape_type changes, as the stage is told the old kind.
  const ObjectKind was = kind();
  shape_type = code;
  stage_->objectkindchanged(*this, was);
  shapetransformupdate(transform_ratio);
  imgupdate();
  activeupdate();
}

void MObject::typeupdate(int newtype) {
  if (newtype == type || !body) return;
  const cpVect pos = cpBodyGetPosition(body);
  const cpFloat angle = cpBodyGetAngle(body);
  type = newtype;
  // Ropes on the body: remember the other end and both anchors, rebuild after.
  struct Rope {
    int kind;
    cpBody* other;
    bool otherIsA;
    cpVect anchorA, anchorB;
  };
  std::vector<Rope> ropes;
  for (MJoint* j : stage_->jointsofbody(body)) {
    cpConstraint* c = j->joint();
    cpBody* a = cpConstraintGetBodyA(c);
    cpBody* o = a == body ? cpConstraintGetBodyB(c) : a;
    // Which end was A is kept so that the anchors go back to the right bodies.
    ropes.push_back({j->shape_type(), o, a != body, cpSlideJointGetAnchorA(c), cpSlideJointGetAnchorB(c)});
  }
  // The constraints point at the old body, so they must be gone before replacebody frees it.
  stage_->removejointsforobject(*this);
  cpBody* nb = getbody(type == 1 ? 1 : 0, shape_type);
  replacebody(nb);
  cpBodySetAngle(body, angle);
  cpBodySetPosition(body, pos);
  // A dragged object that becomes dynamic stays out of the space until mouse_end calls enterspace.
  if (type == 1 || !dragging) cpSpaceAddBody(stage_->space(), body);
  // Needs the position restored above, because an orbit depends on the distance to each planet.
  if (type == 0) velocityfuncupdate();
  rendered = false;
  shape = nullptr;
  shapetransformupdate(transform_ratio);
  reindexshapeneeded = true;
  imgupdate();
  activeupdate();
  for (const Rope& r : ropes) {
    // make measures the length anew: a rope of 100 hanging slack with its anchors 60 apart comes
    // back with a maximum of 60.
    auto j = r.otherIsA ? MJoint::make(stage_, r.kind, r.other, body, r.anchorA, r.anchorB)
                        : MJoint::make(stage_, r.kind, body, r.other, r.anchorA, r.anchorB);
    if (j) stage_->jointsadd(j);
  }
}

void MObject::velocityfuncupdate() {
  if (type == 1 || !body) return;
  if (!stage_->physic_planetexists || stage_->physic_getplanets().empty()) {
    planetgravity_ = false;
    cpBodySetVelocityUpdateFunc(body, limitedVelocityFunc);
    // Without planets the body also loses its speed and spin, so it starts from rest under the
    // stage gravity.
    cpBodySetVelocity(body, cpvzero);
    cpBodySetAngularVelocity(body, 0);
    return;
  }
  planetgravity_ = true;
  cpBodySetVelocityUpdateFunc(body, planetGravityVelocityFunc);
  cpVect v = cpvzero, D = cpvzero;
  double omegaSum = 0;
  const cpVect pos = cpBodyGetPosition(body);
  for (const auto& p : stage_->physic_getplanets()) {
    if (!p->body || p->body == body) continue;
    const double k = planetStrength(*p);
    const cpVect d = cpvsub(pos, cpBodyGetPosition(p->body));
    const double r = cpvlength(d);
    if (r < 1e-6) continue;
    // sqrt(k / r) is the speed of a circular orbit, and dividing by r gives its angular rate. With
    // k = 1e9 and r = 1000 the speed is 1000 and w is 1, so a body at d = (1000, 0) gets (0,
    // 1000), at right angles to d.
    const double w = std::sqrt(k / r) / r;
    v = cpvadd(v, cpv(-d.y * w, d.x * w));
    omegaSum += w;
    D = cpvadd(D, d);
  }
  if (!finitePoint(v) || !std::isfinite(omegaSum)) return;
  cpBodySetVelocity(body, v);
  cpBodySetAngle(body, omegaSum);
  cpBodySetAngularVelocity(body, std::atan2(D.y, D.x));
}

cpVect MObject::addbodyimpulse(cpVect impulse) {
  // The further out the zoom, the stronger the push: zoom 0.5 gives a factor of 10.
  const float f = 5.0f / stage_->zoom_ratio;
  const cpVect j = cpv(static_cast<float>(impulse.x * f), static_cast<float>(impulse.y * f));
  if (body && type == 0 && finitePoint(j)) cpBodyApplyImpulseAtLocalPoint(body, j, cpvzero);
  // The scaled impulse is returned even when it was not applied, as for a static object.
  return j;
}

void MObject::mouse_start(cpVect p) {
  if (!body) return;
  const cpVect b = cpBodyGetPosition(body);
  // The gap between touch and body is kept so that the object does not jump: touched at x 120 with
  // its body at 100, it goes to 130 when the touch reaches 150.
  touches_gap_ = cpv(p.x - b.x, (MStage::kWorldHeight - p.y) - b.y);
  // A static object stays in the space while held, so this layer change is what lets it pass
  // through normal shapes.
  if (kind() != ObjectKind::Line) setlayers(kLayerDragged);
  // A held moving body leaves the space so that it does not fall (Chipmunk 7
  // keeps no shape of a body outside the space, so the shape goes with it).
  if (type == 0) leavespace();
  reindexshapeneeded = true;
  rendered = false;
  dragging = true;
  if (stage_->paused) updaterender();
}

void MObject::mouse_update(cpVect p) {
  if (!body) return;
  const cpVect n = cpv(p.x - touches_gap_.x, MStage::kWorldHeight - p.y - touches_gap_.y);
  // A bad touch point leaves the body where it was.
  if (!finitePoint(n)) return;
  cpBodySetPosition(body, n);
  reindexshapeneeded = true;
  rendered = false;
  if (stage_->paused) updaterender();
}

void MObject::mouse_updatewithmagetism(cpVect p) { mouse_update(stage_->convertwithmagnetism(p)); }

void MObject::mouse_end() {
  if (!body) return;
  // Cleared before the body re-enters the space, so that it is let go from rest.
  cpBodySetVelocity(body, cpvzero);
  if (type == 0) enterspace();
  if (kind() != ObjectKind::Line) setlayers(kLayerNormal);
  dragging = false;
}

void MObject::autopath_rec() {
  autopath_points.clear();
  autopath_state = 1;
}

void MObject::autopath_play() {
  autopath_index = 0;
  autopath_state = 2;
}

void MObject::autopath_step() {
  if (!body) return;
  if (autopath_state == 1) {
    const size_t n = autopath_points.size();
    autopath_points.push_back(cpBodyGetPosition(body));
    // n is the count before this point was added, so recording ends with 1801 points and playback
    // starts at once.
    if (n >= 1800) {
      stage_->touches().resettouches();
      autopath_play();
    }
  } else if (autopath_state == 2) {
    if (autopath_points.empty()) return;  // nothing recorded: stay put
    // autopath_setpoints can swap in a shorter path without touching the index, so it is checked
    // before use.
    if (autopath_index < 0 || autopath_index >= static_cast<int>(autopath_points.size())) autopath_index = 0;
    cpBodySetPosition(body, autopath_points[autopath_index]);
    // A step does not refresh the bounds of static shapes, so updaterender has to reindex this
    // one.
    if (type == 1) reindexshapeneeded = true;
    rendered = false;
    if (++autopath_index >= static_cast<int>(autopath_points.size())) autopath_index = 0;
  }
}

void MObject::autopath_setboxedpoints(const tarvo::Value& boxed) const {
  if (!boxed.isArray() || boxed.size() != autopath_points.size()) return;
  for (size_t i = 0; i < autopath_points.size(); ++i) {
    auto p = boxed[i].asObjectOf<MPointValue>();
    // One differing point rejects the whole list, and the cache stays as it was.
    if (!p || !p->valid || p->point.x != autopath_points[i].x || p->point.y != autopath_points[i].y) return;
  }
  autopath_cachedvalue_ = boxed;
  // object2dict compares its path with this copy to decide whether the boxed list still fits.
  autopath_cachedpoints_ = autopath_points;
}

tarvo::Value MObject::object2dict() const {
  using tarvo::Value;
  Value d = Value::dictionary();
  // An object without a body is written with zeros for position, speed and angles.
  const cpVect pos = body ? cpBodyGetPosition(body) : cpvzero;
  const cpVect vel = body ? cpBodyGetVelocity(body) : cpvzero;
  d.set("ID", Value(ID));
  d.set("type", Value(type));
  d.set("shape_type", Value(shape_type));
  d.set("transform_ratio", Value(transform_ratio));
  d.set("fromsource", Value(fromsource));
  d.set("fromsourceID", Value(fromsourceID));
  d.set("collcountbeforedie", Value(collcountbeforedie));
  d.set("pos.x", Value(static_cast<float>(pos.x)));
  d.set("pos.y", Value(static_cast<float>(pos.y)));
  d.set("vel.x", Value(static_cast<float>(vel.x)));
  d.set("vel.y", Value(static_cast<float>(vel.y)));
  d.set("angle", Value(static_cast<float>(body ? cpBodyGetAngle(body) : 0)));
  d.set("angleVel", Value(static_cast<float>(body ? cpBodyGetAngularVelocity(body) : 0)));
  d.set("angvel", Value(angvel));
  d.set("dragged", Value(dragging));
  d.set("active", Value(active));
  const bool same = autopath_cachedpoints_.size() == autopath_points.size() &&
                    std::equal(autopath_points.begin(), autopath_points.end(), autopath_cachedpoints_.begin(),
                               [](cpVect a, cpVect b) { return a.x == b.x && a.y == b.y; });
  // Before anything is boxed both lists can be empty and so count as the same; the array test
  // makes the first call build a list anyway.
  if (!same || !autopath_cachedvalue_.isArray()) {
    Value::ArrayType points;
    points.reserve(autopath_points.size());
    for (const cpVect& p : autopath_points)
      points.push_back(Value(Value::ObjectRef(std::make_shared<MPointValue>(p))));
    // A changed path gets a new list instead of edits to the old one, which earlier snapshots may
    // still hold.
    autopath_cachedvalue_ = Value(std::move(points));
    autopath_cachedpoints_ = autopath_points;
  }
  d.set("autopath_points", autopath_cachedvalue_);
  d.set("autopath_index", Value(autopath_index));
  // A path still being recorded is stored as stopped, with its points so far.
  d.set("autopath_state", Value(autopath_state == 1 ? 0 : int(autopath_state)));
  // The same flag as "dragged" above, written under a second key.
  d.set("dragging", Value(dragging));
  // The object's own sound values (-1: the family's knob) and its mute.
  d.set("volume", Value(volume));
  d.set("pitch", Value(pitch));
  d.set("length", Value(length));
  d.set("pan", Value(pan));
  d.set("muted", Value(muted));
  return d;
}
