// Keys of the user defaults the import and export code reads or writes. Every
// key is written here once; the services' keys live in app/AppSettingsKeys.h.
#pragma once

#include "app/AppSettingsKeys.h"

namespace ImportExportSettingsKeys {

// User-kit import.

// Kit sources.

// Recording and export.

// Cloud storage, sound sharing and mail.

}  // namespace ImportExportSettingsKeys
