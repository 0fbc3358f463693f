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

// Cloud storage, sound sharing and mail.
// The cloud-storage wrapper's results.
inline constexpr const char* kDropboxImportGetfilesUpdate = "DROPBOX_IMPORT_GETFILES_UPDATE";  // array of names
inline constexpr const char* kDropboxImportGetfilesError = "DROPBOX_IMPORT_GETFILES_ERROR";
inline constexpr const char* kDropboxImportFileProgress = "DROPBOX_IMPORT_FILE_PROGRESS";  // fraction
inline constexpr const char* kDropboxImportFileDownloaded = "DROPBOX_IMPORT_FILE_DOWNLOADED";  // the name
inline constexpr const char* kDropboxImportFileError = "DROPBOX_IMPORT_FILE_ERROR";
inline constexpr const char* kStagetoolsexportDropboxDone = "STAGETOOLSEXPORT_DROPBOX_DONE";
inline constexpr const char* kStagetoolsexportDropboxError = "STAGETOOLSEXPORT_DROPBOX_ERROR";
// Upload progress, shown by the processing popup (fraction).
inline constexpr const char* kStagetoolsprocessingProgress = "STAGETOOLSPROCESSING_PROGRESS";
// The cloud import popup: shown with a track index, hidden with none; its file is ready.
inline constexpr const char* kPopupImportdropboxDisplay = "POPUP_IMPORTDROPBOX_DISPLAY";
inline constexpr const char* kPopupImportdropboxProcess = "POPUP_IMPORTDROPBOX_PROCESS";

}  // namespace ImportExportNotifications
