// Names of the notifications the tutorial and the help popup post or observe.
// Every name is written here once; the tutorial names the stage tools share
// live in app/AppNotifications.h.
#pragma once

#include "app/AppNotifications.h"

namespace TutorialNotifications {

// Tutorial.

// Help popup and guides.

}  // namespace TutorialNotifications
