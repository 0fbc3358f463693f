// TouchObjectKinds: the placing table (shape code -> class and settings) and
// the kind-specific edits, by way of the stage's object classes.
#include "stage/TouchObjectKinds.h"

#include <cmath>

#include "stage/MObjectBasic.h"
#include "stage/MObjectBlackHole.h"
#include "stage/MObjectBumper.h"
#include "stage/MObjectCar.h"
#include "stage/MObjectCross.h"
#include "stage/MObjectFx.h"
#include "stage/MObjectLfo.h"
#include "stage/MObjectPlanet.h"
#include "stage/MObjectScale.h"
#include "stage/MObjectSource.h"
#include "stage/MObjectSwitcher.h"
#include "stage/MObjectWheel.h"
#include "stage/MStage.h"

// Maps a shape code to the factory of its class, passing the stage's size ratio along. The type
// argument reaches only balls (codes 0 to 3) and the car; the other kinds use fixed values or the
// stage's current settings. Callers must expect nullptr, which is what an unknown code gives.
TouchObjectKinds::ObjectPtr TouchObjectKinds::create(MStage& s, int type, int code, cpVect c) {
  const float r = s.physic_transform_ratio;
  switch (code) {
    case 0:
    case 1:
    case 2:
    case 3: return MObjectBasic::make(&s, code, type, c, r);
    case 20: {
      const float life = s.physic_sourcecollcountbeforedie;
      // Rounds to the nearest whole count, so 3.6 becomes 4. NaN and infinity have no meaningful
      // rounding and fall back to 4.
      const int count = std::isfinite(life) ? static_cast<int>(std::lround(life)) : 4;
      auto src = MObjectSource::make(&s, 1, s.physic_source_shape_type, c, r, count);
      // The track index is requested only once the source exists, so a failed creation does not
      // ask the stage for one.
      if (src) src->setTrackindex(s.getnewsourcetrackindex());
      return src;
    }
    case 21: return MObjectPlanet::make(&s, 21, 1, c, r);
    case 22: return MObjectBlackHole::make(&s, 22, 1, c, r);
    case 23: return MObjectBumper::make(&s, 23, 1, c, r);
    case 24: return MObjectFx::make(&s, 0, c, r, s.fxcurrenteffectindex);
    case 25: return MObjectCar::make(&s, type, c, r);
    case 26: return MObjectCross::make(&s, 26, 0, c, r);
    case 27: return MObjectWheel::make(&s, 27, 0, c, r);
    case 28: return MObjectScale::make(&s, 28, 0, c, r);
    case 29: return MObjectLfo::make(&s, 1, c, r, s.physic_lfo_type, 0);
    case 30: return MObjectSwitcher::make(&s, 1, c, r);
    default: return nullptr;  // no ball has that shape
  }
}

TouchObjectKinds::ObjectPtr TouchObjectKinds::getfxobject(MStage& s, int effectindex) {
  return s.getfxobject(effectindex);
}

// The cast doubles as the kind check: an object that is not a source gives nullopt, which stays
// distinct from every real track index.
std::optional<int> TouchObjectKinds::source_trackindex(const MObject& o) const {
  if (auto* src = dynamic_cast<const MObjectSource*>(&o)) return src->trackindex();
  return std::nullopt;
}

// Unlike the track index, this has no separate value for "not a source": such an object gives 0.
int TouchObjectKinds::source_shapetype(const MObject& o) const {
  auto* src = dynamic_cast<const MObjectSource*>(&o);
  return src ? src->sourceshapetype() : 0;
}

void TouchObjectKinds::source_setshapetype(MObject& o, int code) {
  if (auto* src = dynamic_cast<MObjectSource*>(&o)) {
    src->shapeshapetypeupdate(code);
    src->setSourceshapetype(code);
  }
}

void TouchObjectKinds::source_setcollcountbeforedie(MObject& o, int count) {
  if (auto* src = dynamic_cast<MObjectSource*>(&o)) src->setSourcecollcountbeforedie(count);
}

// Both values are set before the single updateimpulse() call, so the update runs with the new
// angle and ratio together.
void TouchObjectKinds::source_setimpulse(MObject& o, float angle, float ratio) {
  if (auto* src = dynamic_cast<MObjectSource*>(&o)) {
    src->setImpulseangle(angle);
    src->setImpulseratio(ratio);
    src->updateimpulse();
  }
}

// Null both for an object that is not an LFO and for an LFO with no linked object. The pointer
// does not own its target, so it must not outlive the object.
MObject* TouchObjectKinds::lfo_getobject(const MObject& o) const {
  auto* lfo = dynamic_cast<const MObjectLfo*>(&o);
  return lfo ? lfo->getobject().get() : nullptr;
}

// Does nothing when the object is not an LFO, like the other setters here.
void TouchObjectKinds::lfo_attach(MObject& o, const ObjectPtr& target) {
  if (auto* lfo = dynamic_cast<MObjectLfo*>(&o)) lfo->lfoattachobject(target, true);
}

void TouchObjectKinds::switcher_attach(MObject& o, const ObjectPtr& target) {
  if (auto* sw = dynamic_cast<MObjectSwitcher*>(&o)) sw->switcherattachobject(target);
}
