// MObjectCarWheel: one of the car's three wheels, a plain part of the car (not
// a stage object of its own): a disc body held under the car body by a groove
// (its vertical slot) and a damped spring (the suspension). Keeps its drawn
// picture state (centre, rotation, scale in world-view coordinates).
#pragma once

#include <chipmunk/chipmunk.h>

#include <string>

class MStage;
class MObject;

class MObjectCarWheel {
 public:
  // A wheel of radius 7 x ratio and mass 3.5 x ratio at `pos` (physics), in the
  // space. Its shape's user data is `car`, so that every shape of the stage
  // answers a stage object.
  MObjectCarWheel(MStage* stage, MObject* car, cpVect pos, float ratio);
  ~MObjectCarWheel();
  MObjectCarWheel(const MObjectCarWheel&) = delete;
  MObjectCarWheel& operator=(const MObjectCarWheel&) = delete;

  // The groove from a to b and the spring from `anchr1` (car body frame) to the
  // wheel centre, added to the space.
  void addjoint(cpBody* carbody, cpVect a, cpVect b, cpVect anchr1);
  // A wheel keeps its size.
  void shapetransformupdate(float) {}
  // Takes joints, shape and body out of the space (the car leaving the stage).
  void leavespace();

  cpBody* body() const { return body_; }
  cpShape* shape() const { return shape_; }
  cpConstraint* groovejoint() const { return groovejoint_; }
  cpConstraint* springjoint() const { return springjoint_; }

  float transform_ratio;
  cpVect imgcenter = cpvzero;
  float imgrotation = 0, imgscale = 1;
  std::string imgname = "carwheel.png";

 private:
  MStage* stage_;  // not owned
  cpBody* body_ = nullptr;
  cpShape* shape_ = nullptr;
  cpConstraint* groovejoint_ = nullptr;
  cpConstraint* springjoint_ = nullptr;
};
