// MObjectBasic: a ball of one of the four families (0 circle, 1 square,
// 2 triangle, 3 rectangle), the only object that sounds. Static (type 1) or moving.
#pragma once

#include "stage/objects/MObject.h"

class MObjectBasic : public MObject {
 public:
  // centre in view points (y down); ratio is the size ratio.
  static std::shared_ptr<MObjectBasic> make(MStage* stage, int shape_type, int type, cpVect center, float ratio);
  MObjectBasic(MStage* stage, int shape_type, int type)
      : MObject(stage, type, static_cast<ObjectKind>(shape_type)) {}
  void imgupdate() override;
  void collanimation(float duration) override;

 private:
  void build(cpVect center, float ratio);
};
