// Pan: translation is measured in window space and mapped into the asked
// view's space as a vector; the velocity is smoothed over recent moves.
#include "platform/ui/PanRecognizer.h"

#include "platform/ui/View.h"

namespace tarvo {
namespace {
Point vectorInView(Point v, const View* view) {
  if (!view) return v;
  Point a = view->convertPointFrom({0, 0}, nullptr), b = view->convertPointFrom(v, nullptr);
  return b - a;
}
}  // namespace

Point PanRecognizer::translationInView(const View* v) const {
  return vectorInView(lastTouch_.windowLocation - start_, v);
}

void PanRecognizer::setTranslation(Point t, const View* v) {
  Point inWindow = v ? v->convertPointTo(t, nullptr) - v->convertPointTo({0, 0}, nullptr) : t;
  start_ = lastTouch_.windowLocation - inWindow;
}

Point PanRecognizer::velocityInView(const View* v) const {
  return vectorInView(velocity_, v);
}

void PanRecognizer::began(const Touch& t) {
  if (state() != State::Possible || numberOfTouches() > 1) return;
  start_ = last_ = t.windowLocation;
  lastTime_ = t.timestamp;
  velocity_ = {};
}

void PanRecognizer::moved(const Touch& t) {
  double dt = t.timestamp - lastTime_;
  if (dt > 1e-6) {
    Point inst = (t.windowLocation - last_) * (1 / dt);
    velocity_ = velocity_ * 0.2 + inst * 0.8;
  }
  last_ = t.windowLocation;
  lastTime_ = t.timestamp;
  if (state() == State::Possible) {
    if ((t.windowLocation - start_).length() > threshold) {
      start_ = t.windowLocation - (t.windowLocation - start_);
      setState(State::Began);
    }
  } else {
    setState(State::Changed);
  }
}

void PanRecognizer::ended(const Touch& t) {
  // A finger held still before lifting has no velocity left.
  if (t.timestamp - lastTime_ > 0.05) velocity_ = {};
  if (isActive())
    setState(State::Ended);
  else
    setState(State::Failed);
}

}  // namespace tarvo
