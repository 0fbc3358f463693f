// MObjectCross: a cross (shape code 26), two bars 200r long and 25r thick
// crossing at its centre, pinned there to the world so that it can only turn.
// A moving cross weighs 0.1 whatever its size and never turns faster than
// 7.5 pi rad/s; its set spin (`angvel`) is re-applied by the stage each frame
// while above 0.
#pragma once

#include <cmath>
#include <memory>

#include "stage/objects/MObject.h"
#include "stage/objects/StagePivot.h"

class MObjectCross : public MObject {
 public:
  static constexpr float kAngularVelocityLimit = 7.5f * static_cast<float>(M_PI);

  static std::shared_ptr<MObjectCross> make(MStage* stage, int shape_type, int type, cpVect center,
                                            float ratio);
  MObjectCross(MStage* stage, int type, cpVect center, float ratio);
  ~MObjectCross() override;

  // Builds both bars on the body and adds them to the space.
  void createshapes();
  cpShape* getshape2() const { return shape2; }
  cpConstraint* joint() const { return pivot_.joint(); }

  void imgupdate() override;
  void updateangvel(float v) override;
  void shapetransformupdate(float ratio) override;
  void typeupdate(int newtype) override;
  void mouse_start(cpVect p) override;
  void mouse_end() override;
  void enterspace() override;
  void leavespace() override;

  cpShape* shape2 = nullptr;

 private:
  cpBody* newbody() const;
  void removeshapes();

  StagePivot pivot_;
};
