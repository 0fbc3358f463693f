// StagePictureCrop: a stage drawn into a picture of another size, at
// picture = stage * scale + offset (pixels), as a song's tile picture is.
// Where the picture reaches past the stage's right edge, that strip shows
// the stage's backdrop carried on from the edge, never what lies on the
// edge itself: a ball touching it would be stretched into a bar.
#pragma once

#include "platform/ui/Image.h"

class MStage;

class StagePictureCrop {
 public:
  // The stage as its song's picture shows it (its selection left out):
  // `scale` picture pixels a stage point, shifted by `offsetX` pixels.
  static void draw(const MStage& stage, tarvo::Image& picture, double scale, double offsetX);
};
