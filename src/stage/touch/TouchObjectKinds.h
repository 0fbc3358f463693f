// TouchObjectKinds: what the touch gestures need of the object kinds beyond
// the object base: creating the object of a shape code (the placing tool), the
// source's track, ball shape, life count and release impulse, the LFO and
// switcher links, the effect pad of an effect slot. This class does it with
// the stage's object classes; tests replace it (MTouches::setObjectKinds)
// with stand-ins. Calls naming an object of another kind do nothing.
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
  // down), with the stage's size ratio and the stage's settings for its kind
  // (a source gets the next free track); nullptr when that code has no object
  // (codes 4..19, 10 included, and codes outside 0..30). Not yet added to the
  // stage.
  virtual ObjectPtr create(MStage& stage, int type, int shapecode, cpVect center);

  // The stage's effect pad of an effect slot, if any.
  virtual ObjectPtr getfxobject(MStage& stage, int effectindex);

  // Sources (shape code 20).
  virtual std::optional<int> source_trackindex(const MObject& source) const;
  virtual int source_shapetype(const MObject& source) const;
  // The source's ball shape and picture change.
  virtual void source_setshapetype(MObject& source, int code);
  virtual void source_setcollcountbeforedie(MObject& source, int count);
  virtual void source_setimpulse(MObject& source, float angle, float ratio);

  // LFO (29) and switcher (30) links.
  virtual MObject* lfo_getobject(const MObject& lfo) const;
  virtual void lfo_attach(MObject& lfo, const ObjectPtr& target);
  virtual void switcher_attach(MObject& switcher, const ObjectPtr& target);
};
