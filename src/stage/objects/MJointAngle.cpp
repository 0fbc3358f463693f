// MJointAngle: pin joint plus rotary limit, both in the space for the
// joint's life; the line follows the two world anchors through the camera.
#include "stage/objects/MJointAngle.h"

#include <cmath>

#include "platform/foundation/Log.h"
#include "stage/world/MStage.h"

namespace {
// Links two bodies with a pin joint and a rotary limit that are made, added to the space and freed
// together. The pin joint alone supplies the drawn line and the saved dictionary, both worked out
// from its bodies and anchors. Because the destructor asks the stage for its space, the stage has
// to outlive the link.
cpVect jointWorldAnchor(cpBody* b, cpVect anchor) {
  return cpvadd(cpBodyGetPosition(b), cpvrotate(anchor, cpBodyGetRotation(b)));
}
bool finiteJointPoint(cpVect v) {
  return std::isfinite(v.x) && std::isfinite(v.y);
}
}  // namespace

std::shared_ptr<MJointAngle> MJointAngle::make(MStage* stage, cpBody* bodyA, cpBody* bodyB, cpVect anchr1,
                                               cpVect anchr2) {
  if (!bodyA) TLOG("MJoint bodyA == nil");
  if (!bodyB) TLOG("MJoint bodyB == nil");
  if (!bodyA || !bodyB || !stage) return nullptr;
  if (bodyA == bodyB || !finiteJointPoint(anchr1) || !finiteJointPoint(anchr2)) {
    TLOG("MJointAngle: needs two bodies and finiteJointPoint anchors");
    return nullptr;
  }
  std::shared_ptr<MJointAngle> j(new MJointAngle(stage));
  cpSpace* space = stage->space();
  // No user data: the stage reads a constraint's user data as a rope (MJoint).
  j->joint_ = cpPinJointNew(bodyA, bodyB, anchr1, anchr2);
  // The limit acts on B's angle minus A's: with A at 0 and B at 4 radians, B is pushed back
  // towards pi.
  j->limitjoint_ = cpRotaryLimitJointNew(bodyA, bodyB, 0, M_PI);
  // Both constraints enter the space at once, whether or not the bodies are in it, and the space
  // must not be locked at this point.
  cpSpaceAddConstraint(space, j->joint_);
  cpSpaceAddConstraint(space, j->limitjoint_);
  j->updatelayer();
  return j;
}

MJointAngle::~MJointAngle() {
  cpSpace* space = stage_->space();
  // Each constraint leaves the space before it is freed. joint_ is read at this moment, so a
  // constraint handed over by setJoint is freed here too.
  for (cpConstraint* c : {limitjoint_, joint_}) {
    if (!c) continue;
    if (space && cpSpaceContainsConstraint(space, c)) cpSpaceRemoveConstraint(space, c);
    cpConstraintFree(c);
  }
}

void MJointAngle::updatelayer() {
  if (!joint_) return;
  const float zoom = stage_->zoom_ratio;
  // Zoom 0.5175 gives 3 x (0.3 + 0.4) = 2.1.
  linewidth = 3 * ((zoom - 0.035f) * 0.6f / 0.965f + 0.4f);
  // The anchor getters assert on other constraint kinds, so joint_ has to hold a pin joint.
  const cpVect a = jointWorldAnchor(cpConstraintGetBodyA(joint_), cpPinJointGetAnchorA(joint_));
  const cpVect b = jointWorldAnchor(cpConstraintGetBodyB(joint_), cpPinJointGetAnchorB(joint_));
  drawA = stage_->worldToStageView(cpv(a.x, MStage::kWorldHeight - a.y));
  drawB = stage_->worldToStageView(cpv(b.x, MStage::kWorldHeight - b.y));
}

tarvo::Value MJointAngle::joint2dict() const {
  tarvo::Value d = tarvo::Value::dictionary();
  if (!joint_) return d;
  const cpVect pa = cpBodyGetPosition(cpConstraintGetBodyA(joint_));
  const cpVect pb = cpBodyGetPosition(cpConstraintGetBodyB(joint_));
  const cpVect a1 = cpPinJointGetAnchorA(joint_), a2 = cpPinJointGetAnchorB(joint_);
  d.set("bodyA.pos.x", static_cast<float>(pa.x));
  d.set("bodyA.pos.y", static_cast<float>(pa.y));
  d.set("bodyB.pos.x", static_cast<float>(pb.x));
  d.set("bodyB.pos.y", static_cast<float>(pb.y));
  d.set("anchr1.x", static_cast<float>(a1.x));
  d.set("anchr1.y", static_cast<float>(a1.y));
  d.set("anchr2.x", static_cast<float>(a2.x));
  d.set("anchr2.y", static_cast<float>(a2.y));
  return d;
}
