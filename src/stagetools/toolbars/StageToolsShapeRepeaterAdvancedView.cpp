/*
 * Stacks three bars in two rows over a dark backing and keeps their readings in step with the
 * selected object. Every refresh goes through updatebars(): show() calls it before the strip
 * appears, and the observer calls it when a notification names the selected object while the panel
 * is visible. The panel holds no values of its own.
 */
#include "stagetools/toolbars/StageToolsShapeRepeaterAdvancedView.h"

#include "app/controls/ControlsLook.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/StageNotifications.h"
#include "stage/world/MStage.h"
#include "stagetools/toolbars/ShapeToolbarLayout.h"

using namespace tarvo;

namespace {

// Unscaled layout units, multiplied by uiratio where used. The two rows and the gap make the frame
// height, 2 x 50 + 2 = 102.
constexpr double kRow = 50, kGap = 2, kAngleWidth = 150;

// Whether the notification's object is the current stage's selected object.
bool isselected(const Notification& n) {
  // Objects are compared by address. The test of `selected` comes first, so a notification without
  // an object does not match an empty selection.
  const auto& stage = UIController::instance().stage;
  if (!stage) return false;
  const auto selected = stage->getselectionobject();
  return selected && n.object.asObject().get() == selected.get();
}

}  // namespace

StageToolsShapeRepeaterAdvancedView::StageToolsShapeRepeaterAdvancedView()
    : StageToolsStrip(
          Rect{0, 0, ShapeToolbarLayout::width(), (2 * kRow + kGap) * UIController::instance().uiratio}) {
  const UIController& ui = UIController::instance();
  const double r = ui.uiratio;
  const double W = bounds().size.width, H = bounds().size.height;

  // Added first so that it lies behind the bars and shows through only in the gaps.
  lineview_ = std::make_shared<View>(Rect{0, 0, W, H});
  lineview_->setBackgroundColor(ControlsLook::nearblack);
  lineview_->setUserInteractionEnabled(false);
  addSubview(lineview_);

  const double y2 = (kRow + kGap) * r;
  lifetimesliderbar_ = std::make_shared<SliderBar>(Rect{0, 0, W, kRow * r});
  lifetimesliderbar_->setCustomfontsize(24);
  lifetimesliderbar_->updateWithRole(SliderBar::Lifetime);
  addSubview(lifetimesliderbar_);

  // Stops one gap short of the angle bar: with W = 400r it ends at 400r - 152r = 248r, and the
  // angle bar starts at 250r.
  impulsesliderbar_ = std::make_shared<SliderBar>(Rect{0, y2, W - (kAngleWidth + kGap) * r, kRow * r});
  impulsesliderbar_->setCustomfontsize(ui.language == "ja" ? 20 : 24);
  impulsesliderbar_->updateWithRole(SliderBar::Impulse);
  addSubview(impulsesliderbar_);

  anglesliderbar_ =
      std::make_shared<SliderBarAngle>(Rect{W - kAngleWidth * r, y2, kAngleWidth * r, kRow * r});
  addSubview(anglesliderbar_);

  observers_.push_back(NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kStagetoolsShaperepeateradvancedUpdate, [this](const Notification& n) {
        // Changes that arrive while hidden can be skipped because show() refreshes all the bars
        // anyway.
        if (visible() && isselected(n)) updatebars();
      }));
}

StageToolsShapeRepeaterAdvancedView::~StageToolsShapeRepeaterAdvancedView() = default;

void StageToolsShapeRepeaterAdvancedView::show() {
  updatebars();
  StageToolsStrip::show();
}

void StageToolsShapeRepeaterAdvancedView::updatebars() {
  lifetimesliderbar_->update();
  impulsesliderbar_->update();
  anglesliderbar_->update();
}
