// MObjectCarWheel: body, circle and joints of one car wheel. Chipmunk 7 has no
// per-body velocity limit, so the body's velocity function clamps at 5000.
#include "stage/objects/MObjectCarWheel.h"

#include "stage/objects/MObject.h"
#include "stage/world/MStage.h"
#include "stage/world/StageCollisionTypes.h"

namespace {
// Wraps one wheel's Chipmunk objects, which this class creates, adds to the stage's space and
// frees itself. The constructor adds the body and circle, and addjoint then ties them to the car
// body. leavespace checks each object before removing it, so the car may call it and the
// destructor can call it again.
void wheelVelocityFunc(cpBody* b, cpVect gravity, cpFloat damping, cpFloat dt) {
  cpBodyUpdateVelocity(b, gravity, damping, dt);
  MObject::clampvelocity(b);
}
}  // namespace

MObjectCarWheel::MObjectCarWheel(MStage* stage, MObject* car, cpVect pos, float ratio)
    : transform_ratio(ratio), stage_(stage) {
  imgscale = ratio;
  const cpFloat mass = 3.5 * ratio;
  const cpFloat radius = 7 * ratio;
  body_ = cpBodyNew(mass, cpMomentForCircle(mass, 0, radius, cpvzero));
  cpBodySetUserData(body_, stage);
  cpBodySetVelocityUpdateFunc(body_, wheelVelocityFunc);
  cpBodySetPosition(body_, pos);
  cpSpaceAddBody(stage->space(), body_);
  shape_ = cpCircleShapeNew(body_, radius, cpvzero);
  cpShapeSetFriction(shape_, 0.8);
  cpShapeSetElasticity(shape_, 0.2);
  cpShapeSetFilter(shape_, cpShapeFilterNew(CP_NO_GROUP, MObject::kLayerNormal, MObject::kLayerNormal));
  cpShapeSetCollisionType(shape_, StageCollisionTypes::typeFor("carwheel"));
  cpShapeSetUserData(shape_, car);
  cpSpaceAddShape(stage->space(), shape_);
}

MObjectCarWheel::~MObjectCarWheel() {
  // Everything must be out of the space before it is freed, and the joints are freed before the
  // body they refer to.
  leavespace();
  for (cpConstraint* c : {groovejoint_, springjoint_})
    if (c) cpConstraintFree(c);
  if (shape_) cpShapeFree(shape_);
  if (body_) cpBodyFree(body_);
}

void MObjectCarWheel::addjoint(cpBody* carbody, cpVect a, cpVect b, cpVect anchr1) {
  // The joints are made once; a second call would lose the pointers to the first pair.
  if (groovejoint_ || springjoint_) return;
  cpSpace* space = stage_->space();
  groovejoint_ = cpGrooveJointNew(carbody, body_, a, b, cpvzero);
  cpSpaceAddConstraint(space, groovejoint_);
  // At ratio 1.25 the rest length is 12.5. The car places the wheel 33.75 from the anchor, so the
  // spring starts stretched by 21.25 and pulls the wheel up towards the body.
  springjoint_ = cpDampedSpringNew(carbody, body_, anchr1, cpvzero, 10 * transform_ratio, 10,
                                   static_cast<double>(0.1f));
  cpSpaceAddConstraint(space, springjoint_);
}

void MObjectCarWheel::leavespace() {
  cpSpace* space = stage_->space();
  // Without a space there is nothing to remove from, and the destructor goes straight on to
  // freeing.
  if (!space) return;
  for (cpConstraint* c : {groovejoint_, springjoint_})
    if (c && cpSpaceContainsConstraint(space, c)) cpSpaceRemoveConstraint(space, c);
  if (shape_ && cpSpaceContainsShape(space, shape_)) cpSpaceRemoveShape(space, shape_);
  if (body_ && cpSpaceContainsBody(space, body_)) cpSpaceRemoveBody(space, body_);
}
