// The "backgroundmode" user default: whether the engine keeps playing while
// the app is in the background. Absent means off. Changing it synchronizes the
// defaults and posts "UPDATE_AUDIOBACKGROUND".
#pragma once

class BackgroundModeSetting {
 public:
  static void setAudioBackgroundOn();
  static void setAudioBackgroundOff();
  static bool getAudioBackgroundOn();
};
