// Names of the notifications the user-kit import, the kit sources, recording
// and export, and the cloud and sharing services post or observe. Every name
// is written here once; the import popup's names the kits popup shares live in
// app/AppNotifications.h.
#pragma once

#include "app/AppNotifications.h"

namespace ImportExportNotifications {

// User-kit import.
// To the import rows: a track's label {trackindex, filename, importtype} and
// its converted sample {trackindex, filepath}.
inline constexpr const char* kPopupImportTrackUpdate = "POPUP_IMPORT_TRACK_UPDATE";
inline constexpr const char* kPopupImportTrackfileUpdate = "POPUP_IMPORT_TRACKFILE_UPDATE";
inline constexpr const char* kPopupImportFilesClear = "POPUP_IMPORT_FILES_CLEAR";
inline constexpr const char* kPopupImportIpod = "POPUP_IMPORT_IPOD";  // track number
// The documents popup: shown with a track number, hidden with none; a file was chosen
// {trackindex, filename}.
inline constexpr const char* kPopupImportitunesDisplay = "POPUP_IMPORTITUNES_DISPLAY";
inline constexpr const char* kPopupImportitunesProcess = "POPUP_IMPORTITUNES_PROCESS";
inline constexpr const char* kRoleImportitunesClose = "IMPORTITUNES_CLOSE";
inline constexpr const char* kMbuttonTouchupImportitunesClose = "MBUTTON_TOUCHUP_IMPORTITUNES_CLOSE";
// Button roles of the import popup and its rows (rows append "_<track>").
inline constexpr const char* kRoleImportBg = "IMPORT_BG";
inline constexpr const char* kRoleImportCancel = "IMPORT_CANCEL";
inline constexpr const char* kRoleImportSave = "IMPORT_SAVE";
inline constexpr const char* kRoleImportTypeMelodic = "IMPORT_TYPE_MELODIC";
inline constexpr const char* kRoleImportTypeRythmic = "IMPORT_TYPE_RYTHMIC";
inline constexpr const char* kMbuttonTouchupImportCancel = "MBUTTON_TOUCHUP_IMPORT_CANCEL";
inline constexpr const char* kMbuttonTouchupImportSave = "MBUTTON_TOUCHUP_IMPORT_SAVE";
inline constexpr const char* kMbuttonTouchupImportTypeMelodic = "MBUTTON_TOUCHUP_IMPORT_TYPE_MELODIC";
inline constexpr const char* kMbuttonTouchupImportTypeRythmic = "MBUTTON_TOUCHUP_IMPORT_TYPE_RYTHMIC";
inline constexpr const char* kRoleImportTrackname = "IMPORT_TRACKNAME";
inline constexpr const char* kRoleImportTrackfilename = "IMPORT_TRACKFILENAME";
inline constexpr const char* kRoleImportTrackplayPrefix = "IMPORT_TRACKPLAY_";
inline constexpr const char* kRoleImportTracktrimPrefix = "IMPORT_TRACKTRIM_";
inline constexpr const char* kRoleImportTrackdropboxPrefix = "IMPORT_TRACKDROPBOX_";
inline constexpr const char* kRoleImportTrackmicrophonePrefix = "IMPORT_TRACKMICROPHONE_";
inline constexpr const char* kRoleImportTrackipodPrefix = "IMPORT_TRACKIPOD_";
inline constexpr const char* kRoleImportTrackitunesPrefix = "IMPORT_TRACKITUNES_";
inline constexpr const char* kRoleImportTrackaudiopastePrefix = "IMPORT_TRACKAUDIOPASTE_";

// Kit sources: microphone, media library, clipboard, trim editor.
inline constexpr const char* kPopupImportmicDisplay = "POPUP_IMPORTMIC_DISPLAY";  // track number, nil closes
inline constexpr const char* kPopupImportmicProcess = "POPUP_IMPORTMIC_PROCESS";  // track number
inline constexpr const char* kPopupImportIpodError = "POPUP_IMPORT_IPOD_ERROR";   // error code number
inline constexpr const char* kPopupImportAudiopasteSucceed = "POPUP_IMPORT_AUDIOPASTE_SUCCEED";
inline constexpr const char* kPopupImportaudiopasteShowtool = "POPUP_IMPORTAUDIOPASTE_SHOWTOOL";
inline constexpr const char* kMenuImportShow = "MENU_IMPORT_SHOW";
inline constexpr const char* kPopupImporttrimDisplay =
    "POPUP_IMPORTTRIM_DISPLAY";  // track number, nil closes
inline constexpr const char* kPopupImporttrimProcess =
    "POPUP_IMPORTTRIM_PROCESS";  // {trackindex, starttime, endtime}
inline constexpr const char* kPopupImporttrimWaveformProgress = "POPUP_IMPORTTRIM_WAVEFORM_PROGRESS";
inline constexpr const char* kPopupImporttrimWaveformUpdate = "POPUP_IMPORTTRIM_WAVEFORM_UPDATE";
inline constexpr const char* kPopupImporttrimWaveformDisplay = "POPUP_IMPORTTRIM_WAVEFORM_DISPLAY";
inline constexpr const char* kPopupImporttrimWaveformError = "POPUP_IMPORTTRIM_WAVEFORM_ERROR";
inline constexpr const char* kPopupImporttrimWaveformReleaseifneeded =
    "POPUP_IMPORTTRIM_WAVEFORM_RELEASEIFNEEDED";

// Recording and export.

// Cloud storage, sound sharing and mail.

}  // namespace ImportExportNotifications
