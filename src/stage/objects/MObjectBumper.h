// MObjectBumper: a bumper (shape code 23), a disc of radius 50r off which a
// ball is kicked at twice its speed in a slightly turned direction (the
// stage's post-solve handler); its picture pulses on every kick.
#pragma once

#include <memory>

#include "stage/objects/MObject.h"
#include "stage/render/StageInnerPicture.h"

class MObjectBumper : public MObject {
 public:
  static std::shared_ptr<MObjectBumper> make(MStage* stage, int shape_type, int type, cpVect center,
                                             float ratio);
  MObjectBumper(MStage* stage, int type, cpVect center, float ratio);
  void imgupdate() override;
  void collanimation() override;
  const StageInnerPicture* innerview() const override { return &bumperimgview; }

  StageInnerPicture bumperimgview{100};
};
