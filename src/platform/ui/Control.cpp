// Control event tracking for one touch at a time.
#include "platform/ui/Control.h"

namespace tarvo {

// A touch that begins on an enabled, idle control is remembered by its id, and later calls act on
// that id alone until it ends or is cancelled. Each phase updates the highlight first and then
// runs the handlers of the matching event through sendActions.
void Control::sendActions(ControlEvent e) {
  auto it = handlers_.find(e);
  if (it == handlers_.end()) return;
  auto self = shared_from_this();  // a handler may remove this control
  // The handlers run from a copy, so one that adds or removes targets cannot upset the loop; its
  // change counts from the next send.
  auto list = it->second;
  for (auto& h : list) h(*this);
}

void Control::touchesBegan(const TouchSet& touches, const Event&) {
  if (!enabled_ || tracking_ || touches.empty()) return;
  tracking_ = true;
  trackedId_ = touches.front()->id;
  setHighlighted(true);
  sendActions(ControlEvent::TouchDown);
}

void Control::touchesMoved(const TouchSet& touches, const Event&) {
  if (!tracking_) return;
  for (const Touch* t : touches) {
    if (t->id != trackedId_) continue;
    bool inside = nearInside(t->locationInView(this));
    setHighlighted(inside);
    sendActions(inside ? ControlEvent::TouchDragInside : ControlEvent::TouchDragOutside);
  }
}

void Control::touchesEnded(const TouchSet& touches, const Event&) {
  if (!tracking_) return;
  for (const Touch* t : touches) {
    if (t->id != trackedId_) continue;
    // Tracking is cleared before the handlers run, so they see the control idle and ready for a
    // new touch.
    tracking_ = false;
    trackedId_ = -1;
    setHighlighted(false);
    sendActions(nearInside(t->locationInView(this)) ? ControlEvent::TouchUpInside
                                                    : ControlEvent::TouchUpOutside);
  }
}

void Control::touchesCancelled(const TouchSet& touches, const Event&) {
  if (!tracking_) return;
  for (const Touch* t : touches) {
    if (t->id != trackedId_) continue;
    tracking_ = false;
    trackedId_ = -1;
    setHighlighted(false);
    sendActions(ControlEvent::TouchCancel);
  }
}

}  // namespace tarvo
