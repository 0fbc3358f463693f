/*
 * Draws one entry of the scale list and turns its three buttons into actions on the scale whose
 * index is stored in the view's tag. The arrows change the order in MScaleManager and then run
 * moved(), which refreshes the grid, has the list rebuilt and marks the song for saving. A tap on
 * the title only posts a request that carries the index. The colours and arrow images come from
 * update(), which asks the manager each time which scale is current.
 */
#include "stagetools/toolbars/StageToolsShapeScaleElementView.h"

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "audioengine/kits/MScaleManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Image.h"
#include "stage/StageNotifications.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"

using namespace tarvo;

StageToolsShapeScaleElementView::StageToolsShapeScaleElementView(const Rect& frame, int index,
                                                                 const std::string& title)
    : View(frame) {
  // left(), right(), edit() and iscurrent() all use this index, so the element is valid only as
  // long as the manager's order stays as it was when the element was built.
  setTag(index);
  const double r = UIController::instance().uiratio;
  const double w = frame.size.width, h = frame.size.height;
  // Leaves 30r at each end for the arrows: an element 150r wide has a title 90r wide.
  const Rect titleframe{30 * r, 0, w - 60 * r, h};
  title_ = std::make_shared<Label>(titleframe);
  title_->setText(title);
  title_->setTextAlignment(TextAlignment::Center);
  title_->setNumberOfLines(0);
  title_->setLineBreakMode(LineBreakMode::WordWrap);
  title_->setBackgroundColor(Color::clear());
  title_->setUserInteractionEnabled(false);
  addSubview(title_);

  // Covers exactly the label's frame. The label ignores touches, so a tap on the text reaches this
  // button.
  editbutton_ = std::make_shared<Button>(titleframe);
  editbutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { edit(); });
  addSubview(editbutton_);
  leftbutton_ = std::make_shared<Button>(Rect{0, 0, 30 * r, 50 * r});
  leftbutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { left(); });
  addSubview(leftbutton_);
  rightbutton_ = std::make_shared<Button>(Rect{w - 30 * r, 0, 30 * r, 50 * r});
  rightbutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { right(); });
  addSubview(rightbutton_);

  update();
  observer_ = NotificationCenter::defaultCenter().addObserver(
      StageNotifications::kStagetoolsShapeScaleelementUpdate, [this](const Notification&) { update(); });
}

StageToolsShapeScaleElementView::~StageToolsShapeScaleElementView() = default;

bool StageToolsShapeScaleElementView::iscurrent() const {
  return tag() == MScaleManager::instance().customscaleindex();
}

void StageToolsShapeScaleElementView::update() {
  const bool current = iscurrent();
  setBackgroundColor(current ? ControlsLook::cream : ControlsLook::nearblack);
  title_->setTextColor(current ? ControlsLook::nearblack : ControlsLook::cream);
  leftbutton_->setImage(Image::named(current ? "arrow_left_small_black" : "arrow_left_small"));
  rightbutton_->setImage(Image::named(current ? "arrow_right_small_black" : "arrow_right_small"));
  const double r = UIController::instance().uiratio;
  const double w = bounds().size.width;
  const double h = bounds().size.height, titlewidth = title_->bounds().size.width;
  // Both limits are exclusive: a width of exactly 200r gives 16, and exactly 150r gives 13. Each
  // update starts again from the width, so an earlier reduction does not stick.
  double size = w > 200 * r ? 18 : w > 150 * r ? 16 : 13;
  title_->setFont(Font(ControlsLook::fontMedium, size * r));
  // A long scale name that would wrap past the element's height takes the
  // next smaller size.
  for (double smaller : {16.0, 13.0})
    if (smaller < size && title_->textSize(titlewidth).height > h) {
      // Recording the new size and font lets the next pass measure again: a title starting at 18
      // may drop to 16 and then to 13. One starting at 13 has no smaller step and keeps it even if
      // it is too tall.
      size = smaller;
      title_->setFont(Font(ControlsLook::fontMedium, size * r));
    }
}

void StageToolsShapeScaleElementView::left() {
  MScaleManager::instance().moveleftcustomscale(tag());
  moved();
}

void StageToolsShapeScaleElementView::right() {
  MScaleManager::instance().moverightcustomscale(tag());
  moved();
}

// The panel rebuilds its list on this notification, which retires this
// element; the panel keeps it alive until this action has returned.
void StageToolsShapeScaleElementView::moved() {
  // The grid is refreshed before the post, since the post takes this element out of the list. The
  // save call after it is static and touches no member.
  if (auto& stage = UIController::instance().stage) stage->updategrid();
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kStagetoolsShapeScalesUpdate);
  AppServices::saveneeded();
}

void StageToolsShapeScaleElementView::edit() {
  // The index travels as the notification's object, telling the receiver which scale to open.
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsscaleShow, Value(tag()));
}
