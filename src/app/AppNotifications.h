// Names of the notifications the app's views and controllers post or observe.
// Every name is written here once; names the app shares with the stage or the
// engine live in stage/StageNotifications.h and audioengine/EngineNotifications.h.
#pragma once

#include "audioengine/EngineNotifications.h"

namespace AppNotifications {

// Home page.
inline constexpr const char* kHomeShow = "HOME_SHOW";
inline constexpr const char* kHomeShowui = "HOME_SHOWUI";
inline constexpr const char* kHomeNew = "HOME_NEW";
inline constexpr const char* kHomeTutorial = "HOME_TUTORIAL";
inline constexpr const char* kHomeAddhomesong = "HOME_ADDHOMESONG";
inline constexpr const char* kHomeDuplicatesong = "HOME_DUPLICATESONG";
inline constexpr const char* kHomeDeletesong = "HOME_DELETESONG";
inline constexpr const char* kHelpShow = "HELP_SHOW";
inline constexpr const char* kHomeoptionsShow = "HOMEOPTIONS_SHOW";
inline constexpr const char* kHomeaboutShow = "HOMEABOUT_SHOW";
inline constexpr const char* kSongLoadUpdate = "SONG_LOAD_UPDATE";
inline constexpr const char* kLockUpdate = "LOCK_UPDATE";
inline constexpr const char* kUnlockUpdate = "UNLOCK_UPDATE";
inline constexpr const char* kPopupBgShow = "POPUP_BG_SHOW";
inline constexpr const char* kPopupBgHide = "POPUP_BG_HIDE";

// Buttons: a button posts one of these prefixes followed by its role.
inline constexpr const char* kMbuttonTouchdownPrefix = "MBUTTON_TOUCHDOWN_";
inline constexpr const char* kMbuttonTouchupPrefix = "MBUTTON_TOUCHUP_";
inline constexpr const char* kMbuttonLongtouchupPrefix = "MBUTTON_LONGTOUCHUP_";
inline constexpr const char* kMbuttonTouchscrollPrefix = "MBUTTON_TOUCHSCROLL_";
// Roles of the buttons whose presses are observed, and those presses' names.
inline constexpr const char* kRoleHomeNew = "HOME_NEW";
inline constexpr const char* kRoleHomeHelp = "HOME_HELP";
inline constexpr const char* kRoleHomeSettings = "HOME_SETTINGS";
inline constexpr const char* kRoleBgaudioYes = "BGAUDIO_YES";
inline constexpr const char* kRoleBgaudioNo = "BGAUDIO_NO";
inline constexpr const char* kMbuttonTouchupHomeNew = "MBUTTON_TOUCHUP_HOME_NEW";
inline constexpr const char* kMbuttonTouchupHomeHelp = "MBUTTON_TOUCHUP_HOME_HELP";
inline constexpr const char* kMbuttonTouchupHomeSettings = "MBUTTON_TOUCHUP_HOME_SETTINGS";
inline constexpr const char* kMbuttonTouchupBgaudioYes = "MBUTTON_TOUCHUP_BGAUDIO_YES";
inline constexpr const char* kMbuttonTouchupBgaudioNo = "MBUTTON_TOUCHUP_BGAUDIO_NO";
inline constexpr const char* kMbuttonTouchupStageFullscreen = "MBUTTON_TOUCHUP_STAGE_FULLSCREEN";
// The stage page's back button; Escape presses it too.
inline constexpr const char* kMbuttonTouchupStageBack = "MBUTTON_TOUCHUP_STAGE_BACK";

// Stage tools and their popups.
inline constexpr const char* kStagetoolsShow = "STAGETOOLS_SHOW";
inline constexpr const char* kStagetoolsFullscreen = "STAGETOOLS_FULLSCREEN";
inline constexpr const char* kStagetoolsetsUpdateset = "STAGETOOLSETS_UPDATESET";
inline constexpr const char* kStagetoolsetsHide = "STAGETOOLSETS_HIDE";
inline constexpr const char* kStagetoolsmixerHide = "STAGETOOLSMIXER_HIDE";
inline constexpr const char* kStagetoolsfxHide = "STAGETOOLSFX_HIDE";
inline constexpr const char* kStagetoolssettingsHide = "STAGETOOLSSETTINGS_HIDE";
inline constexpr const char* kStagetoolskitsHide = "STAGETOOLSKITS_HIDE";
inline constexpr const char* kStagetoolsscaleHide = "STAGETOOLSSCALE_HIDE";
inline constexpr const char* kStagetoolsscaleShow = "STAGETOOLSSCALE_SHOW";
inline constexpr const char* kStageToolsRecStop = "STAGE_TOOLS_REC_STOP";
inline constexpr const char* kStageToolsRecCancel = "STAGE_TOOLS_REC_CANCEL";
// Posted by the command bar when leaving the stage page ended a take: the
// take is finished and still marked as in progress, for the recordings to keep.
inline constexpr const char* kStageToolsRecInterrupted = "STAGE_TOOLS_REC_INTERRUPTED";
inline constexpr const char* kStagetoolsetsShow = "STAGETOOLSETS_SHOW";
inline constexpr const char* kStagetoolsmixerShow = "STAGETOOLSMIXER_SHOW";
inline constexpr const char* kStagetoolsfxShow = "STAGETOOLSFX_SHOW";
inline constexpr const char* kStagetoolssettingsShow = "STAGETOOLSSETTINGS_SHOW";
inline constexpr const char* kStagetoolsexportShow = "STAGETOOLSEXPORT_SHOW";
inline constexpr const char* kStagetoolsexportDropboxConnected = "STAGETOOLSEXPORT_DROPBOX_CONNECTED";
inline constexpr const char* kStagetoolsexportDropboxConnectedcancel =
    "STAGETOOLSEXPORT_DROPBOX_CONNECTEDCANCEL";
inline constexpr const char* kDropboxImportGetfiles = "DROPBOX_IMPORT_GETFILES";
inline constexpr const char* kDropboxImportLogincancel = "DROPBOX_IMPORT_LOGINCANCEL";

// Tutorial.
inline constexpr const char* kStageTutorial = "STAGE_TUTORIAL";
inline constexpr const char* kTutorialNew = "TUTORIAL_NEW";
inline constexpr const char* kTutorialLoad = "TUTORIAL_LOAD";
inline constexpr const char* kTutorialSkipUpdate = "TUTORIAL_SKIP_UPDATE";
inline constexpr const char* kTutorialHideForPopups = "TUTORIAL_HIDE_FOR_POPUPS";
inline constexpr const char* kTutorialRestoreFromPopups = "TUTORIAL_RESTORE_FROM_POPUPS";
inline constexpr const char* kTutorialToolsShowShapes = "TUTORIAL_TOOLS_SHOW_SHAPES";
inline constexpr const char* kTutorialToolsHideShapes = "TUTORIAL_TOOLS_HIDE_SHAPES";
inline constexpr const char* kTutorialToolsShowCommand = "TUTORIAL_TOOLS_SHOW_COMMAND";
inline constexpr const char* kTutorialToolsHideCommand = "TUTORIAL_TOOLS_HIDE_COMMAND";
inline constexpr const char* kTutorialToolsShowShapetoolbar = "TUTORIAL_TOOLS_SHOW_SHAPETOOLBAR";
inline constexpr const char* kTutorialToolsHideShapetoolbar = "TUTORIAL_TOOLS_HIDE_SHAPETOOLBAR";
inline constexpr const char* kTutorialToolsShowShape = "TUTORIAL_TOOLS_SHOW_SHAPE";  // object: a shape code
inline constexpr const char* kTutorialToolsShowEraser = "TUTORIAL_TOOLS_SHOW_ERASER";
inline constexpr const char* kTutorialNextShow = "TUTORIAL_NEXT_SHOW";
inline constexpr const char* kTutorialCommandKits = "TUTORIAL_COMMAND_KITS";
inline constexpr const char* kTutorialCommandMixer = "TUTORIAL_COMMAND_MIXER";
inline constexpr const char* kTutorialCommandFx = "TUTORIAL_COMMAND_FX";
inline constexpr const char* kTutorialCommandSettings = "TUTORIAL_COMMAND_SETTINGS";

// Devices.
inline constexpr const char* kAccelerometerSwitch = "ACCELEROMETER_SWITCH";
// Posted by the inter-app controller of the engine.
inline constexpr const char* kIaaUpdateState = EngineNotifications::kIaaUpdateState;

// MIDI-learn screen: pauses the audio plot while shown; notes and controllers to show.
inline constexpr const char* kPauseAudioPlot = "PAUSE_AUDIO_PLOT";
inline constexpr const char* kResumeAudioPlot = "RESUME_AUDIO_PLOT";
inline constexpr const char* kPlayMidiNote = "PLAY_MIDI_NOTE";
inline constexpr const char* kPlayMidiCC = "PLAY_MIDI_CC";

// Kits popup, kit-set chooser and their hand-over to the user-kit import popup.
// Object: the kit-set table index of the user set to edit (-1 for a new set)
// when the chooser opens the kits popup; none when the import popup hands back.
inline constexpr const char* kStagetoolskitsShow = "STAGETOOLSKITS_SHOW";
inline constexpr const char* kStagetoolskitsUpdate = "STAGETOOLSKITS_UPDATE";  // the kit table changed
// Object: a KitImport when the kits popup opens the import popup on a kit;
// none when a source popup or the import popup itself toggles it.
inline constexpr const char* kPopupImportDisplay = "POPUP_IMPORT_DISPLAY";
inline constexpr const char* kPopupImportTrackReset = "POPUP_IMPORT_TRACK_RESET";
inline constexpr const char* kPopupImportFilesInit = "POPUP_IMPORT_FILES_INIT";  // object: a kit index
// The dimming layer behind the kits and import popups: shown when the chooser
// hands over to the kits popup, hidden when the kits popup goes back to the
// chooser or another popup takes its place (not when it hands over to import).
inline constexpr const char* kImportBgShow = "IMPORT_BG_SHOW";
inline constexpr const char* kImportBgHide = "IMPORT_BG_HIDE";

}  // namespace AppNotifications
