// The LFO toolbar panel: a range bar for the selected LFO object's lower and
// upper bounds and a thin dark cursor over it that follows the LFO's current
// value ("STAGETOOLS_LFO_UPDATEVALUE") while the panel shows. Height 50 x uiratio.
#pragma once

#include <memory>

#include "platform/foundation/ObserverToken.h"
#include "stagetools/strips/StageToolsStrip.h"
#include "stagetools/toolbars/RangeSliderBar.h"
#include "stagetools/toolbars/ShapeToolbarLayout.h"

class StageToolsShapeLfoView : public StageToolsStrip {
 public:
  explicit StageToolsShapeLfoView(double width = ShapeToolbarLayout::width());
  ~StageToolsShapeLfoView() override;

  void show() override;
  // Centres the cursor at v (0..1) along the bar, only while visible.
  void updatelfovalue(double v);

  RangeSliderBar* rangesliderbar() const { return rangesliderbar_.get(); }
  tarvo::View* lfovalueview() const { return lfovalueview_.get(); }

 private:
  std::shared_ptr<RangeSliderBar> rangesliderbar_;
  std::shared_ptr<tarvo::View> lfovalueview_;
  tarvo::ObserverToken observer_;
};
