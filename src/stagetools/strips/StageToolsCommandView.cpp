#include "stagetools/strips/StageToolsCommandView.h"

StageToolsCommandView::StageToolsCommandView() : StageToolsStrip(tarvo::Rect{0, 0, 615, 50}) {}

StageToolsCommandView::~StageToolsCommandView() = default;

void StageToolsCommandView::show() {
  StageToolsStrip::show();
}

void StageToolsCommandView::hide() {
  StageToolsStrip::hide();
}

void StageToolsCommandView::playpauseupdate() {}
