// Base of the gesture recognizers. The window gives a recognizer the touches
// that begin on its view or the view's descendants, before the hit view gets
// them. A recognizer starts in Possible; a continuous one moves to Began,
// Changed, then Ended or Cancelled, or fails. When it begins and
// `cancelsTouchesInView` is set, the window cancels those touches in their
// views and fails the other recognizers watching them. The action runs on
// Began, Changed, Ended and Cancelled. When its touches are over it returns
// to Possible.
#pragma once

#include <functional>
#include <vector>

#include "platform/ui/Touch.h"

namespace tarvo {

class View;

class GestureRecognizer {
 public:
  enum class State { Possible, Began, Changed, Ended, Cancelled, Failed };
  using Action = std::function<void(GestureRecognizer&)>;

  explicit GestureRecognizer(Action action = {}) : action_(std::move(action)) {}
  virtual ~GestureRecognizer() = default;

  State state() const { return state_; }
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool e);
  bool cancelsTouchesInView() const { return cancelsTouches_; }
  void setCancelsTouchesInView(bool c) { cancelsTouches_ = c; }
  void setAction(Action a) { action_ = std::move(a); }
  View* view() const { return view_; }
  // Location of the first tracked touch (or the last one seen).
  Point locationInView(const View* v) const;
  size_t numberOfTouches() const { return touches_.size(); }

  // Window dispatch.
  void touchBegan(const Touch& t);
  void touchMoved(const Touch& t);
  void touchEnded(const Touch& t);
  void touchCancelled(const Touch& t);
  // Called by the window when another recognizer took the touch.
  void fail();
  bool tracks(long touchId) const;
  void attach(View* v) { view_ = v; }

 protected:
  virtual void began(const Touch&) {}
  virtual void moved(const Touch&) {}
  virtual void ended(const Touch&) {}
  virtual void cancelled(const Touch&);
  virtual void resetState() {}
  void setState(State s);
  bool isActive() const { return state_ == State::Began || state_ == State::Changed; }
  Touch lastTouch_;

 private:
  void forget(long id);
  Action action_;
  View* view_ = nullptr;
  State state_ = State::Possible;
  bool enabled_ = true, cancelsTouches_ = true;
  std::vector<long> touches_;
};

}  // namespace tarvo
