// StageLink: the drawn link line from a switcher or an LFO to the object it
// controls. Plain state a view layer reads: both ends in physic_bgview
// coordinates (y down), the line width that follows the zoom, stroke colour and
// layer opacity.
#pragma once

#include <chipmunk/chipmunk.h>

#include <array>

class MStage;

class StageLink {
 public:
  // Shows the link with the given stroke colour (r, g, b, a) and layer opacity.
  void show(const std::array<float, 4>& color, float opacity);
  void hide() { visible = false; }
  // Ends at the two bodies' positions, width from the stage's zoom.
  void update(const MStage& stage, cpBody* from, cpBody* to);

  bool visible = false;
  cpVect drawA = cpvzero, drawB = cpvzero;
  float linewidth = 3;
  std::array<float, 4> color{};
  float opacity = 1;
};
