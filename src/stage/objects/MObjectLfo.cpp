// MObjectLfo: the three waves, the thirteen targets and the attachment.
//
// Waves (v = curvevalue, inc = computelfofrequency()):
//   ramp   - v moves by inc in `direction`, turning once it has passed lfomin or
//            lfomax and bouncing at 0 and 1;
//   sine   - v = (sin(phase) + 1) / 2, the phase advancing by inc x pi (always
//            the full 0..1);
//   square - an internal ramp between lfomin and lfomax; v is lfomax while it
//            rises and lfomin while it falls.
#include "stage/objects/MObjectLfo.h"

#include <algorithm>
#include <cmath>

#include "audioengine/effects/EffectController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectFx.h"
#include "stage/objects/MObjectSource.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/world/MStage.h"

namespace {

constexpr float kPi = static_cast<float>(M_PI);
const std::array<float, 4> kLinkColor = {219 / 255.0f, 202 / 255.0f, 181 / 255.0f, 0.4f};
const std::array<float, 4> kLinkWhite = {1, 1, 1, 1};

void post(const std::string& name, tarvo::Value object = {}) {
  tarvo::NotificationCenter::defaultCenter().post(name, std::move(object));
}

// Hands out a counted reference when a shared_ptr owns the object, otherwise an unowned pointer;
// null gives an empty value.
tarvo::Value objectValue(MObject* o) {
  if (!o) return {};
  if (auto p = o->weak_from_this().lock()) return tarvo::Value(tarvo::Value::ObjectRef(p));
  return tarvo::Value::unowned(o);
}

// std::clamp lets NaN through, so non-finite input is replaced by `def` before any clamping.
float clamp01(float v, float def) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : def; }

bool spins(const MObject& o) {
  return ObjectKindTable::of(o.kind()).spins;
}
// Null for a missing object as well as for another kind, so callers need to test only the result.
MObjectSource* source(MObject* o) {
  return o && o->kind() == ObjectKind::Source ? dynamic_cast<MObjectSource*>(o) : nullptr;
}
MObjectFx* fxpad(MObject* o) {
  return o && o->kind() == ObjectKind::FxPad ? dynamic_cast<MObjectFx*>(o) : nullptr;
}

float sessionDryWet(int slot) {
  auto session = SessionManager::instance().currentSession();
  return session ? session->getEffectDryWet(slot) : 0.0f;
}

}  // namespace

std::shared_ptr<MObjectLfo> MObjectLfo::make(MStage* stage, int type, cpVect center, float /*ratio*/, int lfotype,
                                             int lfoparam) {
  if (!stage || !std::isfinite(center.x) || !std::isfinite(center.y)) return nullptr;
  auto o = std::make_shared<MObjectLfo>(stage, type == 1 ? 1 : 0, lfotype);
  o->build(center, lfoparam);
  return o;
}

MObjectLfo::MObjectLfo(MStage* stage, int type, int wave)
    : MObject(stage, type, ObjectKind::Lfo), lfotype(wave) {}

MObjectLfo::~MObjectLfo() {
  // The observer's lambda holds `this`, so it is released before the rest of the teardown.
  detachObserver_.reset();
  if (putsback_ && MStage::shell().currentpage() == 1) resetparaminitvalue();
}

void MObjectLfo::build(cpVect center, int param) {
  // Nothing has been taken over yet, so there is no value to give back. With no object attached,
  // an object setting starts from the fallback in `paraminitvalue`.
  updatelfoparam(param, false);
  transform_ratio = kRatio;
  hasimgview = true;
  imgcenter = center;
  imgscale = kRatio;
  imgupdate();
  body = getbody(type, shape_type);
  cpBodySetPosition(body, cpv(center.x, MStage::kWorldHeight - center.y));
  cpSpaceAddBody(stage_->space(), body);
  shape = getshape(shape_type);
  cpShapeSetFriction(shape, 0);
  cpSpaceAddShape(stage_->space(), shape);
  stage_->physic_reindexstatic();
  updaterender();
  direction = 1;
  lfofrequency = 0.8f;
  detachObserver_ = tarvo::NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kLfoDetachObject, [this](const tarvo::Notification& n) { lfodetachobject(n); });
}

// ---------------------------------------------------------------------------
// The wave

float MObjectLfo::computelfofrequency() const {
  const float f = clamp01(lfofrequency, 0.8f);
  // Frequency 1 gives n = 5 and an increment of 0.05, 0.8 gives n = 64 and about 0.0039, and 0
  // gives n = 300. The clamp keeps n at 5 or more, so the division below never meets zero.
  const long n = std::lround((1.0f - f) * 295.0f + 5.0f);
  return 0.25f / static_cast<float>(n);
}

// Run at the start of each step because the fields are public and may have been changed since the
// last one.
void MObjectLfo::sanitize() {
  lfomin = clamp01(lfomin, 0);
  lfomax = clamp01(lfomax, 1);
  // Only the sign counts: 0 and NaN both become 1, so the wave cannot stall.
  direction = direction < 0 ? -1.0f : 1.0f;
  if (!std::isfinite(curvevalue)) curvevalue = 0;
  curvevalue = std::clamp(curvevalue, 0.0f, 1.0f);
  if (!std::isfinite(squareparam)) squareparam = lfomin;
  if (!std::isfinite(sineparam)) sineparam = 0;
}

void MObjectLfo::step() {
  sanitize();
  const float inc = computelfofrequency();
  switch (lfotype) {
    case kRamp:
      // The limits are tested before the move, so the value can pass one by up to a step: with
      // lfomax 0.5 and an increment of 0.05, 0.48 goes to 0.53 and then back to 0.48.
      if (curvevalue < lfomin)
        direction = 1;
      else if (curvevalue > lfomax)
        direction = -1;
      curvevalue += inc * direction;
      // With lfomax at 1 the test above never fires, since the value is held at 1; the turn
      // happens here instead. The same goes for 0 at the other end.
      if (curvevalue >= 1) {
        curvevalue = 1;
        direction = -1;
      } else if (curvevalue <= 0) {
        curvevalue = 0;
        direction = 1;
      }
      break;
    case kSine:
      // The value is taken before the phase advances, so a phase of 0 starts the wave at 0.5.
      curvevalue = (std::sin(sineparam) + 1) * 0.5f;
      sineparam += inc * kPi;
      // One subtraction is enough for a phase within one turn, as a step adds at most 0.05 pi. A
      // full cycle takes 2 / inc steps, 40 at the highest frequency.
      if (sineparam > 2 * kPi) sineparam -= 2 * kPi;
      break;
    case kSquare:
      squareparam += inc * direction;
      // Reaching the top starts the falling half, so the output drops to lfomin at once; the
      // bottom does the reverse.
      if (squareparam >= lfomax) {
        squareparam = lfomax;
        direction = -1;
        curvevalue = lfomin;
      } else if (squareparam <= lfomin) {
        squareparam = lfomin;
        direction = 1;
        curvevalue = lfomax;
      } else {
        curvevalue = direction > 0 ? lfomax : lfomin;
      }
      break;
    default:
      break;
  }
  // Writes after every step, even for an unknown wave, which leaves `curvevalue` as it was.
  writeparam();
  if (object_) updatelayer();
  // A square wave reports its hidden ramp, because `curvevalue` only jumps between two levels and
  // would not show the progress.
  if (stage_->getselectionobject().get() == this)
    post(StageNotifications::kStagetoolsLfoUpdatevalue,
         tarvo::Value(lfotype == kSquare ? squareparam : curvevalue));
}

// ---------------------------------------------------------------------------
// The targets

void MObjectLfo::writeparam() {
  // The curve's 0..1 mapped onto the parameter's own range.
  const float v = curvevalue;
  float value = v;
  // Examples of the mapping: size runs from 1.5 to 10, and speed from 0.01 to 1, so the wave never
  // brings the stage to a standstill. Parameters without a case already use 0..1.
  switch (lfoparam) {
    case kSpeed: value = 0.99f * v + 0.01f; break;
    case kGravity: value = 2 * v; break;
    case kSize: value = 8.5f * v + 1.5f; break;
    // 0 and 2 pi are the same direction, so a full-range square wave would not change the angle at
    // all; halved, it flips between 0 and pi.
    case kImpulseAngle: value = 2 * kPi * v * (lfotype == kSquare ? 0.5f : 1.0f); break;
    case kSpin: value = 7.5f * kPi * v; break;
    case kMute: value = v < 0.5f ? 0 : 1; break;
    default: break;
  }
  setparam(value, true);
}

// Writes a value in the parameter's own range; with notify, the panels hear of it.
void MObjectLfo::setparam(float v, bool notify) {
  // The stage-wide targets come first and return, because they work without an attached object;
  // everything after the switch needs one.
  switch (lfoparam) {
    case kSpeed:
      stage_->physic_speed_ratio = v;
      if (notify) post(StageNotifications::kSettingsLfoupdate);
      return;
    case kGravity:
      stage_->physic_gravity_ratio = v;
      stage_->physic_gravity_update();
      if (notify) post(StageNotifications::kSettingsLfoupdate);
      return;
    case kTempo:
      Sequencer::instance().setBpmUnitVal(v);
      if (notify) post(StageNotifications::kSettingsLfoupdate);
      return;
    default:
      break;
  }
  MObject* o = object_.get();
  if (!o) return;
  switch (lfoparam) {
    case kSize:
      // A start value can be 0, since `paraminitvalue` gives that for size when nothing is
      // attached; it must not collapse the object.
      if (v <= 0) break;
      o->imgviewtransformupdate(v);
      o->shapetransformupdate(v);
      o->imgupdate();
      if (notify) post(StageNotifications::kStagetoolsBasicshapeUpdate, objectValue(o));
      break;
    case kVolume: o->volume = v; break;
    case kPitch: o->pitch = v; break;
    case kLength: o->length = v; break;
    case kPan: o->pan = v; break;
    case kImpulseRatio:
    case kImpulseAngle:
      if (MObjectSource* src = source(o)) {
        if (lfoparam == kImpulseRatio)
          src->setImpulseratio(v);
        else
          src->setImpulseangle(v);
        src->updateimpulse();
        if (notify) post(StageNotifications::kStagetoolsShaperepeateradvancedUpdate, objectValue(o));
      }
      break;
    case kSpin:
      // Through updateangvel, so that the body itself turns (or stops) too.
      if (!spins(*o)) break;
      o->updateangvel(v);
      if (notify) post(StageNotifications::kStagetoolsBasicshapeUpdate, objectValue(o));
      break;
    case kMute: {
      // 0 means muted. The exact comparison works because `writeparam` and `paraminitvalue`
      // produce exactly 0 or 1 for this parameter.
      const bool mute = v == 0;
      // The LFO writes on every step, so the mixer is updated only when the state really flips.
      if (o->muted != mute) {
        o->muted = mute;
        stage_->mixermuteupdatobjects();
      }
      break;
    }
    case kDryWet:
      if (MObjectFx* pad = fxpad(o)) {
        EffectController::instance().setEffectDryWet(pad->effectindex(), v);
        if (notify) post(StageNotifications::kFxLfoupdate, objectValue(o));
      }
      break;
    default:
      break;
  }
}

// Reads each target in the units `setparam` writes, so a value taken here can be put back
// unchanged, without the mapping in `writeparam`.
float MObjectLfo::paraminitvalue(int param) const {
  MObject* o = object_.get();
  switch (param) {
    case kSpeed: return stage_->physic_speed_ratio;
    case kGravity: return stage_->physic_gravity_ratio;
    case kTempo: return Sequencer::instance().getBpmUnitVal();
    case kSize: return o ? o->transform_ratio : 0;
    case kVolume: return o ? o->volume : 0;
    case kPitch: return o ? o->pitch : 0;
    case kLength: return o ? o->length : 0;
    case kPan: return o ? o->pan : 0;
    case kImpulseRatio: return source(o) ? source(o)->impulseratio() : 0;
    case kImpulseAngle: return source(o) ? source(o)->impulseangle() : 0;
    case kSpin: return o && spins(*o) ? float(o->angvel) : 0;
    // Inverted like the write: 0 for a muted object, 1 for a sounding one or for none.
    case kMute: return o && o->muted ? 0 : 1;
    case kDryWet: {
      const MObjectFx* pad = fxpad(o);
      return sessionDryWet(pad ? pad->effectindex() : 0);
    }
    default: return 0;
  }
}

void MObjectLfo::updatelfoparam(int param, bool reset) {
  // Must run before `lfoparam` changes: `setparam` picks its target from it, so the old speed, for
  // instance, would otherwise be written into the new parameter.
  if (reset) resetparaminitvalue();
  lfoparam = param;
  currentparaminitvalue = paraminitvalue(param);
}

void MObjectLfo::resetparaminitvalue() {
  const float v = currentparaminitvalue;
  // Written without notifying the panels. A non-finite start value is dropped and the target keeps
  // what it has.
  if (std::isfinite(v)) setparam(v, false);
}

void MObjectLfo::setparaminitvalue(float v) {
  if (!std::isfinite(v)) return;
  // The range depends on the present parameter, so `lfoparam` has to be set before this is called.
  // A stored gravity of 3, for example, becomes 2.
  switch (lfoparam) {
    case kSpeed: v = std::clamp(v, 0.01f, 1.0f); break;   // 0.99 v + 0.01
    case kGravity: v = std::clamp(v, 0.0f, 2.0f); break;  // 2 v
    case kTempo: v = std::clamp(v, 0.0f, 1.0f); break;
    default: break;
  }
  currentparaminitvalue = v;
}

void MObjectLfo::updatelfotype(int wave) {
  // Carries the position across the change: `squareparam` holds the square wave's real progress,
  // so a following ramp goes on from there and not from lfomin or lfomax. Leaving a ramp hands its
  // value over the other way.
  if (lfotype != kRamp)
    curvevalue = squareparam;
  else
    squareparam = curvevalue;
  lfotype = wave;
  imgname = wave == kRamp ? "lfo_saw" : "lfo_square";
  // Makes the next `imgupdate` rebuild the name with skin prefix and size; it would otherwise
  // return early at an unchanged size.
  imgsize = 0;
}

// ---------------------------------------------------------------------------
// Attachment

void MObjectLfo::lfoattachobject(const std::shared_ptr<MObject>& o, bool doupdate) {
  if (!o || o.get() == this || o->kind() == ObjectKind::Line || o->kind() == ObjectKind::Lfo) return;
  // Has to happen while `object_` is still the old one, or the old object's value would be written
  // into the new object.
  resetparaminitvalue();
  if (object_) dropobject();
  object_ = o;
  attachedobjectID = o->ID;
  // Needs `object_` in place, since the start value is read from it. No reset is asked for, as the
  // old target was restored above.
  if (doupdate) updatelfoparam(kSize, false);
  setlinkcolors();
  updatelayer();
  post(StageNotifications::kStagetoolsBasicshapeUpdate, objectValue(this));
}

// Does not restore the target; both callers run `resetparaminitvalue` first, while the object can
// still be reached.
void MObjectLfo::dropobject() {
  object_.reset();
  link_.hide();
  attachedobjectID = -1;
}

void MObjectLfo::lfodetachobject(const tarvo::Notification& n) {
  if (!object_) return;
  auto leaving = n.object.asObjectOf<MObject>();
  // Another stage's object of the same ID is another object.
  if (!leaving || leaving->stage() != stage_ || leaving->ID != object_->ID) return;
  resetparaminitvalue();
  dropobject();
  // Speed needs no attached object, so the LFO keeps a working target after letting go. The
  // present speed becomes the new start value.
  updatelfoparam(kSpeed, false);
  post(StageNotifications::kStagetoolsBasicshapeUpdate, objectValue(this));
}

void MObjectLfo::relinkattachedobject() {
  if (attachedobjectID < 0) return;
  auto o = stage_->getobjectwithID(attachedobjectID);
  if (!o || o.get() == this || o->kind() == ObjectKind::Line || o->kind() == ObjectKind::Lfo) {
    // Forgets an ID that leads to no usable object, so later calls return at once.
    attachedobjectID = -1;
    return;
  }
  lfoattachobject(o, false);
}

// ---------------------------------------------------------------------------
// Drawing

void MObjectLfo::setlinkcolors() {
  if (!object_) return;
  if (stage_->currentskin == 1)
    link_.show(kLinkWhite, 1.0f);
  else
    link_.show(kLinkColor, 0.5f);
}

void MObjectLfo::updatelayer() {
  if (object_) link_.update(*stage_, body, object_->body);
}

void MObjectLfo::imgupdate() {
  const int size = getimgsize();
  if (size == imgsize) return;
  imgsize = size;
  const char* wave = lfotype == kRamp ? "lfo_saw" : lfotype == kSine ? "lfo_sin" : "lfo_square";
  imgname = MStage::shell().getskinprefix(stage_->currentskin) + wave + "_" + std::to_string(size);
}

void MObjectLfo::skinupdate() {
  MObject::skinupdate();
  // The link's colour and its second `show` argument depend on the skin; without an object this
  // does nothing.
  setlinkcolors();
}

tarvo::Value MObjectLfo::object2dict() const {
  tarvo::Value d = MObject::object2dict();
  d.set(ObjectKindTable::LfoKeys::lfotype.name, lfotype);
  d.set(ObjectKindTable::LfoKeys::lfoparam.name, lfoparam);
  d.set(ObjectKindTable::LfoKeys::lfofrequency.name, lfofrequency);
  d.set(ObjectKindTable::LfoKeys::lfomin.name, lfomin);
  d.set(ObjectKindTable::LfoKeys::lfomax.name, lfomax);
  d.set(ObjectKindTable::LfoKeys::currentparaminitvalue.name, currentparaminitvalue);
  // Saved as a whole number without loss, since each step leaves it at -1 or 1.
  d.set(ObjectKindTable::LfoKeys::direction.name, static_cast<int>(direction));
  d.set(ObjectKindTable::LfoKeys::curvevalue.name, curvevalue);
  d.set(ObjectKindTable::LfoKeys::squareparam.name, squareparam);
  d.set(ObjectKindTable::LfoKeys::sineparam.name, sineparam);
  // Taken from the live object and left out when there is none.
  if (object_) d.set(ObjectKindTable::LfoKeys::attachedobjectID.name, object_->ID);
  return d;
}
