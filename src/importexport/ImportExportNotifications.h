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
// Buttons of the microphone popup, the trim editor, the paste dialog and the picker.
inline constexpr const char* kRoleImportmicrophonePlay = "IMPORTMICROPHONE_PLAY";
inline constexpr const char* kRoleImportmicrophoneRec = "IMPORTMICROPHONE_REC";
inline constexpr const char* kRoleImportmicrophoneCancel = "IMPORTMICROPHONE_CANCEL";
inline constexpr const char* kRoleImportmicrophoneSave = "IMPORTMICROPHONE_SAVE";
inline constexpr const char* kMbuttonTouchupImportmicrophonePlay = "MBUTTON_TOUCHUP_IMPORTMICROPHONE_PLAY";
inline constexpr const char* kMbuttonTouchupImportmicrophoneRec = "MBUTTON_TOUCHUP_IMPORTMICROPHONE_REC";
inline constexpr const char* kMbuttonTouchupImportmicrophoneCancel = "MBUTTON_TOUCHUP_IMPORTMICROPHONE_CANCEL";
inline constexpr const char* kMbuttonTouchupImportmicrophoneSave = "MBUTTON_TOUCHUP_IMPORTMICROPHONE_SAVE";
inline constexpr const char* kRoleImporttrimTrackname = "IMPORTTRIM_TRACKNAME";
inline constexpr const char* kRoleImporttrimTrackhint = "IMPORTTRIM_TRACKHINT";
inline constexpr const char* kRoleImporttrimCancel = "IMPORTTRIM_CANCEL";
inline constexpr const char* kRoleImporttrimSave = "IMPORTTRIM_SAVE";
inline constexpr const char* kMbuttonTouchupImporttrimCancel = "MBUTTON_TOUCHUP_IMPORTTRIM_CANCEL";
inline constexpr const char* kMbuttonTouchupImporttrimSave = "MBUTTON_TOUCHUP_IMPORTTRIM_SAVE";
inline constexpr const char* kRoleImportaudiopastePaste = "IMPORTAUDIOPASTE_PASTE";
inline constexpr const char* kRoleImportaudiopasteCancel = "IMPORTAUDIOPASTE_CANCEL";
inline constexpr const char* kMbuttonTouchupImportaudiopastePaste = "MBUTTON_TOUCHUP_IMPORTAUDIOPASTE_PASTE";
inline constexpr const char* kMbuttonTouchupImportaudiopasteCancel = "MBUTTON_TOUCHUP_IMPORTAUDIOPASTE_CANCEL";
inline constexpr const char* kRoleImportipodCancel = "IMPORTIPOD_CANCEL";
inline constexpr const char* kRoleImportipodItem = "IMPORTIPOD_ITEM";  // tag: the item's row
inline constexpr const char* kMbuttonTouchupImportipodCancel = "MBUTTON_TOUCHUP_IMPORTIPOD_CANCEL";
inline constexpr const char* kMbuttonTouchupImportipodItem = "MBUTTON_TOUCHUP_IMPORTIPOD_ITEM";

// Recording and export.

// Cloud storage, sound sharing and mail.

}  // namespace ImportExportNotifications
