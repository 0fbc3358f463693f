// StageLink: ends taken from physics (y up) to the world view (x, 768 - y) and
// through the camera into physic_bgview; width 3 x ((zoom - 0.035) x 0.6 / 0.965 + 0.4),
// as a rope's.
#include "stage/objects/StageLink.h"

#include "stage/world/MStage.h"

void StageLink::show(const std::array<float, 4>& c, float o) {
  visible = true;
  color = c;
  opacity = o;
}

void StageLink::update(const MStage& stage, cpBody* from, cpBody* to) {
  if (!visible || !from || !to) return;
  const float zoom = stage.zoom_ratio;
  linewidth = 3 * ((zoom - 0.035f) * 0.6f / 0.965f + 0.4f);
  const cpVect a = cpBodyGetPosition(from);
  const cpVect b = cpBodyGetPosition(to);
  drawA = stage.worldToStageView(cpv(a.x, MStage::kWorldHeight - a.y));
  drawB = stage.worldToStageView(cpv(b.x, MStage::kWorldHeight - b.y));
}
