/*
 * Lays two effect panels side by side, each over its own shadow picture, and opens or closes them
 * on a pair of notifications. Both panels share one frame formula, from which the popup's size and
 * the shadows' places are also derived, so a change to panelframe moves everything together.
 * refresh reloads the panels from the model and sets the shadow picture, which closed takes away
 * again.
 */
#include "stagetools/popups/StageToolsFxView.h"

#include "app/AppNotifications.h"
#include "app/shell/AppServices.h"
#include "app/shell/UIController.h"
#include "platform/ui/Image.h"
#include "stagetools/StageToolsActions.h"

using namespace tarvo;

namespace {

// The panels' frames inside the content: side by side, 350 points high
// scaled on phones only.
Rect panelframe(int slot) {
  const UIController& ui = UIController::instance();
  // The step between slots exceeds the panel's width, which leaves a gap of 20 points here and 10
  // in the other layout.
  if (ui.plateform == 0) return Rect{slot * 420.0, 0, 400, 350};
  return Rect{slot * 240.0, 0, 230, 350 * ui.uiratio};
}

// The popup ends where the second panel does: 420 + 400 = 820 wide in the first layout, 240 + 230
// = 470 in the other.
Rect fxpopupframe() {
  const Rect last = panelframe(1);
  return Rect{0, 0, last.maxX(), last.maxY()};
}

// A shadow reaches 10 points beyond its panel on every side.
Rect shadowframe(const Rect& panel) {
  return Rect{panel.minX() - 10, panel.minY() - 10, panel.size.width + 20, panel.size.height + 20};
}

}  // namespace

StageToolsFxView::StageToolsFxView() : StageToolsPopup(POPUP_FX, fxpopupframe()) {
  // The shadows are added before contentview_, so they stay beneath the panels.
  shadowleftimgview_ = std::make_shared<ImageView>(shadowframe(panelframe(0)));
  shadowrightimgview_ = std::make_shared<ImageView>(shadowframe(panelframe(1)));
  addSubview(shadowleftimgview_);
  addSubview(shadowrightimgview_);
  contentview_ = std::make_shared<View>(bounds());
  addSubview(contentview_);
  fx1panelview_ = std::make_shared<StageToolsFxPanelView>(panelframe(0), 0);
  fx2panelview_ = std::make_shared<StageToolsFxPanelView>(panelframe(1), 1);
  contentview_->addSubview(fx1panelview_);
  contentview_->addSubview(fx2panelview_);

  NotificationCenter& nc = NotificationCenter::defaultCenter();
  observers_.push_back(
      nc.addObserver(AppNotifications::kStagetoolsfxShow, [this](const Notification&) { show(); }));
  observers_.push_back(
      nc.addObserver(AppNotifications::kStagetoolsfxHide, [this](const Notification&) { hide(); }));
}

StageToolsFxView::~StageToolsFxView() {
  fx1panelview_->removeFromSuperview();
  fx2panelview_->removeFromSuperview();
}

void StageToolsFxView::show() {
  open();
}

void StageToolsFxView::hide() {
  close(0.15);
}

void StageToolsFxView::refresh() {
  fx1panelview_->show();
  fx2panelview_->show();
  const ImageRef shadow = Image::named("uishadow_square");
  shadowleftimgview_->setImage(shadow);
  shadowrightimgview_->setImage(shadow);
}

void StageToolsFxView::closed() {
  // The picture is not held while the popup is closed; refresh sets it again.
  shadowleftimgview_->setImage(nullptr);
  shadowrightimgview_->setImage(nullptr);
  AppServices::checktoolsaction(StageToolsActions::kFxClosed);
}
