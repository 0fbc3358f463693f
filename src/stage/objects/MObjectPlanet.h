// MObjectPlanet: a planet (shape code 21), a disc of radius 50r whose presence
// turns the stage's gravity off and pulls every moving object towards it (the
// pull itself is the stage's planet gravity). Its picture turns once every
// 1.5 s, the other way round, whether the stage plays or not.
#pragma once

#include <memory>

#include "stage/objects/MObject.h"
#include "stage/render/StageInnerPicture.h"

class MObjectPlanet : public MObject {
 public:
  // The planet is always code 21, whatever `shape_type` says. nullptr for a
  // missing stage or a centre or ratio that is not usable.
  static std::shared_ptr<MObjectPlanet> make(MStage* stage, int shape_type, int type, cpVect center,
                                             float ratio);
  MObjectPlanet(MStage* stage, int type, cpVect center, float ratio);
  void imgupdate() override;
  const StageInnerPicture* innerview() const override { return &planetimgview; }

  StageInnerPicture planetimgview{100};
};
