// MObjectScale: creation with the slowed velocity function and its limit.
#include "stage/objects/MObjectScale.h"

#include <cmath>

#include "stage/world/MStage.h"

std::shared_ptr<MObjectScale> MObjectScale::make(MStage* stage, int, int type, cpVect center, float ratio) {
  if (!validplacement(stage, center, ratio)) return nullptr;
  // Only 0 makes a moving object; every other type becomes static.
  return std::make_shared<MObjectScale>(stage, type == 0 ? 0 : 1, center, ratio);
}

MObjectScale::MObjectScale(MStage* stage, int type_, cpVect center, float ratio)
    : MObject(stage, type_, ObjectKind::Scale) {
  transform_ratio = ratio;
  hasimgview = true;
  imgcenter = center;
  imgscale = ratio;
  imgupdate();
  body = getbody(type, 28);
  cpBodySetPosition(body, cpv(center.x, MStage::kWorldHeight - center.y));
  if (type == 0) {
    // Function and limit are set before the body joins the space, so its first step is already
    // slowed.
    cpBodySetVelocityUpdateFunc(body, scaleTimeVelocityFunc);
    updatevellimit();
    cpSpaceAddBody(stage_->space(), body);
  }
  shape = getshape(28);
  cpShapeSetFriction(shape, 0);
  cpSpaceAddShape(stage_->space(), shape);
  stage_->physic_reindexstatic();
  updaterender();
}

void MObjectScale::scaleTimeVelocityFunc(cpBody* b, cpVect gravity, cpFloat damping, cpFloat dt) {
  const auto* stage = static_cast<const MStage*>(cpBodyGetUserData(b));
  const double s = stage ? stage->scaletimescale : 1.0;
  if (!(s > 0) || !std::isfinite(s)) return;  // no time passes for it
  // Both gravity and time are scaled, so at 0.5 a step adds only a quarter of the usual gravity
  // speed; damping is passed on unchanged.
  cpBodyUpdateVelocity(b, cpvmult(gravity, s), damping, dt * s);
  clampvelocity(b);
}

// The limit is stored, not computed on use, so this has to run again whenever `scaletimescale`
// changes. An unusable scale gives 0.
void MObjectScale::updatevellimit() {
  const float s = stage_->scaletimescale;
  vellimit = std::isfinite(s) && s > 0 ? kVelocityLimit * s : 0.0f;
}

void MObjectScale::imgupdate() {
  const int size = getimgsize();
  // The name depends on the skin too, but it is rebuilt only when the size differs from `imgsize`.
  if (size == imgsize) return;
  imgsize = size;
  imgname = MStage::shell().getskinprefix(stage_->currentskin) + "scale_" + std::to_string(size);
}
