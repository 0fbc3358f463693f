// Draws a stage through StageRenderer's layer tree, rebuilt at each frame.
#include "app/shell/StageHostView.h"

#include "platform/ui/LayerRenderer.h"
#include "stage/render/StageRenderer.h"
#include "stage/world/MStage.h"

StageHostView::StageHostView(MStage& stage) : View(tarvo::Rect{0, 0, 1024, 768}), stage_(&stage) {
  setUserInteractionEnabled(false);
  setDrawsContent(true);
}

void StageHostView::drawRect(cairo_t* cr, const tarvo::Rect&) {
  tarvo::LayerRenderer::render(cr, *StageRenderer::buildLayers(*stage_));
}
