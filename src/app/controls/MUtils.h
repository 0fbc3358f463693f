// Layer helpers of the stage: turns a layer into a straight bar between two
// points.
#pragma once

#include "platform/ui/Layer.h"

class MUtils {
 public:
  // Position at the midpoint, bounds (0, 0, d + width, width) with d the
  // distance, rotated by atan2(A.y - B.y, A.x - B.x): the bar overshoots each
  // end by half its width.
  static void setLayerToLineFromAToB(tarvo::Layer& layer, tarvo::Point a, tarvo::Point b, double lineWidth);
};
