// SessionEffect: defaults, copying and the debug print.
#include "audioengine/SessionEffect.h"

#include <cstdio>

// Keeps the settings of one effect as a set of values that can be defaulted, copied and printed.
// The constructor runs commonInit first and stores the index afterwards, because commonInit does
// not set effectIndex_. copyPropertiesToSessionEffect then carries the settings to another object,
// and print writes a part of them to standard output.
SessionEffect::SessionEffect(long effectIndex) {
  commonInit();
  effectIndex_ = effectIndex;
}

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

// Overwrites o in place. tag_, hasHold_ and the loading flag are not carried over, so o keeps its
// own values for them.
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

// The label on each line is tag_, which copyPropertiesToSessionEffect does not transfer, so a copy
// prints under its own tag.
void SessionEffect::print() const {
  const int t = static_cast<int>(tag_);
  std::printf("[SessionEffect:%d]---------------------------[SessionEffect:%d]\n", t, t);
  std::printf("[SessionEffect:%d] on=%d\n", t, isOn());
  std::printf("[SessionEffect:%d] hold=%d\n", t, hold_);
  std::printf("[SessionEffect:%d] filterIndex=%d\n", t, static_cast<int>(filterIndex_));
  std::printf("[SessionEffect:%d] paramX=%1.2f\n", t, paramX_);
  std::printf("[SessionEffect:%d] paramY=%1.2f\n", t, paramY_);
  std::printf("[SessionEffect:%d] dryWet=%1.2f\n", t, dryWet());
  std::printf("[SessionEffect:%d] isPRE=%d\n", t, isPRE_);
  std::printf("[SessionEffect:%d] isPOST=%d\n", t, isPOST_);
  std::printf("[SessionEffect:%d] isMASTER=%d\n", t, isMASTER());
  std::printf("[SessionEffect:%d] isAUX=%d\n", t, isAUX_);
}
