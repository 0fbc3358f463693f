// MObjectLine: a bar 30 points thick from `from` to `to` (view points), angle
// from the end back to the start; near-horizontal and near-vertical angles snap
// when asked. A bar shorter than 1 point is built 1 point long (Chipmunk
// refuses polygons without area).
#include "stage/objects/MObjectLine.h"

#include <cmath>

#include "stage/objects/ObjectKindTable.h"
#include "stage/world/MStage.h"
#include "stage/world/StageCollisionTypes.h"

// The type passed to the base is provisional, as `createphysics` sets the real one. `initlength`
// is measured only here, so a later rebuild with another end changes `barlength` but not this.
MObjectLine::MObjectLine(MStage* stage, cpVect from_, cpVect to_)
    : MObject(stage, 1, ObjectKind::Line), from(from_), to(to_) {
  initlength = static_cast<float>(cpvdist(from, to));
}

std::shared_ptr<MObjectLine> MObjectLine::make(MStage* stage, cpVect from, cpVect to, int type, bool normalize) {
  if (!stage || !std::isfinite(from.x) || !std::isfinite(from.y) || !std::isfinite(to.x) || !std::isfinite(to.y))
    return nullptr;
  auto l = std::make_shared<MObjectLine>(stage, from, to);
  l->createphysics(to, type, normalize);
  return l;
}

// Snaps within about 0.06 rad of pi and pi/2 and within 0.08 of 0, keeping the sign: -1.55 becomes
// -pi/2, while 0.5 is returned as it is.
float MObjectLine::normalizephysicangle(float a) {
  const float m = std::fabs(a);
  const float sign = a < 0 ? -1.0f : 1.0f;
  if (m > 3.08f) return sign * static_cast<float>(M_PI);
  if (m < 0.08f) return 0;
  if (m > 1.51f && m < 1.63f) return sign * static_cast<float>(M_PI / 2);
  return a;
}

// Adds half a turn to angles strictly between -pi/2 and pi/2, so 0 becomes pi and 2 stays 2. A bar
// turned by pi covers the same place.
float MObjectLine::normalizeimageangle(float a) {
  return (a > -M_PI / 2 && a < M_PI / 2) ? a + static_cast<float>(M_PI) : a;
}

void MObjectLine::createphysics(cpVect e, int t, bool normalize) {
  to = e;
  // The y difference is reversed because view y runs down and physics y up: from (0, 0) to (100,
  // 100) gives atan2(100, -100), or 3 pi / 4.
  float a = static_cast<float>(std::atan2(e.y - from.y, from.x - e.x));
  if (normalize) a = normalizephysicangle(a);
  // Negated for the downward view axis, and taken after snapping so that picture and body agree.
  const float b = normalizeimageangle(-a);
  double L = cpvdist(from, e);
  if (L < 1) L = 1;
  barlength = static_cast<float>(L);
  const cpVect q = cpvlerp(from, e, 0.5);
  hasimgview = true;
  hasshadow = stage_->objectshadow;
  imgcenter = q;
  shadowcenter = cpv(q.x, q.y + 30);
  imgrotation = b;
  imgalpha = 1;
  skinupdate();
  if (hasshadow) shadowimgname = "shapes_line_shade";
  type = t == 1 ? 1 : 0;
  // Centred on the body's origin, which is placed at the midpoint, so the bar turns about its
  // middle.
  const cpVect verts[4] = {cpv(-L / 2, -15), cpv(-L / 2, 15), cpv(L / 2, 15), cpv(L / 2, -15)};
  cpBody* nb;
  if (type == 1) {
    nb = stage_->arena().newStaticBody();
  } else {
    // The mass ignores the length; only the moment, computed from the corners, grows with it.
    const cpFloat m = 0.1 * transform_ratio;
    nb = stage_->arena().newBody(m, cpMomentForPoly(m, 4, verts, cpvzero, 0));
    cpBodySetUserData(nb, stage_);
  }
  replacebody(nb);
  cpBodySetPosition(body, cpv(q.x, MStage::kWorldHeight - q.y));
  cpBodySetAngle(body, a);
  cpSpaceAddBody(stage_->space(), body);
  if (type == 0) velocityfuncupdate();
  shape = stage_->arena().newPoly(body, 4, verts, cpTransformIdentity, 0);
  cpShapeSetUserData(shape, this);
  cpShapeSetFriction(shape, 1);
  // Chipmunk multiplies the two shapes' elasticity and friction, so with 1 here the other shape's
  // values decide.
  cpShapeSetElasticity(shape, 1);
  cpShapeSetFilter(shape, cpShapeFilterNew(CP_NO_GROUP, kLayerNormal, kLayerNormal));
  cpShapeSetCollisionType(shape, StageCollisionTypes::typeFor(ObjectKind::Line));
  cpSpaceAddShape(stage_->space(), shape);
  stage_->physic_reindexstatic();
  // Asks for a fresh draw, since a static object already marked as rendered is not drawn again.
  rendered = false;
}

void MObjectLine::skinupdate() {
  imgname = stage_->currentskin == 1 ? "bw_shapes_line" : "shapes_line";
  imgupdate();
}

void MObjectLine::imgupdate() {
  const float zoom = stage_->zoom_ratio;
  // Follows the zoom only when more than a quarter of it away: at zoom 2, a scale of 1.6 stays and
  // 1.4 is replaced.
  if (hasimgview && std::fabs(lastrasterizationscale - zoom) > 0.25f * zoom) lastrasterizationscale = zoom;
}

tarvo::Value MObjectLine::object2dict() const {
  tarvo::Value d = MObject::object2dict();
  // The end points are saved as given, even when the bar was built at the minimum length.
  d.set(ObjectKindTable::LineKeys::fromx.name, tarvo::Value(static_cast<float>(from.x)));
  d.set(ObjectKindTable::LineKeys::fromy.name, tarvo::Value(static_cast<float>(from.y)));
  d.set(ObjectKindTable::LineKeys::tox.name, tarvo::Value(static_cast<float>(to.x)));
  d.set(ObjectKindTable::LineKeys::toy.name, tarvo::Value(static_cast<float>(to.y)));
  d.set(ObjectKindTable::LineKeys::initlength.name, tarvo::Value(initlength));
  return d;
}
