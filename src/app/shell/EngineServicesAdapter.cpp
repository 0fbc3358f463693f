// Forwards to BackgroundModeSetting, Sequencer, SessionManager and EffectController.
#include "app/shell/EngineServicesAdapter.h"

#include "audioengine/effects/EffectController.h"
#include "audioengine/engine/BackgroundModeSetting.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"

bool EngineServicesAdapter::getAudioBackgroundOn() const {
  return BackgroundModeSetting::getAudioBackgroundOn();
}
void EngineServicesAdapter::setAudioBackgroundOn() {
  BackgroundModeSetting::setAudioBackgroundOn();
}
void EngineServicesAdapter::setAudioBackgroundOff() {
  BackgroundModeSetting::setAudioBackgroundOff();
}
float EngineServicesAdapter::bpm() const {
  return Sequencer::instance().bpm();
}
float EngineServicesAdapter::getBpmUnitVal() const {
  return Sequencer::instance().getBpmUnitVal();
}
// The value is passed on as given; no range is applied here.
void EngineServicesAdapter::setBpmUnitVal(float v) {
  Sequencer::instance().setBpmUnitVal(v);
}

// Reads from the current session and answers 0 when there is none, so a caller cannot tell that
// case from a fully dry effect.
float EngineServicesAdapter::getEffectDryWet(int slot) const {
  auto session = SessionManager::instance().currentSession();
  return session ? session->getEffectDryWet(slot) : 0;
}

// Writes go through EffectController, whereas reads come from the session. Slots other than 0 and
// 1 are ignored without a log line.
void EngineServicesAdapter::setEffectDryWet(int slot, float v) {
  if (slot < 0 || slot > 1) return;
  EffectController::instance().setEffectDryWet(slot, v);
}
