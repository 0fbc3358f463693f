// TouchObjectKinds: what the touch gestures need of the object kinds beyond
// the object base: creating an object of a shape code, the source's track,
// ball shape, life count and release impulse, the LFO and switcher links, the
// effect pad of an effect slot. The default creates balls (codes 0..3) and
// nothing else, and knows no kind-specific state; the object kinds install a
// fuller one with MTouches::setObjectKinds().
#pragma once

#include <chipmunk/chipmunk.h>

#include <memory>
#include <optional>

class MObject;
class MStage;

class TouchObjectKinds {
 public:
  using ObjectPtr = std::shared_ptr<MObject>;
  virtual ~TouchObjectKinds() = default;

  // A new object of the shape code at a world point (view coordinates, y
  // down), with the stage's size ratio; nullptr when that kind cannot be made.
  // Not yet added to the stage.
  virtual ObjectPtr create(MStage& stage, int type, int shapecode, cpVect center);

  // The stage's effect pad of an effect slot, if any.
  virtual ObjectPtr getfxobject(MStage& /*stage*/, int /*effectindex*/) { return nullptr; }

  // Sources (shape code 20).
  virtual std::optional<int> source_trackindex(const MObject& /*source*/) const { return std::nullopt; }
  virtual int source_shapetype(const MObject& /*source*/) const { return 0; }
  virtual void source_setshapetype(MObject& /*source*/, int /*code*/) {}
  virtual void source_setcollcountbeforedie(MObject& /*source*/, int /*count*/) {}
  virtual void source_setimpulse(MObject& /*source*/, float /*angle*/, float /*ratio*/) {}

  // LFO (29) and switcher (30) links.
  virtual MObject* lfo_getobject(const MObject& /*lfo*/) const { return nullptr; }
  virtual void lfo_attach(MObject& /*lfo*/, const ObjectPtr& /*target*/) {}
  virtual void switcher_attach(MObject& /*switcher*/, const ObjectPtr& /*target*/) {}
};
