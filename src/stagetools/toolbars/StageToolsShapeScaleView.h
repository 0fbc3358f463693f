// The scale-object toolbar panel: the song's custom scales as a sideways list
// (StageToolsShapeScaleElementView, one per scale, in the scale manager's
// order) and a plus button that opens the scale editor for a new scale. The
// list exists only while the panel shows and is rebuilt from the manager on
// "STAGETOOLS_SHAPE_SCALES_UPDATE". Height 50 x uiratio; the list scrolls when
// its elements, at least 150 x uiratio wide each, do not fit.
#pragma once

#include <memory>
#include <vector>

#include "app/controls/MButton.h"
#include "platform/foundation/ObserverToken.h"
#include "platform/ui/ScrollView.h"
#include "stagetools/strips/StageToolsStrip.h"
#include "stagetools/toolbars/ShapeToolbarLayout.h"
#include "stagetools/toolbars/StageToolsShapeScaleElementView.h"

class StageToolsShapeScaleView : public StageToolsStrip {
 public:
  explicit StageToolsShapeScaleView(double width = ShapeToolbarLayout::width());
  ~StageToolsShapeScaleView() override;

  void show() override;
  void hide() override;
  // Rebuilds the list from the scale manager's custom scales.
  void updatescales();
  // The plus button: opens the scale editor for a new scale.
  void addscale();

  tarvo::ScrollView* scalesscrollview() const { return scalesscrollview_.get(); }
  tarvo::View* scalesview() const { return scalesview_.get(); }
  MButton* addscalebutton() const { return addscalebutton_.get(); }
  const std::vector<std::shared_ptr<StageToolsShapeScaleElementView>>& elements() const { return elements_; }

 private:
  // Takes the elements out of the list. An element may be running the action
  // that asked for the rebuild, so they are released on the next turn of the
  // main run loop rather than here.
  void removeelements();

  std::shared_ptr<tarvo::ScrollView> scalesscrollview_;
  std::shared_ptr<tarvo::View> scalesview_;
  std::shared_ptr<MButton> addscalebutton_;
  std::vector<std::shared_ptr<StageToolsShapeScaleElementView>> elements_;
  std::vector<tarvo::ObserverToken> observers_;
};
