// MObjectScale: the scale object (shape code 28), a free disc of radius 50r in
// slow motion: its velocity function runs the default update with the gravity
// and the time step both multiplied by the stage's `scaletimescale` s (so it
// moves at s^2 of a ball's pace from rest) and limits its speed to 5000 s. Its
// horizontal position picks the stage's custom scale.
#pragma once

#include <memory>

#include "stage/objects/MObject.h"

class MObjectScale : public MObject {
 public:
  static std::shared_ptr<MObjectScale> make(MStage* stage, int shape_type, int type, cpVect center,
                                            float ratio);
  MObjectScale(MStage* stage, int type, cpVect center, float ratio);

  void imgupdate() override;
  // Speed limit = 5000 x the stage's scaletimescale.
  void updatevellimit() override;
  static void scaleTimeVelocityFunc(cpBody* b, cpVect gravity, cpFloat damping, cpFloat dt);
};
