// StageProbe: the two finger hit tests of the stage. A circular probe of
// radius 15 / (zoom x screen ratio) world points finds the object under a
// finger (a source or planet wins over what lies on it, else the first shape
// found); a probe of radius 15 / zoom finds the rope whose straight segment
// between its two bodies passes under the finger (the last such rope in the
// stage's rope list, ropes outside the space included), so a slack rope is
// found where it would be taut. Objects held by a finger have left the space;
// they are tested too.
// The probe never enters the space. Main thread, between physics steps.
#pragma once

#include <chipmunk/chipmunk.h>

#include <memory>

class MJoint;
class MObject;
class MStage;

class StageProbe {
 public:
  static float objectradius(const MStage& stage, float screenratio);
  static float roperadius(const MStage& stage);
  // The shape under a world point (view coordinates, y down), or nullptr.
  static cpShape* shapeat(const MStage& stage, cpVect world, float screenratio);
  // The object of that shape, or nullptr (shapes without an object count as none).
  static std::shared_ptr<MObject> objectat(const MStage& stage, cpVect world, float screenratio);
  static MJoint* jointat(const MStage& stage, cpVect world);
};
