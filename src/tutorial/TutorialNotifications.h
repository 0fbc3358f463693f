// Names of the notifications the tutorial and the help popup post or observe.
// Every name is written here once; the tutorial names the stage tools share
// live in app/AppNotifications.h.
#pragma once

#include "app/AppNotifications.h"

namespace TutorialNotifications {

// Tutorial.
inline constexpr const char* kTutorialShow = "TUTORIAL_SHOW";
inline constexpr const char* kTutorialHide = "TUTORIAL_HIDE";
inline constexpr const char* kTutorialStepupdate = "TUTORIAL_STEPUPDATE";
inline constexpr const char* kTutorialAnim31Updatepos = "TUTORIAL_ANIM_3_1_UPDATEPOS";

// Help popup and guides.
inline constexpr const char* kRoleHelpUserguide = "HELP_USERGUIDE";
inline constexpr const char* kRoleHelpTutorial = "HELP_TUTORIAL";
inline constexpr const char* kRoleHelpClose = "HELP_CLOSE";
inline constexpr const char* kMbuttonTouchupHelpUserguide = "MBUTTON_TOUCHUP_HELP_USERGUIDE";
inline constexpr const char* kMbuttonTouchupHelpTutorial = "MBUTTON_TOUCHUP_HELP_TUTORIAL";
inline constexpr const char* kMbuttonTouchupHelpClose = "MBUTTON_TOUCHUP_HELP_CLOSE";

}  // namespace TutorialNotifications
