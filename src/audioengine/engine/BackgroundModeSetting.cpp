// Background setting: see BackgroundModeSetting.h.
#include "audioengine/engine/BackgroundModeSetting.h"

#include "audioengine/EngineNotifications.h"
#include "audioengine/EngineSettingsKeys.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"

namespace {
// Keeps the background flag in the user defaults. Both setters go through store, which writes and
// synchronizes before it posts, so an observer reading the flag on the notification finds the new
// value.
void store(bool on) {
  tarvo::UserDefaults::standard().setBool(EngineSettingsKeys::kBackgroundMode, on);
  tarvo::UserDefaults::standard().synchronize();
  // Posted even when the flag did not change, since the old value is not compared.
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateAudioBackground);
}
}  // namespace

void BackgroundModeSetting::setAudioBackgroundOn() {
  store(true);
}
void BackgroundModeSetting::setAudioBackgroundOff() {
  store(false);
}
bool BackgroundModeSetting::getAudioBackgroundOn() {
  return tarvo::UserDefaults::standard().boolForKey(EngineSettingsKeys::kBackgroundMode, false);
}
