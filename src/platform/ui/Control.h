// Base of the touchable controls: tracks its touch and sends control events to
// its handlers: touch down, drag inside/outside, touch up inside/outside (a lift
// within 70 points of the bounds counts as inside, as on the platform), cancel
// and value changed. Highlighted while the finger is inside; a disabled
// control swallows touches without sending events.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "platform/ui/View.h"

namespace tarvo {

enum class ControlEvent {
  TouchDown,
  TouchDragInside,
  TouchDragOutside,
  TouchUpInside,
  TouchUpOutside,
  TouchCancel,
  ValueChanged
};

class Control : public View {
 public:
  using Handler = std::function<void(Control&)>;
  static constexpr double kTouchSlop = 70;

  Control() = default;
  explicit Control(const Rect& frame) : View(frame) {}

  void addTarget(ControlEvent e, Handler h) { handlers_[e].push_back(std::move(h)); }
  void removeTargets(ControlEvent e) { handlers_.erase(e); }
  void sendActions(ControlEvent e);

  bool isEnabled() const { return enabled_; }
  virtual void setEnabled(bool e) { enabled_ = e; }
  bool isSelected() const { return selected_; }
  virtual void setSelected(bool s) { selected_ = s; }
  bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool h) { highlighted_ = h; }
  bool isTracking() const { return tracking_; }

  void touchesBegan(const TouchSet& touches, const Event& event) override;
  void touchesMoved(const TouchSet& touches, const Event& event) override;
  void touchesEnded(const TouchSet& touches, const Event& event) override;
  void touchesCancelled(const TouchSet& touches, const Event& event) override;

 private:
  bool nearInside(Point p) const { return bounds().insetBy(-kTouchSlop, -kTouchSlop).contains(p); }
  std::map<ControlEvent, std::vector<Handler>> handlers_;
  bool enabled_ = true, selected_ = false, highlighted_ = false, tracking_ = false;
  long trackedId_ = -1;
};

}  // namespace tarvo
