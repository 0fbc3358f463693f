// The view a stage draws in: at every frame it renders the stage's layers
// (background, grid, ropes, objects under the camera) into its 1024 x 768
// bounds. It takes no touches; they reach the root view, which hands them to
// the stage's touch handler. The stage must outlive the view's time in the tree
// (the root view controller removes the view before releasing the stage).
#pragma once

#include "platform/ui/View.h"

class MStage;

class StageHostView : public tarvo::View {
 public:
  explicit StageHostView(MStage& stage);
  MStage& stage() const { return *stage_; }
  void drawRect(cairo_t* cr, const tarvo::Rect& rect) override;

 private:
  MStage* stage_;
};
