// The current stage as the interface's controls use it: the placing tool, the
// touch handler, undo, the mixer knobs, the stage settings and the selected
// object's values. The stage is UIController's `stage`, read again at every
// call, so the adapter follows page switches; without a stage (home page)
// every call does nothing and getters answer 0, false, null or nothing.
// Getters of a selected object answer nothing unless an object of that kind
// (any object, a source, an LFO, a switcher) is selected. Main thread only.
#pragma once

#include "app/services/StageServices.h"

class StageServicesAdapter : public StageServices {
 public:
  void setPhysic_shape_type(int type) override;
  void touches_began(const tarvo::TouchSet& touches) override;
  void touches_moved(const tarvo::TouchSet& touches) override;
  void touches_ended(const tarvo::TouchSet& touches) override;

  void addundo() override;

  float mixersettings_get(int family, int knob) const override;
  void mixersettings_set(int family, int knob, float value) override;

  float physic_speed_ratio() const override;
  void setPhysic_speed_ratio(float s) override;
  float physic_gravity_ratio() const override;
  void setPhysic_gravity_ratio(float g) override;
  void physic_gravity_update() override;
  float scaletimescale() const override;
  void setScaletimescale(float s) override;
  void scaletimeupdate() override;
  void setPhysic_transform_ratio(float t) override;

  bool hasselection() const override;
  std::optional<float> selection_transform_ratio() const override;
  void selection_imgviewtransformupdate(float t) override;
  void selection_shapetransformupdate(float t) override;
  void selection_setLayers(uint32_t layers) override;
  void selection_setImgsize(int size) override;
  void selection_imgupdate() override;
  tarvo::Value selection_object2dict() const override;
  void objectselectionview_updateframe() override;
  void timeline_addobjectevent(int event, const tarvo::Value& data) override;
  std::optional<float> selection_angvel() const override;
  void selection_updateangvel(float a) override;

  std::optional<int> selection_sourcecollcountbeforedie() const override;
  void selection_setSourcecollcountbeforedie(int n) override;
  void selection_lifetimeobjectsupdate() override;
  std::optional<float> selection_impulseratio() const override;
  void selection_setImpulseratio(float v) override;
  std::optional<float> selection_impulseangle() const override;
  void selection_setImpulseangle(float a) override;
  void selection_updateimpulse() override;

  std::optional<float> selection_lfofrequency() const override;
  void selection_setLfofrequency(float f) override;
  std::optional<int> selection_collthreshold() const override;
  void selection_setCollthreshold(int h) override;
};
