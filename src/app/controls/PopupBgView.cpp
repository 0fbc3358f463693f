// Dim layer: black at 0.35 (0.6 for export), fades in over 0.2 s and out
// over 0.15 s. A tap closes kit sets, mixer, effects, settings and the scale
// editor; kits and the import popups close only by their own buttons.
#include "app/controls/PopupBgView.h"

#include "app/AppNotifications.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"

using namespace tarvo;

// Dims the page behind a popup and turns taps on it into closing. The view starts transparent with
// a button over its whole area, and two notifications drive show and hide. Both show and bgtouch
// read currentpopup at the moment they run, so it must be set before the show notification is
// posted.
PopupBgView::PopupBgView() {
  const auto& ui = UIController::instance();
  setFrame({0, 0, ui.screensize.width, ui.screensize.height});
  setCenter({ui.screensize.width / 2, ui.screensize.height / 2});
  setBackgroundColor(Color::black().withAlpha(0.35));
  setAlpha(0);
  bgbutton_ = std::make_shared<Button>(bounds());
  bgbutton_->addTarget(ControlEvent::TouchUpInside, [this](Control&) { bgtouch(); });
  addSubview(bgbutton_);
  if (ui.isiPhoneX()) {
    // Replaces the frame and centre set above. The button was sized from the earlier bounds, so it
    // needs the new frame too.
    setFrame({0, 0, ui.screensize.width + 125, 320});
    bgbutton_->setFrame({0, 0, ui.screensize.width + 125, 320});
  }
  auto& nc = NotificationCenter::defaultCenter();
  observers_.push_back(
      nc.addObserver(AppNotifications::kPopupBgShow, [this](const Notification&) { show(); }));
  observers_.push_back(
      nc.addObserver(AppNotifications::kPopupBgHide, [this](const Notification&) { hide(); }));
}

PopupBgView::~PopupBgView() {
  // The target captures this, so it must not stay on a button that outlives the view.
  bgbutton_->removeTargets(ControlEvent::TouchUpInside);
}

void PopupBgView::show() {
  const int p = UIController::instance().currentpopup;
  setBackgroundColor(Color::black().withAlpha(p == POPUP_EXPORT ? 0.6 : 0.35));
  // The lock holds the bar while it has no parent, so taking it out cannot destroy it before it is
  // inserted again.
  auto bar = commandview_.lock();
  if (bar && superview()) {
    bar->removeFromSuperview();
    if (p == POPUP_EXPORT)
      superview()->insertSubviewBelow(bar, this);
    else
      superview()->insertSubviewAbove(bar, this);
  }
  Animator::shared().animate(AnimationOptions{0.2, 0, AnimationCurve::EaseIn, "popupbgshow"},
                             [this] { setAlpha(1); });
}

void PopupBgView::hide() {
  Animator::shared().animate(AnimationOptions{0.15, 0, AnimationCurve::EaseOut, "popupbghide"},
                             [this] { setAlpha(0); });
}

void PopupBgView::bgtouch() {
  auto& ui = UIController::instance();
  switch (ui.currentpopup) {
    case POPUP_KITS:
    case POPUP_IMPORT:
    case POPUP_DOCUMENTS_IMPORT:
    case POPUP_TRIM:
    case POPUP_CLOUD_IMPORT:
    case POPUP_MICROPHONE: break;
    case POPUP_KITSETS:
    case POPUP_MIXER:
    case POPUP_FX:
    case POPUP_SETTINGS:
    case POPUP_SCALE_EDITOR:
      hide();
      ui.popuphideifneeded();
      break;
    // For other values only the dim layer fades; no popup is asked to close.
    default: hide(); break;
  }
}
