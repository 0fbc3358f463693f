// MObjectFx: the effect pad (shape code 24), a square that balls pass through.
// Its position on the stage drives the X and Y parameters of one of the two
// effect slots, so throwing or dragging it sweeps the effect.
#pragma once

#include <memory>

#include "stage/objects/MObject.h"

class MObjectFx : public MObject {
 public:
  // The effect number that stands for "no effect" in a slot: a pad over it is inert.
  static constexpr int kNoEffect = 13;

  // centre in view points (y down); the slot is clamped to 0..1. nullptr for a
  // non-finite centre or a bad ratio.
  static std::shared_ptr<MObjectFx> make(MStage* stage, int type, cpVect center, float ratio, int effectindex);
  MObjectFx(MStage* stage, int type, int effectindex);

  // The slot's parameters for a body position (physics, y up): each axis wraps
  // every 3072 / 2304 points with the visible field on its middle third.
  static float paramXForPosition(double x);
  static float paramYForPosition(double y);

  // Sends the pad's position to its effect slot and tells the effect panel.
  void fxparamupdate();
  void updaterender() override;
  void imgupdate() override;
  tarvo::Value object2dict() const override;

  int effectindex() const { return effectindex_; }
  void setEffectindex(int index);

 private:
  void build(cpVect center, float ratio);
  int effectindex_ = 0;
};
