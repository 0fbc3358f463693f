// MObjectWheel: the base's disc with friction 1 and a pin that follows the
// body through resizing, dragging and static/moving changes.
#include "stage/objects/MObjectWheel.h"

#include <cmath>

#include "stage/world/MStage.h"

std::shared_ptr<MObjectWheel> MObjectWheel::make(MStage* stage, int, int type, cpVect center, float ratio) {
  if (!validplacement(stage, center, ratio)) return nullptr;
  return std::make_shared<MObjectWheel>(stage, type == 0 ? 0 : 1, center, ratio);
}

MObjectWheel::MObjectWheel(MStage* stage, int type_, cpVect center, float ratio)
    : MObject(stage, type_, ObjectKind::Wheel) {
  transform_ratio = ratio;
  hasimgview = true;
  imgcenter = center;
  imgscale = ratio;
  imgupdate();
  buildbodyandshape(center, 27, false);
  if (shape) cpShapeSetFriction(shape, 1);
  updaterender();
  pivot_.pin(stage_->space(), body);
}

MObjectWheel::~MObjectWheel() {
  pivot_.release();
}

void MObjectWheel::imgupdate() {
  const int size = getimgsize();
  if (size == imgsize) return;
  imgsize = size;
  imgname = MStage::shell().getskinprefix(stage_->currentskin) + "wheel_" + std::to_string(size);
}

void MObjectWheel::updateangvel(float v) {
  if (!std::isfinite(v)) return;
  angvel = v;
  if (body) cpBodySetAngularVelocity(body, v);
}

void MObjectWheel::shapetransformupdate(float ratio) {
  MObject::shapetransformupdate(ratio);
  if (shape) cpShapeSetFriction(shape, 1);
}

void MObjectWheel::typeupdate(int t) {
  if (t == type || (t != 0 && t != 1)) return;
  // The pin holds the old body: it goes first and comes back on the new one.
  pivot_.release();
  // A static wheel keeps no ropes: a rope between two static bodies cannot be
  // solved and stops the physics library.
  if (t == 1) stage_->removejointsforobject(*this);
  MObject::typeupdate(t);
  if (type == 0 && !dragging) pivot_.pin(stage_->space(), body);
}

void MObjectWheel::mouse_start(cpVect p) {
  pivot_.release();
  MObject::mouse_start(p);
}

void MObjectWheel::mouse_end() {
  MObject::mouse_end();
  if (body) pivot_.pin(stage_->space(), body);
}

void MObjectWheel::enterspace() {
  MObject::enterspace();
  pivot_.enter();
}

void MObjectWheel::leavespace() {
  pivot_.leave();
  MObject::leavespace();
}
