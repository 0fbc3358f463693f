/*
 * Lays a step grid and a button side by side and passes the button's press on as a notification.
 * The open or closed state is not decided here: advanced() only posts the request, and the
 * button's image changes when updateadvancedbutton() is called from outside. reachhit() lets the
 * grid claim presses that fall outside its steps.
 */
#include "stagetools/toolbars/StageToolsShapeRepeaterView.h"

#include "app/controls/ControlsLook.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/toolbars/ShapeToolbarLayout.h"

using namespace tarvo;

namespace {
constexpr const char* kOpenImage = "plus";
constexpr const char* kCloseImage = "minus";
}  // namespace

StageToolsShapeRepeaterView::StageToolsShapeRepeaterView()
    : StageToolsStrip(Rect{0, 0, ShapeToolbarLayout::width(), 50 * UIController::instance().uiratio}) {
  namespace N = StageToolsNotifications;
  const double r = UIController::instance().uiratio;
  const double W = bounds().size.width, H = bounds().size.height;

  bgview_ = std::make_shared<View>(Rect{0, 0, W, H});
  bgview_->setBackgroundColor(ControlsLook::nearblack);
  bgview_->setUserInteractionEnabled(false);
  addSubview(bgview_);

  stepsmatrixview_ = std::make_shared<StepsMatrixView>(Rect{0, 0, W - 50 * r, H}, 1);
  addSubview(stepsmatrixview_);

  // Added after the grid: the grid's frame reaches under the button.
  advancedimage_ = kOpenImage;
  // Starts with the image for a closed panel, which stays until updateadvancedbutton(true) is
  // called.
  advancedbutton_ =
      std::make_shared<MButton>(Rect{W - 50 * r, 0, 50 * r, 50 * r}, N::kRoleAdvanced, "", advancedimage_,
                                ControlsLook::nearblack, ControlsLook::darkhigh);
  advancedbutton_->addgap({0, 0});
  addSubview(advancedbutton_);

  // The press arrives through the notification centre by name, and the sender is not checked, so
  // any post of this name runs advanced().
  observers_.push_back(NotificationCenter::defaultCenter().addObserver(
      N::kMbuttonTouchupAdvanced, [this](const Notification&) { advanced(); }));
}

StageToolsShapeRepeaterView::~StageToolsShapeRepeaterView() {
  advancedbutton_->removeFromSuperview();
}

void StageToolsShapeRepeaterView::advanced() {
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kStagetoolsShapeRepeateradvancedshow);
}

std::shared_ptr<View> StageToolsShapeRepeaterView::reachhit(Point p) {
  // A strip that is hidden, disabled or almost fully transparent must not claim a press, so it
  // gives the grid no chance to answer.
  if (isHidden() || !isUserInteractionEnabled() || alpha() < 0.01) return nullptr;
  // p is in this strip's coordinates and has to be converted to the grid's own before the grid can
  // judge it.
  return stepsmatrixview_->reaches(stepsmatrixview_->convertPointFrom(p, this)) ? stepsmatrixview_ : nullptr;
}

void StageToolsShapeRepeaterView::updateadvancedbutton(bool open) {
  // The name is kept as well as drawn, so advancedimage() reports what the button currently shows.
  advancedimage_ = open ? kCloseImage : kOpenImage;
  advancedbutton_->updateimgwithfilepath(advancedimage_);
}
