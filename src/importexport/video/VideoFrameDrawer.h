// VideoFrameDrawer: a stage snapshot as a movie frame. The snapshot is loaded
// into a stage of its own in video mode (mode 2, no sound, no loop), its grid
// hidden and its render state brought up to date once; the stage's 1024 x 768
// points are drawn scaled into an 800 x 600 picture, of which the band of rows
// 75..524 (800 x 450, 16:9) is the frame.
#pragma once

#include <memory>

#include "platform/ui/Image.h"

class MSong;
class MStage;

class VideoFrameDrawer {
 public:
  static constexpr int kDrawingWidth = 800, kDrawingHeight = 600;
  static constexpr int kFrameWidth = 800, kFrameHeight = 450;
  static constexpr int kBandTop = (kDrawingHeight - kFrameHeight) / 2;

  // The drawing of a stage: its 1024 x 768 points at 600 / 768.
  static tarvo::ImageRef drawing(const MStage& stage);
  // The frame cut out of a drawing: its rows kBandTop .. kBandTop + 449.
  static tarvo::ImageRef band(const tarvo::Image& drawing);
  // A snapshot rebuilt on a video stage and drawn: the movie's frame. Main thread.
  static tarvo::ImageRef frame(const std::shared_ptr<MSong>& snapshot);
};
