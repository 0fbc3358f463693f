// MObjectLine: a straight bar 30 points thick between two view points, static or
// moving; balls bounce on it.
#pragma once

#include "stage/objects/MObject.h"

class MObjectLine : public MObject {
 public:
  MObjectLine(MStage* stage, cpVect from, cpVect to);
  static std::shared_ptr<MObjectLine> make(MStage* stage, cpVect from, cpVect to, int type, bool normalize = false);
  void createphysics(cpVect end, int t, bool normalize = false);
  void skinupdate() override;
  void imgupdate() override;
  // The base keys plus the end points ("from.x" ... "to.y") and "initlength".
  tarvo::Value object2dict() const override;
  static float normalizeimageangle(float a);
  static float normalizephysicangle(float a);

  cpVect from, to;
  float initlength = 0;
  float lastrasterizationscale = 0;
  float barlength = 0;  // length of the built bar
};
