// Shows a stage through its StageLayers, brought up to date for each frame drawn.
#include "app/shell/StageHostView.h"

#include "stage/world/MStage.h"

StageHostView::StageHostView(MStage& stage) : View(tarvo::Rect{0, 0, 1024, 768}), stage_(&stage) {
  setUserInteractionEnabled(false);
  layer().setTreeBuilder([this] { return layers_.update(*stage_); });
}
