// The tutorial's codes for the stage tools' actions: the gates the tools ask
// before acting and the reports they send after.
#pragma once

namespace StageToolsActions {

// Gates.
inline constexpr int kPlayPause = 60;
inline constexpr int kRec = 61;
inline constexpr int kKitSetTap = 62;
inline constexpr int kFile = 63;
inline constexpr int kSettings = 66;

// Reports.
inline constexpr int kFxOpened = 65;
inline constexpr int kUndoDone = 67;
inline constexpr int kKitSetChanged = 68;
inline constexpr int kShapeTypeChanged = 81;
inline constexpr int kStaticToggled = 82;
inline constexpr int kStepGridEdited = 83;

}  // namespace StageToolsActions
