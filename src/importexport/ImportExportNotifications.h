// Names of the notifications the user-kit import, the kit sources, recording
// and export, and the cloud and sharing services post or observe. Every name
// is written here once; the import popup's names the kits popup shares live in
// app/AppNotifications.h.
#pragma once

#include "app/AppNotifications.h"

namespace ImportExportNotifications {

// User-kit import.

// Kit sources: microphone, media library, clipboard, trim editor.

// Recording and export.
// The recordings library was listed again (the name is spelled so).
inline constexpr const char* kUdpateRecordingRefs = "UDPATE_RECORDING_REFS";

// Cloud storage, sound sharing and mail.

}  // namespace ImportExportNotifications
