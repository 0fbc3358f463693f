// The step-grid panel of the selected-object toolbar, shown while a source is
// selected: a one-line step grid on the source's sequencer track (selecting a
// source makes its track the sequencer's current one) and, at the right end,
// the ADVANCED button that asks the toolbar to open or close the advanced
// source panel. The toolbar tells the panel whether that panel is open.
//
// Size: ShapeToolbarLayout::width() × 50r; the grid's frame is 50r narrower
// but widens with the pattern's step count, so the button stays on top of it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "app/controls/MButton.h"
#include "platform/foundation/ObserverToken.h"
#include "stagetools/strips/StageToolsStrip.h"
#include "stagetools/toolbars/StepsMatrixView.h"

class StageToolsShapeRepeaterView : public StageToolsStrip {
 public:
  StageToolsShapeRepeaterView();
  ~StageToolsShapeRepeaterView() override;

  // "minus" while the advanced panel is open, "plus" otherwise.
  void updateadvancedbutton(bool open);
  // The ADVANCED button was pressed.
  void advanced();
  // The step grid, for a press just left of its first step.
  std::shared_ptr<tarvo::View> reachhit(tarvo::Point p) override;

  StepsMatrixView* stepsmatrixview() const { return stepsmatrixview_.get(); }
  MButton* advancedbutton() const { return advancedbutton_.get(); }
  const std::string& advancedimage() const { return advancedimage_; }
  tarvo::View* bgview() const { return bgview_.get(); }

 private:
  std::shared_ptr<tarvo::View> bgview_;
  std::shared_ptr<StepsMatrixView> stepsmatrixview_;
  std::shared_ptr<MButton> advancedbutton_;
  std::string advancedimage_;
  std::vector<tarvo::ObserverToken> observers_;
};
