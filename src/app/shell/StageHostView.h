// The view a stage draws in: at every frame drawn it shows the stage's layers
// (background, grid, ropes, objects under the camera) in its 1024 x 768
// bounds, as a layer tree kept from frame to frame and brought up to what the
// stage shows for each frame, so that only what moved is described and drawn
// again. It takes no touches; they reach the root view, which hands
// them to the stage's touch handler. The stage must outlive the view's time in
// the tree (the root view controller removes the view before releasing the
// stage).
#pragma once

#include "platform/ui/View.h"
#include "stage/render/StageLayers.h"

class MStage;

class StageHostView : public tarvo::View {
 public:
  explicit StageHostView(MStage& stage);
  MStage& stage() const { return *stage_; }

 private:
  MStage* stage_;
  StageLayers layers_;
};
