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
// The processing popup: shown with a role (integer object), hidden, moved by
// an upload's progress (float object), given a new role (integer object).
inline constexpr const char* kStagetoolsprocessingShow = "STAGETOOLSPROCESSING_SHOW";
inline constexpr const char* kStagetoolsprocessingHide = "STAGETOOLSPROCESSING_HIDE";
inline constexpr const char* kStagetoolsprocessingProgress = "STAGETOOLSPROCESSING_PROGRESS";
inline constexpr const char* kStagetoolsprocessingRoleupdate = "STAGETOOLSPROCESSING_ROLEUPDATE";
inline constexpr const char* kRoleProcessingCancel = "PROCESSING_CANCEL";
inline constexpr const char* kMbuttonTouchupProcessingCancel = "MBUTTON_TOUCHUP_PROCESSING_CANCEL";
// How the processing popup's work ended, for the export popup.
inline constexpr const char* kStagetoolsexportAacdone = "STAGETOOLSEXPORT_AACDONE";
inline constexpr const char* kStagetoolsexportResume = "STAGETOOLSEXPORT_RESUME";
inline constexpr const char* kStagetoolsexportAacdropboxdone = "STAGETOOLSEXPORT_AACDROPBOXDONE";
inline constexpr const char* kFacebookExportCancel = "FACEBOOK_EXPORT_CANCEL";
// The export popup's buttons: roles and what they post (object: the tag, the
// destination's index for the destination buttons).
inline constexpr const char* kRoleExportAudio = "EXPORT_AUDIO";
inline constexpr const char* kRoleExportClose = "EXPORT_CLOSE";
inline constexpr const char* kRoleExportPlaypause = "EXPORT_PLAYPAUSE";
inline constexpr const char* kRoleExportDestination = "EXPORT_DESTINATION";
inline constexpr const char* kRoleExportHighquality = "EXPORT_HIGHQUALITY";
inline constexpr const char* kRoleExportCompressedquality = "EXPORT_COMPRESSEDQUALITY";
inline constexpr const char* kMbuttonTouchupExportClose = "MBUTTON_TOUCHUP_EXPORT_CLOSE";
inline constexpr const char* kMbuttonTouchupExportPlaypause = "MBUTTON_TOUCHUP_EXPORT_PLAYPAUSE";
inline constexpr const char* kMbuttonTouchupExportHighquality = "MBUTTON_TOUCHUP_EXPORT_HIGHQUALITY";
inline constexpr const char* kMbuttonTouchupExportCompressedquality = "MBUTTON_TOUCHUP_EXPORT_COMPRESSEDQUALITY";
inline constexpr const char* kMbuttonTouchupExportDestination = "MBUTTON_TOUCHUP_EXPORT_DESTINATION";
inline constexpr const char* kMbuttonLongtouchupExportDestination = "MBUTTON_LONGTOUCHUP_EXPORT_DESTINATION";

// Cloud storage, sound sharing and mail.

}  // namespace ImportExportNotifications
