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
// The copy dialog: shown with {filepath, filename}, the file it puts on the
// clipboard and the name it gives it; its buttons.
inline constexpr const char* kPopupAudiocopyShowtool = "POPUP_AUDIOCOPY_SHOWTOOL";
inline constexpr const char* kRoleAudiocopyCopy = "AUDIOCOPY_COPY";
inline constexpr const char* kRoleAudiocopyDone = "AUDIOCOPY_DONE";
inline constexpr const char* kMbuttonTouchupAudiocopyCopy = "MBUTTON_TOUCHUP_AUDIOCOPY_COPY";
inline constexpr const char* kMbuttonTouchupAudiocopyDone = "MBUTTON_TOUCHUP_AUDIOCOPY_DONE";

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
// The take went out through a destination (saved, mailed, uploaded, shared or
// copied): closing the export popup then drops nothing the user still lacks.
inline constexpr const char* kStagetoolsexportSent = "STAGETOOLSEXPORT_SENT";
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
// The video exporter's progress, for the export popup's video page: started
// (no object), percent done (integer), seconds left (float), ended (no object).
inline constexpr const char* kVideoexportStart = "VIDEOEXPORT_START";
inline constexpr const char* kVideoexportProgress = "VIDEOEXPORT_PROGRESS";
inline constexpr const char* kVideoexportTime = "VIDEOEXPORT_TIME";
inline constexpr const char* kVideoexportEnd = "VIDEOEXPORT_END";
// The export popup's page choices and the video page's share button.
inline constexpr const char* kRoleExportVideo = "EXPORT_VIDEO";
inline constexpr const char* kMbuttonTouchupExportAudio = "MBUTTON_TOUCHUP_EXPORT_AUDIO";
inline constexpr const char* kMbuttonTouchupExportVideo = "MBUTTON_TOUCHUP_EXPORT_VIDEO";
inline constexpr const char* kRoleVideoExportDestination = "VIDEO_EXPORT_DESTINATION";
inline constexpr const char* kMbuttonTouchupVideoExportDestination =
    "MBUTTON_TOUCHUP_VIDEO_EXPORT_DESTINATION";

// Cloud storage, sound sharing and mail.
// The cloud-storage wrapper's results.
inline constexpr const char* kDropboxImportGetfilesUpdate =
    "DROPBOX_IMPORT_GETFILES_UPDATE";  // CloudFileNames
inline constexpr const char* kDropboxImportGetfilesError = "DROPBOX_IMPORT_GETFILES_ERROR";
inline constexpr const char* kDropboxImportFileProgress = "DROPBOX_IMPORT_FILE_PROGRESS";  // fraction
inline constexpr const char* kDropboxImportFileDownloaded = "DROPBOX_IMPORT_FILE_DOWNLOADED";  // the name
inline constexpr const char* kDropboxImportFileError = "DROPBOX_IMPORT_FILE_ERROR";
inline constexpr const char* kStagetoolsexportDropboxDone = "STAGETOOLSEXPORT_DROPBOX_DONE";
inline constexpr const char* kStagetoolsexportDropboxError = "STAGETOOLSEXPORT_DROPBOX_ERROR";
// The cloud import popup: shown with a track index, hidden with none; its file is ready.
inline constexpr const char* kPopupImportdropboxDisplay = "POPUP_IMPORTDROPBOX_DISPLAY";
inline constexpr const char* kPopupImportdropboxProcess = "POPUP_IMPORTDROPBOX_PROCESS";

}  // namespace ImportExportNotifications
