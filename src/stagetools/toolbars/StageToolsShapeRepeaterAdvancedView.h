// The advanced source panel of the selected-object toolbar: value bars for the
// selected source's lifetime (collisions its balls survive) and release
// impulse, and the bar for its emission angle. The bars act on the selected
// object themselves; the panel refreshes them when it shows and, while shown,
// when the selected source's impulse or angle changes elsewhere (a gesture on
// the stage, an LFO).
//
// Size: ShapeToolbarLayout::width() × 102r: the lifetime bar across the top
// row, the impulse bar and the 150r angle bar in the second, 2r apart over a
// dark backing that shows as lines between filled bars.
#pragma once

#include <memory>
#include <vector>

#include "app/controls/SliderBar.h"
#include "app/controls/SliderBarAngle.h"
#include "platform/foundation/ObserverToken.h"
#include "stagetools/strips/StageToolsStrip.h"

class StageToolsShapeRepeaterAdvancedView : public StageToolsStrip {
 public:
  StageToolsShapeRepeaterAdvancedView();
  ~StageToolsShapeRepeaterAdvancedView() override;

  void show() override;
  // The three bars follow the model.
  void updatebars();

  SliderBar* lifetimesliderbar() const { return lifetimesliderbar_.get(); }
  SliderBar* impulsesliderbar() const { return impulsesliderbar_.get(); }
  SliderBarAngle* anglesliderbar() const { return anglesliderbar_.get(); }
  tarvo::View* lineview() const { return lineview_.get(); }

 private:
  std::shared_ptr<tarvo::View> lineview_;
  std::shared_ptr<SliderBar> lifetimesliderbar_, impulsesliderbar_;
  std::shared_ptr<SliderBarAngle> anglesliderbar_;
  std::vector<tarvo::ObserverToken> observers_;
};
