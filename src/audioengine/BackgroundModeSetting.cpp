// Background setting: see BackgroundModeSetting.h.
#include "audioengine/BackgroundModeSetting.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace {
// Keeps one on/off preference in the user defaults. Both setters go through store, which writes
// the value before it posts, so an observer reading the setting back gets the new one.
void store(bool on) {
  tarvo::UserDefaults::standard().setBool("backgroundmode", on);
  tarvo::UserDefaults::standard().synchronize();
  tarvo::NotificationCenter::defaultCenter().post("UPDATE_AUDIOBACKGROUND");
}
}  // namespace

void BackgroundModeSetting::setAudioBackgroundOn() {
  store(true);
}
void BackgroundModeSetting::setAudioBackgroundOff() {
  store(false);
}
bool BackgroundModeSetting::getAudioBackgroundOn() {
  // Reads as off until a setter has stored a value.
  return tarvo::UserDefaults::standard().boolForKey("backgroundmode", false);
}
