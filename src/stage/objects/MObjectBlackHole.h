// MObjectBlackHole: a black hole (shape code 22), a disc of radius 50r that
// swallows the balls touching it (the stage's black-hole handler). Its
// picture, wider than the disc, turns three times a second while the stage plays.
#pragma once

#include <memory>

#include "stage/objects/MObject.h"
#include "stage/render/StageInnerPicture.h"

class MObjectBlackHole : public MObject {
 public:
  static std::shared_ptr<MObjectBlackHole> make(MStage* stage, int shape_type, int type, cpVect center,
                                                float ratio);
  MObjectBlackHole(MStage* stage, int type, cpVect center, float ratio);
  void imgupdate() override;
  void pauseanimation() override;
  void resumeanimation() override;
  const StageInnerPicture* innerview() const override { return &blackholeimgview; }

  StageInnerPicture blackholeimgview{170};
};
