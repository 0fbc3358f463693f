/*
 * Builds a strip holding a range bar with a thin cursor view laid over it. A posted value goes
 * straight from the notification to updatelfovalue(), which slides the cursor, while show()
 * refreshes the bar before the strip appears.
 */
#include "stagetools/toolbars/StageToolsShapeLfoView.h"

#include "app/controls/ControlsLook.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/StageNotifications.h"

using namespace tarvo;

StageToolsShapeLfoView::StageToolsShapeLfoView(double width)
    : StageToolsStrip(Rect{0, 0, width, 50 * UIController::instance().uiratio}) {
  const double r = UIController::instance().uiratio;
  const double W = width, H = 50 * r;
  rangesliderbar_ = std::make_shared<RangeSliderBar>(Rect{0, 0, W, H});
  rangesliderbar_->updateWithRole(RangeSliderBar::kRoleLfoRange);
  addSubview(rangesliderbar_);
  lfovalueview_ = std::make_shared<View>(Rect{0, 0, 4 * r, 50 * r});
  lfovalueview_->setBackgroundColor(ControlsLook::nearblack);
  // The cursor lies over the bar, so it must let touches through for the bar to be dragged beneath
  // it.
  lfovalueview_->setUserInteractionEnabled(false);
  addSubview(lfovalueview_);
  observer_ = NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kStagetoolsLfoUpdatevalue,
      [this](const Notification& n) { updatelfovalue(n.object.asReal()); });
}

StageToolsShapeLfoView::~StageToolsShapeLfoView() = default;

void StageToolsShapeLfoView::show() {
  rangesliderbar_->update();
  StageToolsStrip::show();
}

void StageToolsShapeLfoView::updatelfovalue(double v) {
  // Values posted while hidden are dropped, so the cursor reappears where it last stood and moves
  // with the next post.
  if (!visible()) return;
  const Point c = lfovalueview_->center();
  // The cursor's centre is placed, not its edge: v = 0.25 on a bar 400 wide gives x = 100, and at
  // 0 half the cursor hangs over the left end. v is not clamped here.
  lfovalueview_->setCenter({v * rangesliderbar_->bounds().size.width, c.y});
}
