// Keys of the user defaults the import and export code reads or writes. Every
// key is written here once; the services' keys live in app/AppSettingsKeys.h.
#pragma once

#include "app/AppSettingsKeys.h"

namespace ImportExportSettingsKeys {

// User-kit import.

// Kit sources.

// Recording and export.
// The export popup's page: YES audio, NO video (it always opens on the audio page).
inline constexpr const char* kExportShowAudio = "exportshowaudio";

// Cloud storage, sound sharing and mail.
// The services' base addresses (https; http only to the loopback address).
inline constexpr const char* kCloudStorageApiBase = "cloudstorageapibase";
inline constexpr const char* kCloudStorageContentBase = "cloudstoragecontentbase";
inline constexpr const char* kCloudStorageWebBase = "cloudstoragewebbase";
inline constexpr const char* kSoundSharingApiBase = "soundsharingapibase";
inline constexpr const char* kSoundSharingWebBase = "soundsharingwebbase";
// The product's web address, linked from exported mail.
inline constexpr const char* kProductWebAddress = "productwebaddress";

}  // namespace ImportExportSettingsKeys
