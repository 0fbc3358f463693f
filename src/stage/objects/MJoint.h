// MJoint: a rope between two bodies: a Chipmunk slide joint whose maximum
// length is the anchors' distance when the rope is made. Keeps the drawn rope
// (end points in physic_bgview coordinates, width, colour) for a view layer.
#pragma once

#include <chipmunk/chipmunk.h>

#include <array>
#include <memory>

#include "platform/foundation/Value.h"

class MStage;

class MJoint {
 public:
  // nullptr (logged) when a body is missing or both ends are the same body.
  static std::shared_ptr<MJoint> make(MStage* stage, int shape_type, cpBody* bodyA, cpBody* bodyB, cpVect anchr1,
                                      cpVect anchr2);
  ~MJoint();
  MJoint(const MJoint&) = delete;
  MJoint& operator=(const MJoint&) = delete;

  void updatelayer();
  void updatecolor();
  // Takes the rope off the stage: the constraint leaves the space and is freed.
  void remove();
  // The rope's song dictionary: its kind, both body positions and both
  // anchors (body coordinates). Empty when the rope is gone.
  tarvo::Value joint2dict() const;

  cpConstraint* joint() const { return joint_; }
  int shape_type() const { return shape_type_; }
  // A rope between two bodies that can't move has nothing to solve, and
  // Chipmunk aborts on it ("Unsolvable collision or constraint"): such a rope
  // waits outside the space until one of its ends can move again.
  void parkifunsolvable(cpSpace* space);

  cpVect drawA = cpvzero, drawB = cpvzero;
  float linewidth = 3;
  std::array<float, 4> color{};

 private:
  MJoint(MStage* stage, int shape_type) : stage_(stage), shape_type_(shape_type) {}
  MStage* stage_;  // not owned
  int shape_type_;
  cpConstraint* joint_ = nullptr;
  bool parked_ = false;
};
