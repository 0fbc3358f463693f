// SessionEffectSlots: effect slots of the session manager's current Session.
#include "audioengine/session/SessionEffectSlots.h"

#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"

// Forwards effect slot calls to whichever Session the manager offers for rendering. The pointer is
// fetched anew in each call and not owned, so a method takes it once, tests it and uses that same
// copy. Two calls in a row may therefore reach different Sessions when a swap falls between them.
// Some methods also check that the slot exists before they forward; the others hand the slot
// number to the Session as it is.
Session* SessionEffectSlots::session() const {
  return manager_.currentSessionForRender();
}

// False both without a Session and for a slot the Session does not have.
bool SessionEffectSlots::hasEffectSlot(int e) const {
  Session* s = session();
  return s && s->effect(e) != nullptr;
}

// -1 stands for no effect type, as 0 is a valid one.
int64_t SessionEffectSlots::getEffectFX(int e) const {
  Session* s = session();
  return s ? s->getEffectFX(e) : -1;
}
bool SessionEffectSlots::getEffectOn(int e) const {
  Session* s = session();
  return s && s->getEffectOn(e);
}
// 0.5 is the middle of the pad and also the default of a new SessionEffect.
float SessionEffectSlots::getEffectParamX(int e) const {
  Session* s = session();
  return s ? s->getEffectParamX(e) : 0.5f;
}
float SessionEffectSlots::getEffectParamY(int e) const {
  Session* s = session();
  return s ? s->getEffectParamY(e) : 0.5f;
}
// 0 without a Session, unlike the 1.0 a new SessionEffect starts with.
float SessionEffectSlots::getEffectDryWet(int e) const {
  Session* s = session();
  return s ? s->getEffectDryWet(e) : 0.0f;
}
bool SessionEffectSlots::getEffectIsLoading(int e) const {
  Session* s = session();
  return s && s->effect(e) && s->getEffectIsLoading(e);
}
bool SessionEffectSlots::effectIsMASTER(int e) const {
  Session* s = session();
  return s && s->effectIsMASTER(e);
}
// True without a Session, the counterpart of effectIsMASTER answering false, so the two never
// claim the same routing in that case.
bool SessionEffectSlots::effectIsAUX(int e) const {
  Session* s = session();
  return !s || s->effectIsAUX(e);
}

// The filter is narrowed to int here, before the Session sees it.
void SessionEffectSlots::setEffectWithFilter(int e, int64_t filter) {
  if (Session* s = session()) s->setEffectWithFilter(e, static_cast<int>(filter));
}
void SessionEffectSlots::setEffectOn(int e, bool on) {
  if (Session* s = session()) s->setEffectOn(e, on);
}
void SessionEffectSlots::setEffectParamX(int e, float v) {
  if (Session* s = session()) s->setEffectParamX(e, v);
}
void SessionEffectSlots::setEffectParamY(int e, float v) {
  if (Session* s = session()) s->setEffectParamY(e, v);
}
void SessionEffectSlots::setEffectDryWet(int e, float v) {
  if (Session* s = session()) s->setEffectDryWet(e, v);
}
// Needs the slot as well as the Session; a missing slot makes the call do nothing.
void SessionEffectSlots::setEffectIsLoading(int e, bool loading) {
  if (Session* s = session(); s && s->effect(e)) s->setEffectIsLoading(e, loading);
}
void SessionEffectSlots::setEffectHold(int e, bool hold) {
  if (Session* s = session()) s->setEffectHold(e, hold);
}
void SessionEffectSlots::setEffectPulse(int e, bool pulse) {
  if (Session* s = session(); s && s->effect(e)) s->setEffectPulse(e, pulse);
}
void SessionEffectSlots::setEffectPulsePeriod(int e, int64_t period) {
  if (Session* s = session(); s && s->effect(e)) s->setEffectPulsePeriod(e, static_cast<long>(period));
}
void SessionEffectSlots::setEffectTouched(int e, bool touched) {
  if (Session* s = session(); s && s->effect(e)) s->setEffectTouched(e, touched);
}
void SessionEffectSlots::setEffectToPOST(int e) {
  if (Session* s = session(); s && s->effect(e)) s->setEffectToPOST(e);
}
void SessionEffectSlots::setEffectToPRE(int e) {
  if (Session* s = session(); s && s->effect(e)) s->setEffectToPRE(e);
}
void SessionEffectSlots::setEffectToMASTER(int e) {
  if (Session* s = session()) s->setEffectToMASTER(e);
}
void SessionEffectSlots::setEffectToAUX(int e) {
  if (Session* s = session()) s->setEffectToAUX(e);
}
