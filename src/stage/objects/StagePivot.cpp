// StagePivot: creation, removal and re-entry of the pin.
#include "stage/objects/StagePivot.h"

// Pins a dynamic body to the space's static body with a Chipmunk pivot joint; leave() and enter()
// take that same joint out and back in, while release() also frees it.
void StagePivot::pin(cpSpace* space, cpBody* body) {
  release();
  if (!space || !body || cpBodyGetType(body) != CP_BODY_TYPE_DYNAMIC) return;
  space_ = space;
  const cpVect p = cpBodyGetPosition(body);
  joint_ = cpPivotJointNew2(cpSpaceGetStaticBody(space), body, p, cpvzero);
  cpSpaceAddConstraint(space, joint_);
}

void StagePivot::leave() {
  if (joint_ && space_ && cpSpaceContainsConstraint(space_, joint_)) cpSpaceRemoveConstraint(space_, joint_);
}

void StagePivot::enter() {
  if (joint_ && space_ && !cpSpaceContainsConstraint(space_, joint_)) cpSpaceAddConstraint(space_, joint_);
}

void StagePivot::release() {
  if (!joint_) return;
  // The joint must be out of the space before it is freed.
  leave();
  cpConstraintFree(joint_);
  joint_ = nullptr;
}
