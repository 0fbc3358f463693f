// SessionEffect: defaults and copying.
#include "audioengine/session/SessionEffect.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"

// Sets up, copies and archives the state of one effect slot. The constructor and initWithCoder
// both start from commonInit, so a key missing from an archive leaves the default in place. Values
// read back are forced into range before they are stored, because they go on to the effects.
// commonInit leaves effectIndex_ alone, which is why the constructor sets it separately.
SessionEffect::SessionEffect(long effectIndex) {
  commonInit();
  effectIndex_ = effectIndex;
}

// Also the first step of decoding, so a change to a default here changes how archives without that
// key are read.
void SessionEffect::commonInit() {
  setIsOn(false);
  hold_ = true;
  isPRE_ = false;
  isPOST_ = true;
  isAUX_ = true;
  setIsMASTER(false);
  tag_ = 0;
  filterIndex_ = 0;
  paramX_ = 0.5f;
  paramY_ = 0.5f;
  setDryWet(1.0f);
  setIsLoading(false);
  status_ = 1;
  noSoloStatus_ = 1;
  hasHold_ = false;
  hasPulse_ = false;
  hasAnimation_ = false;
  pulsePeriod_ = 4;
  touched_ = false;
  sendMode_ = 0;
  touchMode_ = 0;
  animationType_ = 0;
}

// The target keeps its own tag, loading flag and hasHold; the rest of the stored state is
// overwritten.
void SessionEffect::copyPropertiesToSessionEffect(SessionEffect& o) const {
  o.effectIndex_ = effectIndex_;
  o.setIsOn(isOn());
  o.hold_ = hold_;
  o.isPRE_ = isPRE_;
  o.isPOST_ = isPOST_;
  o.isAUX_ = isAUX_;
  o.setIsMASTER(isMASTER());
  o.filterIndex_ = filterIndex_;
  o.paramX_ = paramX_;
  o.paramY_ = paramY_;
  o.setDryWet(dryWet());
  o.hasPulse_ = hasPulse_;
  o.pulsePeriod_ = pulsePeriod_;
  o.hasAnimation_ = hasAnimation_;
  o.animationType_ = animationType_;
  o.touched_ = touched_;
  o.sendMode_ = sendMode_;
  o.touchMode_ = touchMode_;
  o.noSoloStatus_ = noSoloStatus_;
  o.status_ = status_;
}

// isPRE, isAUX, hold and touched are not written: initWithCoder derives or resets them.
void SessionEffect::encodeWithCoder(tarvo::KeyedArchiver& c) const {
  c.encodeBool("isOn", isOn());
  c.encodeInt64("filterIndex", filterIndex_);
  c.encodeInt64("effectIndex", effectIndex_);
  c.encodeBool("isPOST", isPOST_);
  c.encodeBool("isMASTER", isMASTER());
  c.encodeFloat("paramX", paramX_);
  c.encodeFloat("paramY", paramY_);
  c.encodeFloat("dryWet", dryWet());
  c.encodeBool("hasHold", hasHold_);
  c.encodeBool("hasPulse", hasPulse_);
  c.encodeInt64("pulsePeriod", pulsePeriod_);
  c.encodeInt64("touchMode", touchMode_);
  c.encodeInt64("sendMode", sendMode_);
  c.encodeInt64("status", status_);
  c.encodeInt64("noSoloStatus", noSoloStatus_);
  c.encodeInt("MAX_ANIMATION_TYPES", 2);
  c.encodeInt("MAX_ANIMATION_PARAMS", 10);
  c.encodeBool("hasAnimation", hasAnimation_);
  c.encodeInt64("animationType", animationType_);
}

namespace {
// Effect parameters reach the effects, which reject values outside 0..1.
float unitOr(float v, float fallback) {
  // Clamps to 0..1: 1.7 gives 1 and -0.2 gives 0. NaN fails every comparison and so ends at the
  // fallback.
  return (v >= 0 && v <= 1) ? v : (v > 1 ? 1.0f : (v < 0 ? 0.0f : fallback));
}
// Accepts -2, -1, 1 and 2; another number, such as 0 or 3, becomes 1.
long validStatus(int64_t s) {
  return (s == -2 || s == -1 || s == 1 || s == 2) ? static_cast<long>(s) : 1;
}
}  // namespace

bool SessionEffect::initWithCoder(tarvo::KeyedUnarchiver& c) {
  commonInit();
  // The old key counts only when the current one is missing.
  const bool legacy = !c.containsValueForKey("filterIndex") && c.containsValueForKey("currentFX");
  int64_t type = legacy ? c.decodeInt64("currentFX", 0) : c.decodeInt64("filterIndex", 0);
  if (type < 0 || type >= kEffectTypeCount) type = kFallbackEffectType;
  filterIndex_ = static_cast<long>(type);
  // With neither key present the slot keeps the index it was constructed with.
  if (c.containsValueForKey("effectIndex"))
    effectIndex_ = static_cast<long>(c.decodeInt64("effectIndex", 0));
  else if (c.containsValueForKey("tag"))
    effectIndex_ = static_cast<long>(c.decodeInt64("tag", 0));
  setIsOn(c.containsValueForKey("isOn") ? c.decodeBool("isOn") : c.decodeBool("on"));
  hold_ = true;
  paramX_ = unitOr(c.decodeFloat("paramX", 0.5f), 0.5f);
  paramY_ = unitOr(c.decodeFloat("paramY", 0.5f), 0.5f);
  float dryWet = unitOr(c.decodeFloat("dryWet", 1.0f), 1.0f);
  // Must follow the clamping, as it replaces X and Y and halves the clamped dry/wet: 0.8 becomes
  // 0.4. An old type that was out of range has become the fallback by now and gets these settings
  // too.
  if (c.containsValueForKey("currentFX") && filterIndex_ == kFallbackEffectType) {
    paramX_ = 0.2f;
    paramY_ = 0.1f;
    dryWet *= 0.5f;
  }
  setDryWet(dryWet);
  c.decodeBool("isMASTER", true);  // read and overridden: effects always sit on their aux return
  isPOST_ = c.decodeBool("isPOST", true);
  // PRE is the opposite of the stored POST flag, so a decoded slot has exactly one of them set.
  isPRE_ = !isPOST_;
  setIsMASTER(false);
  isAUX_ = true;
  hasHold_ = true;
  hasPulse_ = c.decodeBool("hasPulse", hasPulse_);
  pulsePeriod_ = static_cast<long>(c.decodeInt64("pulsePeriod", pulsePeriod_));
  touchMode_ = c.decodeBool("touchMode", touchMode_ != 0) ? 1 : 0;
  sendMode_ = c.decodeBool("sendMode", sendMode_ != 0) ? 1 : 0;
  status_ = validStatus(c.decodeInt64("status", status_));
  noSoloStatus_ = validStatus(c.decodeInt64("noSoloStatus", noSoloStatus_));
  hasAnimation_ = c.decodeBool("hasAnimation", hasAnimation_);
  animationType_ = static_cast<long>(c.decodeInt64("animationType", animationType_));
  return true;
}
