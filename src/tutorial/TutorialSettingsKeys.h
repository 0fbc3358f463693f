// Keys of the user defaults the tutorial and the help popup read or write.
// Every key is written here once.
#pragma once

#include "app/AppSettingsKeys.h"

namespace TutorialSettingsKeys {

// Tutorial.

// Help popup and guides.

}  // namespace TutorialSettingsKeys
