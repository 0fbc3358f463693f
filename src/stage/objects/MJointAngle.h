// MJointAngle: a rigid link between two bodies (a pin joint at the current
// distance of the anchors) whose relative angle stays within half a turn (a
// rotary limit 0..pi), drawn like a rope. Nothing in the app makes one; it
// exists so that the joint kind is complete.
#pragma once

#include <chipmunk/chipmunk.h>

#include <array>
#include <memory>

#include "platform/foundation/Value.h"

class MStage;

class MJointAngle {
 public:
  // nullptr (logged) when a body is missing, both are the same body, or an
  // anchor is not a number.
  static std::shared_ptr<MJointAngle> make(MStage* stage, cpBody* bodyA, cpBody* bodyB, cpVect anchr1,
                                           cpVect anchr2);
  ~MJointAngle();
  MJointAngle(const MJointAngle&) = delete;
  MJointAngle& operator=(const MJointAngle&) = delete;

  void updatelayer();
  // The rope's joint keys without "shape_type".
  tarvo::Value joint2dict() const;

  cpConstraint* joint() const { return joint_; }
  void setJoint(cpConstraint* j) { joint_ = j; }
  cpConstraint* limitjoint() const { return limitjoint_; }

  // Drawn line, in physic_bgview coordinates.
  cpVect drawA = cpvzero, drawB = cpvzero;
  float linewidth = 3;
  std::array<float, 4> color{219 / 255.0f, 202 / 255.0f, 181 / 255.0f, 1.0f};

 private:
  explicit MJointAngle(MStage* stage) : stage_(stage) {}
  MStage* stage_;  // not owned
  cpConstraint* joint_ = nullptr;
  cpConstraint* limitjoint_ = nullptr;
};
