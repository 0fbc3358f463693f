// TouchObjectKinds: placing (shape code -> class, with the type the kind's
// definition gives it) and the kind-specific edits, by way of the stage's
// object classes.
#include "stage/touch/TouchObjectKinds.h"

#include <cmath>

#include "stage/objects/MObjectBasic.h"
#include "stage/objects/MObjectBlackHole.h"
#include "stage/objects/MObjectBumper.h"
#include "stage/objects/MObjectCar.h"
#include "stage/objects/MObjectCross.h"
#include "stage/objects/MObjectFx.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectPlanet.h"
#include "stage/objects/MObjectScale.h"
#include "stage/objects/MObjectSource.h"
#include "stage/objects/MObjectSwitcher.h"
#include "stage/objects/MObjectWheel.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/world/MStage.h"

// The kind table decides twice: find turns the shape code into a kind, and placedtype turns the
// requested type into the one the object gets, so the makes below take t and not type. The result
// is null for a code without a kind and for a line, so callers check it before use.
TouchObjectKinds::ObjectPtr TouchObjectKinds::create(MStage& s, int type, int code, cpVect c) {
  const ObjectKindTable::Definition* kind = ObjectKindTable::find(code);
  if (!kind) return nullptr;  // no ball has that shape
  const float r = s.physic_transform_ratio;
  const int t = ObjectKindTable::placedtype(kind->kind, type);
  switch (kind->kind) {
    // The four basic kinds share one class, and the code passed on tells them apart.
    case ObjectKind::Circle:
    case ObjectKind::Square:
    case ObjectKind::Triangle:
    case ObjectKind::Rectangle: return MObjectBasic::make(&s, code, t, c, r);
    case ObjectKind::Source: {
      const float life = s.physic_sourcecollcountbeforedie;
      // lround has no defined result for NaN or infinity, so a life that is not finite becomes 4.
      // Finite values round to the nearest whole number, halves away from zero: 2.5 gives 3.
      const int count = std::isfinite(life) ? static_cast<int>(std::lround(life)) : 4;
      auto src = MObjectSource::make(&s, t, s.physic_source_shape_type, c, r, count);
      // The track index is asked for only once the source exists, so a failed make does not ask
      // for one.
      if (src) src->setTrackindex(s.getnewsourcetrackindex());
      return src;
    }
    case ObjectKind::Planet: return MObjectPlanet::make(&s, code, t, c, r);
    case ObjectKind::BlackHole: return MObjectBlackHole::make(&s, code, t, c, r);
    case ObjectKind::Bumper: return MObjectBumper::make(&s, code, t, c, r);
    case ObjectKind::FxPad: return MObjectFx::make(&s, t, c, r, s.fxcurrenteffectindex);
    case ObjectKind::Car: return MObjectCar::make(&s, t, c, r);
    case ObjectKind::Cross: return MObjectCross::make(&s, code, t, c, r);
    case ObjectKind::Wheel: return MObjectWheel::make(&s, code, t, c, r);
    case ObjectKind::Scale: return MObjectScale::make(&s, code, t, c, r);
    case ObjectKind::Lfo: return MObjectLfo::make(&s, t, c, r, s.physic_lfo_type, 0);
    case ObjectKind::Switcher: return MObjectSwitcher::make(&s, t, c, r);
    // Leaves the switch for the null return below. With no default label, a compiler can warn when
    // a new kind has no case here.
    case ObjectKind::Line: break;  // lines are drawn, not placed
  }
  return nullptr;
}

TouchObjectKinds::ObjectPtr TouchObjectKinds::getfxobject(MStage& s, int effectindex) {
  return s.getfxobject(effectindex);
}

// An empty optional means the object is no source, which keeps that apart from a source on track
// 0.
std::optional<int> TouchObjectKinds::source_trackindex(const MObject& o) const {
  if (auto* src = dynamic_cast<const MObjectSource*>(&o)) return src->trackindex();
  return std::nullopt;
}

// Returns 0 for an object that is no source, so a caller for whom that matters checks the kind
// first.
int TouchObjectKinds::source_shapetype(const MObject& o) const {
  auto* src = dynamic_cast<const MObjectSource*>(&o);
  return src ? src->sourceshapetype() : 0;
}

void TouchObjectKinds::source_setshapetype(MObject& o, int code) {
  if (auto* src = dynamic_cast<MObjectSource*>(&o)) {
    // The update gets the new code as its argument and runs before setSourceshapetype is called.
    src->shapeshapetypeupdate(code);
    src->setSourceshapetype(code);
  }
}

void TouchObjectKinds::source_setcollcountbeforedie(MObject& o, int count) {
  if (auto* src = dynamic_cast<MObjectSource*>(&o)) src->setSourcecollcountbeforedie(count);
}

// Angle and ratio are both set before the single updateimpulse call, so it never runs with one new
// and one old value.
void TouchObjectKinds::source_setimpulse(MObject& o, float angle, float ratio) {
  if (auto* src = dynamic_cast<MObjectSource*>(&o)) {
    src->setImpulseangle(angle);
    src->setImpulseratio(ratio);
    src->updateimpulse();
  }
}

// Null means either that the object is no LFO or that the LFO has no target. The raw pointer owns
// nothing, so it must not be kept beyond the target's life.
MObject* TouchObjectKinds::lfo_getobject(const MObject& o) const {
  auto* lfo = dynamic_cast<const MObjectLfo*>(&o);
  return lfo ? lfo->getobject().get() : nullptr;
}

void TouchObjectKinds::lfo_attach(MObject& o, const ObjectPtr& target) {
  if (auto* lfo = dynamic_cast<MObjectLfo*>(&o)) lfo->lfoattachobject(target, true);
}

void TouchObjectKinds::switcher_attach(MObject& o, const ObjectPtr& target) {
  if (auto* sw = dynamic_cast<MObjectSwitcher*>(&o)) sw->switcherattachobject(target);
}
