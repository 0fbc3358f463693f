// What the interface's controls use of the current stage: the placing tool,
// the touch handler, undo, the family mixer settings, the stage settings the
// value bars drive and the selected object's values. A stage adapter
// implements it and registers it with AppServices; tests use fakes. Getters of
// a selected object's value answer nothing when no object (or no object of
// that kind) is selected; setters then do nothing.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/foundation/Value.h"
#include "platform/ui/Touch.h"

class StageServices {
 public:
  virtual ~StageServices() = default;

  // Placing tool and touch handler.
  virtual void setPhysic_shape_type(int type) = 0;
  virtual void touches_began(const tarvo::TouchSet& touches) = 0;
  virtual void touches_moved(const tarvo::TouchSet& touches) = 0;
  virtual void touches_ended(const tarvo::TouchSet& touches) = 0;

  // One undo step: a snapshot of the whole stage.
  virtual void addundo() = 0;

  // Mixer settings of a basic shape family (knob 0 volume, 1 pitch, 2 length, 3 pan).
  virtual float mixersettings_get(int family, int knob) const = 0;
  virtual void mixersettings_set(int family, int knob, float value) = 0;

  // Stage settings.
  virtual float physic_speed_ratio() const = 0;
  virtual void setPhysic_speed_ratio(float s) = 0;
  virtual float physic_gravity_ratio() const = 0;
  virtual void setPhysic_gravity_ratio(float g) = 0;
  virtual void physic_gravity_update() = 0;
  virtual float scaletimescale() const = 0;
  virtual void setScaletimescale(float s) = 0;
  virtual void scaletimeupdate() = 0;
  virtual void setPhysic_transform_ratio(float t) = 0;

  // The selected object (any kind).
  virtual bool hasselection() const = 0;
  virtual std::optional<float> selection_transform_ratio() const = 0;
  virtual void selection_imgviewtransformupdate(float t) = 0;
  virtual void selection_shapetransformupdate(float t) = 0;
  virtual void selection_setLayers(uint32_t layers) = 0;
  virtual void selection_setImgsize(int size) = 0;
  virtual void selection_imgupdate() = 0;
  virtual tarvo::Value selection_object2dict() const = 0;
  virtual void objectselectionview_updateframe() = 0;
  virtual void timeline_addobjectevent(int event, const tarvo::Value& data) = 0;
  virtual std::optional<float> selection_angvel() const = 0;
  virtual void selection_updateangvel(float a) = 0;

  // The selected source.
  virtual std::optional<int> selection_sourcecollcountbeforedie() const = 0;
  virtual void selection_setSourcecollcountbeforedie(int n) = 0;
  virtual void selection_lifetimeobjectsupdate() = 0;
  virtual std::optional<float> selection_impulseratio() const = 0;
  virtual void selection_setImpulseratio(float v) = 0;
  virtual std::optional<float> selection_impulseangle() const = 0;
  virtual void selection_setImpulseangle(float a) = 0;
  virtual void selection_updateimpulse() = 0;

  // The selected LFO and switcher.
  virtual std::optional<float> selection_lfofrequency() const = 0;
  virtual void selection_setLfofrequency(float f) = 0;
  virtual std::optional<int> selection_collthreshold() const = 0;
  virtual void selection_setCollthreshold(int h) = 0;
};
