// Names of the notifications the stage tools post and observe among
// themselves. Names they share with the app shell, the tutorial or the export
// popup live in app/AppNotifications.h; the stage's own in
// stage/StageNotifications.h; the engine's in audioengine/EngineNotifications.h.
#pragma once

namespace StageToolsNotifications {

// Top bar.
inline constexpr const char* kStagetoolsCommandDisplay = "STAGETOOLS_COMMAND_DISPLAY";
// These constants are char pointers: == between two of them compares addresses, not text, so
// compare through std::string or strcmp.
inline constexpr const char* kStagetoolsCommandShow = "STAGETOOLS_COMMAND_SHOW";
inline constexpr const char* kStagetoolsShapesDisplay = "STAGETOOLS_SHAPES_DISPLAY";
inline constexpr const char* kStagetoolsTimelineDisplay = "STAGETOOLS_TIMELINE_DISPLAY";
inline constexpr const char* kStagetoolsSkinupdate = "STAGETOOLS_SKINUPDATE";
// This role and STAGE_FULLSCREEN have no touch-up constant in this namespace, unlike the two roles
// after them.
inline constexpr const char* kRoleStageBack = "STAGE_BACK";
inline constexpr const char* kRoleStageFullscreen = "STAGE_FULLSCREEN";
inline constexpr const char* kRoleStageHelp = "STAGE_HELP";
inline constexpr const char* kRoleTutorialSkip = "TUTORIAL_SKIP";
// A touch-up name is MBUTTON_TOUCHUP_ followed by the button's role: STAGE_HELP gives
// MBUTTON_TOUCHUP_STAGE_HELP. The two are separate literals that nothing ties together, so a role
// renamed here needs its touch-up name renamed with it.
inline constexpr const char* kMbuttonTouchupStageHelp = "MBUTTON_TOUCHUP_STAGE_HELP";
inline constexpr const char* kMbuttonTouchupTutorialSkip = "MBUTTON_TOUCHUP_TUTORIAL_SKIP";

// Shapes palette.
inline constexpr const char* kRoleShapes = "SHAPES";
// SHAPES is also the start of this role and of SHAPES_MORE, so a test for the plain role must
// compare the whole string; a prefix test would take all three.
inline constexpr const char* kRoleShapesRubber = "SHAPES_RUBBER";
inline constexpr const char* kRoleShapesMore = "SHAPES_MORE";
inline constexpr const char* kMbuttonTouchupShapes = "MBUTTON_TOUCHUP_SHAPES";
inline constexpr const char* kMbuttonTouchupShapesRubber = "MBUTTON_TOUCHUP_SHAPES_RUBBER";
inline constexpr const char* kMbuttonTouchupShapesMore = "MBUTTON_TOUCHUP_SHAPES_MORE";
// The same SHAPES role follows a different prefix here, so scrolling and touch-up stay two
// separate names for one role.
inline constexpr const char* kMbuttonTouchscrollShapes = "MBUTTON_TOUCHSCROLL_SHAPES";

// Selected-object toolbar container.
inline constexpr const char* kStagetoolsShapeUpdate = "STAGETOOLS_SHAPE_UPDATE";
// REPEATERADVANCEDSHOW is one unbroken word, while the next name has an underscore after REPEATER.
// Use the constants, since a spelling made by analogy would be a different name.
inline constexpr const char* kStagetoolsShapeRepeateradvancedshow = "STAGETOOLS_SHAPE_REPEATERADVANCEDSHOW";
inline constexpr const char* kStagetoolsRepeaterUpdateadvancedbutton =
    "STAGETOOLS_REPEATER_UPDATEADVANCEDBUTTON";
// SHAPES is plural here and singular in STAGETOOLS_SHAPE_UPDATE; a literal typed with the wrong
// form still compiles but names something else.
inline constexpr const char* kStagetoolsShapesReset = "STAGETOOLS_SHAPES_RESET";

// Basic object toolbar.
inline constexpr const char* kRoleBasicRec = "BASIC_REC";
inline constexpr const char* kRoleBasicPlay = "BASIC_PLAY";
inline constexpr const char* kRoleBasicShapetype = "BASIC_SHAPETYPE";
inline constexpr const char* kRoleBasicStatic = "BASIC_STATIC";
inline constexpr const char* kRoleBasicLfoparam = "BASIC_LFOPARAM";
inline constexpr const char* kRoleBasicRubber = "BASIC_RUBBER";
// The BASIC_ stem keeps this toolbar apart from the command bar: MBUTTON_TOUCHUP_BASIC_REC and
// MBUTTON_TOUCHUP_REC are different names, so dropping the stem would make the two collide.
inline constexpr const char* kMbuttonTouchupBasicRec = "MBUTTON_TOUCHUP_BASIC_REC";
inline constexpr const char* kMbuttonTouchupBasicPlay = "MBUTTON_TOUCHUP_BASIC_PLAY";
inline constexpr const char* kMbuttonTouchupBasicShapetype = "MBUTTON_TOUCHUP_BASIC_SHAPETYPE";
inline constexpr const char* kMbuttonTouchupBasicStatic = "MBUTTON_TOUCHUP_BASIC_STATIC";
inline constexpr const char* kMbuttonTouchupBasicLfoparam = "MBUTTON_TOUCHUP_BASIC_LFOPARAM";
inline constexpr const char* kMbuttonTouchupBasicRubber = "MBUTTON_TOUCHUP_BASIC_RUBBER";

// Step grid and repeater toolbars.
inline constexpr const char* kTutorialStepsUpdate = "TUTORIAL_STEPS_UPDATE";  // a step set by a touch
// This role carries no toolbar stem, so another button given the role ADVANCED would share its
// touch-up name.
inline constexpr const char* kRoleAdvanced = "ADVANCED";
inline constexpr const char* kMbuttonTouchupAdvanced = "MBUTTON_TOUCHUP_ADVANCED";

// Scale-object and LFO toolbars (their names go here).
inline constexpr const char* kStagetoolsShapeScalesUpdate = "STAGETOOLS_SHAPE_SCALES_UPDATE";
inline constexpr const char* kRoleAddscale = "ADDSCALE";
// ADDSCALE is one word, unlike SCALE_REMOVE and SCALE_SUBMIT of the scale editor, so a test for
// the prefix SCALE_ does not catch it.
inline constexpr const char* kMbuttonTouchupAddscale = "MBUTTON_TOUCHUP_ADDSCALE";

// Command bar.
inline constexpr const char* kStagetoolsCommandSetsUpdate = "STAGETOOLS_COMMAND_SETS_UPDATE";
inline constexpr const char* kStagetoolsCommandSetsselect = "STAGETOOLS_COMMAND_SETSSELECT";
inline constexpr const char* kRolePlaypause = "PLAYPAUSE";
inline constexpr const char* kRoleRec = "REC";
inline constexpr const char* kRoleFile = "FILE";
// MIXER, FX and SETTINGS also open longer roles further down, such as MIXER_MUTE, FX_ONOFF and
// SETTINGS_GRID, so these short roles need a whole-string match.
inline constexpr const char* kRoleMixer = "MIXER";
inline constexpr const char* kRoleFx = "FX";
inline constexpr const char* kRoleSettings = "SETTINGS";
inline constexpr const char* kRoleUndo = "UNDO";
// The touch-up names from here to UNDO follow the order of the roles above, one for one; a button
// added to the bar needs an entry in both groups to keep the pairing.
inline constexpr const char* kMbuttonTouchupPlaypause = "MBUTTON_TOUCHUP_PLAYPAUSE";
inline constexpr const char* kMbuttonTouchupRec = "MBUTTON_TOUCHUP_REC";
inline constexpr const char* kMbuttonTouchupFile = "MBUTTON_TOUCHUP_FILE";
inline constexpr const char* kMbuttonTouchupMixer = "MBUTTON_TOUCHUP_MIXER";
inline constexpr const char* kMbuttonTouchupFx = "MBUTTON_TOUCHUP_FX";
inline constexpr const char* kMbuttonTouchupSettings = "MBUTTON_TOUCHUP_SETTINGS";
inline constexpr const char* kMbuttonTouchupUndo = "MBUTTON_TOUCHUP_UNDO";

// Sampler bar.
inline constexpr const char* kRoleSamplerAdd = "SAMPLER_ADD";
inline constexpr const char* kRoleSamplerButtons = "SAMPLER_BUTTONS";
inline constexpr const char* kRoleSamplerClear = "SAMPLER_CLEAR";
// The stem is part of the role, so it must be kept in the touch-up name: SAMPLER_ADD gives
// MBUTTON_TOUCHUP_SAMPLER_ADD, not MBUTTON_TOUCHUP_ADD.
inline constexpr const char* kMbuttonTouchupSamplerAdd = "MBUTTON_TOUCHUP_SAMPLER_ADD";
inline constexpr const char* kMbuttonTouchupSamplerButtons = "MBUTTON_TOUCHUP_SAMPLER_BUTTONS";
inline constexpr const char* kMbuttonTouchupSamplerClear = "MBUTTON_TOUCHUP_SAMPLER_CLEAR";

// Timeline strip (only the autoscroll is ever posted).
inline constexpr const char* kStagetoolsTimelineRender = "STAGETOOLS_TIMELINE_RENDER";
inline constexpr const char* kStagetoolsTimelineCursor = "STAGETOOLS_TIMELINE_CURSOR";
inline constexpr const char* kStagetoolsTimelineStep = "STAGETOOLS_TIMELINE_STEP";
inline constexpr const char* kStagetoolsTimelineAutoscroll = "STAGETOOLS_TIMELINE_AUTOSCROLL";

// Settings popup.
inline constexpr const char* kRoleSettingsAccelerometer = "SETTINGS_ACCELEROMETER";
inline constexpr const char* kRoleSettingsAudiobg = "SETTINGS_AUDIOBG";
inline constexpr const char* kRoleSettingsGrid = "SETTINGS_GRID";
inline constexpr const char* kMbuttonTouchupSettingsAccelerometer = "MBUTTON_TOUCHUP_SETTINGS_ACCELEROMETER";
inline constexpr const char* kMbuttonTouchupSettingsAudiobg = "MBUTTON_TOUCHUP_SETTINGS_AUDIOBG";
inline constexpr const char* kMbuttonTouchupSettingsGrid = "MBUTTON_TOUCHUP_SETTINGS_GRID";

// Custom-scale editor popup (StageToolsScaleView).
inline constexpr const char* kRoleScaleRemove = "SCALE_REMOVE";
inline constexpr const char* kRoleScaleSubmit = "SCALE_SUBMIT";
inline constexpr const char* kMbuttonTouchupScaleRemove = "MBUTTON_TOUCHUP_SCALE_REMOVE";
inline constexpr const char* kMbuttonTouchupScaleSubmit = "MBUTTON_TOUCHUP_SCALE_SUBMIT";

// Effects popup: the panels' on/off buttons and send toggles. A send toggle's
// role and touch-up name end with its panel's slot number (0 or 1).
inline constexpr const char* kRoleFxOnoff = "FX_ONOFF";
inline constexpr const char* kMbuttonTouchupFxOnoff = "MBUTTON_TOUCHUP_FX_ONOFF";
// No underscore closes this prefix, unlike KITS_EDIT_, so a slot number appended directly gives
// FX_SHAPE0 or FX_SHAPE1.
inline constexpr const char* kRoleFxShapePrefix = "FX_SHAPE";
// It must take the same slot number as the role: for slot 1, FX_SHAPE1 pairs with
// MBUTTON_TOUCHUP_FX_SHAPE1.
inline constexpr const char* kMbuttonTouchupFxShapePrefix = "MBUTTON_TOUCHUP_FX_SHAPE";

// Mixer popup.
inline constexpr const char* kStagetoolsmixerStatusupdate = "STAGETOOLSMIXER_STATUSUPDATE";
inline constexpr const char* kRoleMixerMute = "MIXER_MUTE";
inline constexpr const char* kMbuttonTouchupMixerMute = "MBUTTON_TOUCHUP_MIXER_MUTE";

// Kits popup: a user kit's row buttons take their family and kit index after
// the prefix ("KITS_EDIT_<family>_<index>").
inline constexpr const char* kRoleKitsNew = "KITS_NEW";
inline constexpr const char* kRoleKitsCancel = "KITS_CANCEL";
inline constexpr const char* kRoleKitsSave = "KITS_SAVE";
inline constexpr const char* kRoleKitsMute = "KITS_MUTE";
inline constexpr const char* kMbuttonTouchupKitsNew = "MBUTTON_TOUCHUP_KITS_NEW";
inline constexpr const char* kMbuttonTouchupKitsCancel = "MBUTTON_TOUCHUP_KITS_CANCEL";
inline constexpr const char* kMbuttonTouchupKitsSave = "MBUTTON_TOUCHUP_KITS_SAVE";
inline constexpr const char* kMbuttonTouchupKitsMute = "MBUTTON_TOUCHUP_KITS_MUTE";
// The first underscore belongs to the prefix, the second must come from the code that builds the
// name: family 2 and index 5 give KITS_EDIT_2_5. Without the second, the numbers would run
// together as 25.
inline constexpr const char* kRoleKitsEditPrefix = "KITS_EDIT_";
// The suffix has the same form as for KITS_EDIT_, but this prefix is 12 characters long and that
// one 10, so find out which matched before reading the numbers.
inline constexpr const char* kRoleKitsDeletePrefix = "KITS_DELETE_";

// Kit-set chooser: a user set's row buttons take its set index after the
// prefix ("SETS_EDIT_<index>").
inline constexpr const char* kStagetoolsetsRowselect = "STAGETOOLSETS_ROWSELECT";
// No underscore follows STAGETOOLS in the two STAGETOOLSETS names or in
// STAGETOOLSMIXER_STATUSUPDATE, so a filter on STAGETOOLS_ passes them by.
inline constexpr const char* kStagetoolsetsEdit = "STAGETOOLSETS_EDIT";  // object: a set index
inline constexpr const char* kRoleSetsType = "SETS_TYPE";
inline constexpr const char* kRoleSetsNew = "SETS_NEW";
inline constexpr const char* kMbuttonTouchupSetsType = "MBUTTON_TOUCHUP_SETS_TYPE";
inline constexpr const char* kMbuttonTouchupSetsNew = "MBUTTON_TOUCHUP_SETS_NEW";
// A single number follows: set 3 gives SETS_EDIT_3. SETS_TYPE and SETS_NEW share the SETS_ stem
// but carry no index, so match the full prefix before reading one.
inline constexpr const char* kRoleSetsEditPrefix = "SETS_EDIT_";
inline constexpr const char* kRoleSetsDeletePrefix = "SETS_DELETE_";

}  // namespace StageToolsNotifications
