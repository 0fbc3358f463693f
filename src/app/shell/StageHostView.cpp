// Shows a stage through StageRenderer's layer tree, rebuilt for each frame drawn.
#include "app/shell/StageHostView.h"

#include "stage/render/StageRenderer.h"
#include "stage/world/MStage.h"

StageHostView::StageHostView(MStage& stage) : View(tarvo::Rect{0, 0, 1024, 768}), stage_(&stage) {
  setUserInteractionEnabled(false);
  layer().setTreeBuilder([this] { return StageRenderer::buildLayers(*stage_); });
}
