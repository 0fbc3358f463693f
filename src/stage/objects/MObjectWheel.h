// MObjectWheel: a wheel (shape code 27), a disc of radius 50r with friction 1,
// pinned at its centre to the world so that it can only turn; its set spin
// (`angvel`) is re-applied by the stage each frame while above 0.
#pragma once

#include <memory>

#include "stage/objects/MObject.h"
#include "stage/objects/StagePivot.h"

class MObjectWheel : public MObject {
 public:
  static std::shared_ptr<MObjectWheel> make(MStage* stage, int shape_type, int type, cpVect center,
                                            float ratio);
  MObjectWheel(MStage* stage, int type, cpVect center, float ratio);
  ~MObjectWheel() override;

  cpConstraint* joint() const { return pivot_.joint(); }

  void imgupdate() override;
  void updateangvel(float v) override;
  void shapetransformupdate(float ratio) override;
  void typeupdate(int newtype) override;
  void mouse_start(cpVect p) override;
  void mouse_end() override;
  void enterspace() override;
  void leavespace() override;

 private:
  StagePivot pivot_;
};
