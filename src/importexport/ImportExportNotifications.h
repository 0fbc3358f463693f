// Names of the notifications the user-kit import, the kit sources, recording
// and export, and the cloud and sharing services post or observe. Every name
// is written here once; the import popup's names the kits popup shares live in
// app/AppNotifications.h.
#pragma once

#include "app/AppNotifications.h"

namespace ImportExportNotifications {

// User-kit import.

// Kit sources: microphone, media library, clipboard, trim editor.
inline constexpr const char* kPopupImportmicDisplay = "POPUP_IMPORTMIC_DISPLAY";  // track number, nil closes
inline constexpr const char* kPopupImportmicProcess = "POPUP_IMPORTMIC_PROCESS";  // track number
inline constexpr const char* kPopupImportIpodError = "POPUP_IMPORT_IPOD_ERROR";   // error code number
inline constexpr const char* kPopupImportAudiopasteSucceed = "POPUP_IMPORT_AUDIOPASTE_SUCCEED";
inline constexpr const char* kPopupImportaudiopasteShowtool = "POPUP_IMPORTAUDIOPASTE_SHOWTOOL";
inline constexpr const char* kMenuImportShow = "MENU_IMPORT_SHOW";
inline constexpr const char* kPopupImporttrimDisplay = "POPUP_IMPORTTRIM_DISPLAY";  // track number, nil closes
inline constexpr const char* kPopupImporttrimProcess = "POPUP_IMPORTTRIM_PROCESS";  // {trackindex, starttime, endtime}
inline constexpr const char* kPopupImporttrimWaveformProgress = "POPUP_IMPORTTRIM_WAVEFORM_PROGRESS";
inline constexpr const char* kPopupImporttrimWaveformUpdate = "POPUP_IMPORTTRIM_WAVEFORM_UPDATE";
inline constexpr const char* kPopupImporttrimWaveformDisplay = "POPUP_IMPORTTRIM_WAVEFORM_DISPLAY";
inline constexpr const char* kPopupImporttrimWaveformError = "POPUP_IMPORTTRIM_WAVEFORM_ERROR";
inline constexpr const char* kPopupImporttrimWaveformReleaseifneeded = "POPUP_IMPORTTRIM_WAVEFORM_RELEASEIFNEEDED";

// Recording and export.

// Cloud storage, sound sharing and mail.

}  // namespace ImportExportNotifications
