// Names of the notifications the stage and its song manager post or observe.
// Every name is written here once; names the stage shares with the engine live
// in audioengine/EngineNotifications.h.
#pragma once

namespace StageNotifications {

// Songs.
inline constexpr const char* kSongLoadFailed = "SONG_LOAD_FAILED";
inline constexpr const char* kSongSaveFailed = "SONG_SAVE_FAILED";
// A song opened with parts left out (object: {"filename", "unread"}).
inline constexpr const char* kSongLoadIncomplete = "SONG_LOAD_INCOMPLETE";
// A song whose file may not be written (the user's own write protection, mode
// 0400) opened locked (object: the file name).
inline constexpr const char* kSongWriteProtected = "SONG_WRITE_PROTECTED";
// The open song's file was replaced or removed by another program, so the stage
// was saved beside it as a new song (object: {"filename", "newfilename"}).
inline constexpr const char* kSongSavedAsNew = "SONG_SAVED_AS_NEW";
inline constexpr const char* kScreenshotCreated = "SCREENSHOT_CREATED";
inline constexpr const char* kUndomanagerUndoUpdate = "UNDOMANAGER_UNDO_UPDATE";

// Shape tools (object: the shape concerned, when there is one).
inline constexpr const char* kStagetoolsShapeShow = "STAGETOOLS_SHAPE_SHOW";
inline constexpr const char* kStagetoolsShapeHide = "STAGETOOLS_SHAPE_HIDE";
inline constexpr const char* kStagetoolsShapeRemoved = "STAGETOOLS_SHAPE_REMOVED";
inline constexpr const char* kStagetoolsShapesUpdate = "STAGETOOLS_SHAPES_UPDATE";
inline constexpr const char* kStagetoolsBasicshapeUpdate = "STAGETOOLS_BASICSHAPE_UPDATE";
inline constexpr const char* kStagetoolsShaperepeateradvancedUpdate =
    "STAGETOOLS_SHAPEREPEATERADVANCED_UPDATE";
inline constexpr const char* kStagetoolsShapeScaleelementUpdate = "STAGETOOLS_SHAPE_SCALEELEMENT_UPDATE";
inline constexpr const char* kStagetoolsLfoUpdatevalue = "STAGETOOLS_LFO_UPDATEVALUE";
inline constexpr const char* kStagetoolsfxUpdatecorsor = "STAGETOOLSFX_UPDATECORSOR";
inline constexpr const char* kSettingsLfoupdate = "SETTINGS_LFOUPDATE";
inline constexpr const char* kFxLfoupdate = "FX_LFOUPDATE";
inline constexpr const char* kStepsviewHide = "STEPSVIEW_HIDE";

// Objects leaving the stage, and the car's drive commands.
inline constexpr const char* kLfoDetachObject = "LFO_DETACH_OBJECT";
inline constexpr const char* kSwitcherDetachObject = "SWITCHER_DETACH_OBJECT";
inline constexpr const char* kCarLeft = "CAR_LEFT";
inline constexpr const char* kCarRight = "CAR_RIGHT";
inline constexpr const char* kCarStop = "CAR_STOP";
inline constexpr const char* kCarJump = "CAR_JUMP";

// Failures reach the user: a save that wrote its file (ends a streak of failed saves).
inline constexpr const char* kSongSaved = "SONG_SAVED";

}  // namespace StageNotifications
