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

// Shapes palette: a shape button's tag is its own code, gated before the tap
// or drag-out and reported after it; the second effect pad has a code of its
// own. The eraser is gated and reported, MORE only gated.
inline constexpr int kShapesFxPad2 = 124;
inline constexpr int kShapesEraser = 50;
inline constexpr int kShapesMore = 51;

// Reports.
inline constexpr int kFxOpened = 65;
inline constexpr int kFxClosed = 91;
inline constexpr int kUndoDone = 67;
inline constexpr int kKitSetChanged = 68;
inline constexpr int kKitSetsClosed = 68;  // the chooser closed, on phones
inline constexpr int kShapeTypeChanged = 81;
inline constexpr int kStaticToggled = 82;
inline constexpr int kStepGridEdited = 83;
inline constexpr int kShapesScrolled = 100;
inline constexpr int kMixerClosed = 90;

}  // namespace StageToolsActions
