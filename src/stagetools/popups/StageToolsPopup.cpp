/*
 * Runs the opening and closing of a popup around one shared value, UIController's currentpopup.
 * Both ways of opening record the id, call refresh and fade in; close clears the id at once and
 * leaves closed() to the end of the fade. Since the id changes before the animation runs, isopen()
 * already tells the new state while the popup is still fading.
 */
#include "stagetools/popups/StageToolsPopup.h"

#include "app/AppNotifications.h"
#include "app/shell/UIController.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Animator.h"

using namespace tarvo;

StageToolsPopup::StageToolsPopup(int popupid, const Rect& frame) : View(frame), popupid_(popupid) {
  // Starts invisible; the fade in is what first shows it.
  setAlpha(0);
  centreonpage();
}

bool StageToolsPopup::isopen() const {
  return UIController::instance().currentpopup == popupid_;
}

void StageToolsPopup::centreonpage() {
  const UIController& ui = UIController::instance();
  setCenter(
      {ui.screensize.width / 2 + (ui.isiPhoneX() ? 62.5 : 0), ui.screensize.height / 2 - ui.popup_vgap});
}

bool StageToolsPopup::open(bool closeothers) {
  UIController& ui = UIController::instance();
  if (ui.currentpopup == popupid_) return false;
  // Must come before the id is replaced: the close of the other popup returns early once
  // currentpopup no longer holds its id.
  if (closeothers) ui.popuphideifneeded();
  NotificationCenter::defaultCenter().post(AppNotifications::kPopupBgShow);
  ui.currentpopup = popupid_;
  ui.popupfullscreencheck();
  fadein(0.3);
  return true;
}

bool StageToolsPopup::openinplace(double duration) {
  UIController& ui = UIController::instance();
  if (ui.currentpopup == popupid_) return false;
  ui.currentpopup = popupid_;
  fadein(duration);
  return true;
}

void StageToolsPopup::fadein(double duration) {
  // Runs with the id already recorded, so isopen() is true inside refresh, and before the
  // animation, so the old values are never faded in.
  refresh();
  Animator::shared().animate(AnimationOptions{duration, 0, AnimationCurve::EaseOut, {}},
                             [this] { setAlpha(0.9); });
}

void StageToolsPopup::close(double duration) {
  UIController& ui = UIController::instance();
  // A late or repeated close must not clear another popup's id.
  if (ui.currentpopup != popupid_) return;
  ui.popupfullscreenrestore();
  ui.currentpopup = 0;
  fadeout(duration);
}

void StageToolsPopup::fadeout(double duration) {
  std::weak_ptr<View> weak = weak_from_this();
  Animator::shared().animate(
      AnimationOptions{duration, 0, AnimationCurve::EaseIn, {}}, [this] { setAlpha(0); },
      [weak](bool) {
        // A popup destroyed during the fade gives no pointer here and is skipped. One that hands
        // over without close must have its id replaced before the fade ends, or isopen() still
        // holds and closed() is not called.
        if (auto self = std::static_pointer_cast<StageToolsPopup>(weak.lock()))
          if (!self->isopen()) self->closed();
      });
}
