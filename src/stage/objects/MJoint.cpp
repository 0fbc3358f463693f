// MJoint: a slide joint (min 0, max the anchors' distance at creation) and the
// drawn rope: width 3 x ((zoom - 0.035) x 0.6 / 0.965 + 0.4) between the two
// world anchors, taken through the camera.
#include "stage/objects/MJoint.h"

#include <cmath>

#include "platform/foundation/Log.h"
#include "stage/world/MStage.h"

namespace {
// Turns two bodies and two body-local anchors into a Chipmunk constraint, and from then on derives
// the drawn line and the saved dictionary from that constraint. Physics has y up and the camera
// takes y down, so each world anchor is flipped with kWorldHeight before it becomes drawA or
// drawB. The constraint can be outside the space while the rope still exists, so the code asks the
// space before it adds or removes it.
cpVect worldAnchor(cpBody* b, cpVect anchor) { return cpvadd(cpBodyGetPosition(b), cpvrotate(anchor, cpBodyGetRotation(b))); }
bool finite(cpVect v) { return std::isfinite(v.x) && std::isfinite(v.y); }
}  // namespace

std::shared_ptr<MJoint> MJoint::make(MStage* stage, int shape_type, cpBody* bodyA, cpBody* bodyB, cpVect anchr1,
                                     cpVect anchr2) {
  if (!bodyA) TLOG("MJoint bodyA == nil");
  if (!bodyB) TLOG("MJoint bodyB == nil");
  if (!bodyA || !bodyB || !stage) return nullptr;
  if (bodyA == bodyB) {
    TLOG("MJoint: a rope needs two different bodies");
    return nullptr;
  }
  if (!finite(anchr1) || !finite(anchr2)) {
    TLOG("MJoint: anchor is not a number");
    return nullptr;
  }
  if (shape_type == 1) TLOG("JOINT_ANGLE");
  std::shared_ptr<MJoint> j(new MJoint(stage, shape_type));
  const cpVect pA = worldAnchor(bodyA, anchr1);
  const cpVect pB = worldAnchor(bodyB, anchr2);
  // The joint takes body-local anchors, but its maximum is measured between the world ones. With
  // zero anchors and bodies at (0,0) and (30,40) the maximum is 50, and the ends may still come
  // closer.
  j->joint_ = cpSlideJointNew(bodyA, bodyB, anchr1, anchr2, 0, cpvdist(pA, pB));
  // A raw pointer back to this rope, valid only while the rope lives; remove() frees the
  // constraint that carries it.
  cpConstraintSetUserData(j->joint_, j.get());
  cpSpace* space = stage->space();
  // With neither body in the space the constraint stays outside, and as parked_ is false then,
  // parkifunsolvable does not add it.
  if (cpSpaceContainsBody(space, bodyA) || cpSpaceContainsBody(space, bodyB)) cpSpaceAddConstraint(space, j->joint_);
  j->updatecolor();
  j->updatelayer();
  return j;
}

MJoint::~MJoint() { remove(); }

void MJoint::updatecolor() {
  if (stage_->currentskin != 0)
    color = {1, 1, 1, 1};
  else
    color = {219 / 255.0f, 202 / 255.0f, 181 / 255.0f, 0.9f};
}

void MJoint::updatelayer() {
  if (!joint_) return;
  const float zoom = stage_->zoom_ratio;
  // Zoom 1 gives a width of 3, zoom 0.035 gives 1.2.
  linewidth = 3 * ((zoom - 0.035f) * 0.6f / 0.965f + 0.4f);
  const cpVect a = worldAnchor(cpConstraintGetBodyA(joint_), cpSlideJointGetAnchorA(joint_));
  const cpVect b = worldAnchor(cpConstraintGetBodyB(joint_), cpSlideJointGetAnchorB(joint_));
  drawA = stage_->worldToStageView(cpv(a.x, MStage::kWorldHeight - a.y));
  drawB = stage_->worldToStageView(cpv(b.x, MStage::kWorldHeight - b.y));
}

void MJoint::remove() {
  if (!joint_) return;
  cpSpace* space = stage_->space();
  // The space must let go of the constraint before it is freed, and Chipmunk touches both bodies
  // while removing it, so a rope has to go before its bodies are freed.
  if (space && cpSpaceContainsConstraint(space, joint_)) cpSpaceRemoveConstraint(space, joint_);
  cpConstraintFree(joint_);
  joint_ = nullptr;
}

tarvo::Value MJoint::joint2dict() const {
  using tarvo::Value;
  Value d = Value::dictionary();
  if (!joint_) return d;
  const cpVect a = cpBodyGetPosition(cpConstraintGetBodyA(joint_));
  const cpVect b = cpBodyGetPosition(cpConstraintGetBodyB(joint_));
  const cpVect r1 = cpSlideJointGetAnchorA(joint_);
  const cpVect r2 = cpSlideJointGetAnchorB(joint_);
  d.set("shape_type", Value(shape_type_));
  d.set("bodyA.pos.x", Value(static_cast<float>(a.x)));
  d.set("bodyA.pos.y", Value(static_cast<float>(a.y)));
  d.set("bodyB.pos.x", Value(static_cast<float>(b.x)));
  d.set("bodyB.pos.y", Value(static_cast<float>(b.y)));
  d.set("anchr1.x", Value(static_cast<float>(r1.x)));
  d.set("anchr1.y", Value(static_cast<float>(r1.y)));
  d.set("anchr2.x", Value(static_cast<float>(r2.x)));
  d.set("anchr2.y", Value(static_cast<float>(r2.y)));
  return d;
}

void MJoint::parkifunsolvable(cpSpace* space) {
  // Chipmunk refuses to add or remove while the space is locked during a step; the rope then keeps
  // its state until a later call.
  if (!joint_ || !space || cpSpaceIsLocked(space)) return;
  const bool solvable = cpBodyGetType(cpConstraintGetBodyA(joint_)) == CP_BODY_TYPE_DYNAMIC ||
                        cpBodyGetType(cpConstraintGetBodyB(joint_)) == CP_BODY_TYPE_DYNAMIC;
  const bool inspace = cpSpaceContainsConstraint(space, joint_);
  if (inspace && !solvable) {
    cpSpaceRemoveConstraint(space, joint_);
    parked_ = true;
  } else if (!inspace && parked_ && solvable) {
    // parked_ marks ropes taken out here, so one that is outside for another reason is not put
    // back.
    cpSpaceAddConstraint(space, joint_);
    parked_ = false;
  }
}
