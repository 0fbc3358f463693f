// MObjectSelection: frame size from the object's size ratio and the zoom (a
// cross doubles it, a line spans its end points), at least 40 x 40.
#include "stage/touch/MObjectSelection.h"

#include <algorithm>
#include <cmath>

#include "stage/objects/MObjectLine.h"
#include "stage/objects/ObjectKindTable.h"
#include "stage/world/MStage.h"

void MObjectSelection::updateimage() {
  const std::string prefix = MStage::shell().getskinprefix(stage_->currentskin);
  const char* names[] = {"stage_selection_topleft", "stage_selection_topright", "stage_selection_bottomright",
                         "stage_selection_bottomleft"};
  for (int i = 0; i < 4; ++i) cornerimages[i] = prefix + names[i];
}

// Full opacity is never used: the marks show at 0.9 while an object is selected outside full
// screen, and at 0 otherwise.
void MObjectSelection::updatedisplay() {
  alpha = (stage_->getselectionobject() && !MStage::shell().stagefullscreen()) ? 0.9f : 0.0f;
}

void MObjectSelection::updateframe() {
  auto o = stage_->getselectionobject();
  if (!o) return;
  float w = o->transform_ratio * ObjectKindTable::of(o->kind()).viewside * stage_->zoom_ratio;
  float h = w;
  if (o->kind() == ObjectKind::Line) {
    if (auto* line = dynamic_cast<MObjectLine*>(o.get())) {
      // The end points come back in stage-view coordinates, so the zoom is already in them and
      // replaces the size worked out above; a level line gives a height of 0 here, which the
      // minimum below raises to 40.
      const cpVect a = stage_->worldToStageView(line->from);
      const cpVect b = stage_->worldToStageView(line->to);
      w = static_cast<float>(std::fabs(b.x - a.x));
      h = static_cast<float>(std::fabs(b.y - a.y));
    }
  }
  width = std::max(w, 40.0f);
  height = std::max(h, 40.0f);
  // The marks sit a little outside the frame: a 40 x 40 frame has its corner centres at (-7, -2),
  // (47, -2), (47, 50) and (-7, 50).
  corners = {cpv(-7, -2), cpv(width + 7, -2), cpv(width + 7, height + 10), cpv(-7, height + 10)};
  updatecenter();
}

void MObjectSelection::updatecenter() {
  auto o = stage_->getselectionobject();
  if (!o) return;
  center = stage_->worldToStageView(o->imgcenter);
}
