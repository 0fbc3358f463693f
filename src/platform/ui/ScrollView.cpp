// Scroll view motion: drags move the offset by the finger's translation,
// clamped to the content (no bounce); releases either snap to a page (ease-out
// over 0.3 s), ease out onto a stop, or decelerate exponentially
// (speed × rate^ms) until under 10 points per second or at an edge.
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Window.h"

namespace tarvo {

// Scrolls by moving the origin of the view's bounds, which setOffsetInternal alone writes. Drags
// set the offset directly from the finger's translation; a release, a wheel notch or an animated
// call instead records a motion that tick() advances. There is one motion at a time and one ticker
// for it, so starting another overwrites the fields and keeps the ticker. Callbacks run
// synchronously in the middle of this work, with the end of dragging reported before the motion
// that follows it starts.
ScrollView::ScrollView() : wheelStep_(Window::kWheelStep) {
  pan_ = std::make_shared<PanRecognizer>([this](GestureRecognizer& g) { handlePan(g); });
  addGestureRecognizer(pan_);
  setClipsToBounds(true);
}

ScrollView::ScrollView(const Rect& frame) : ScrollView() {
  setFrame(frame);
}

ScrollView::~ScrollView() {
  if (ticker_) Animator::shared().removeTicker(ticker_);
}

Point ScrollView::maxContentOffset() const {
  Size b = bounds().size;
  return {std::max(0.0, contentSize_.width - b.width), std::max(0.0, contentSize_.height - b.height)};
}

// Content smaller than the view has a maximum of 0, which pins that axis to 0.
Point ScrollView::clamp(Point p) const {
  Point m = maxContentOffset();
  return {std::clamp(p.x, 0.0, m.x), std::clamp(p.y, 0.0, m.y)};
}

// An unchanged offset reports no scroll. The bounds are set without animation because tick()
// already supplies the steps in between.
void ScrollView::setOffsetInternal(Point p) {
  Rect b = bounds();
  if (b.origin == p) return;
  b.origin = p;
  Animator::shared().performWithoutAnimation([&] { setBounds(b); });
  if (onDidScroll) onDidScroll(*this);
}

// The target is used as given, whereas scrollBy() clamps its result.
void ScrollView::setContentOffset(Point p, bool animated) {
  stopMotion();
  if (!animated) {
    setOffsetInternal(p);
    return;
  }
  startMotion(p, 0.3, false);
}

void ScrollView::scrollBy(Point delta) {
  stopMotion();
  const Point o = contentOffset();
  setOffsetInternal(clamp({o.x + delta.x, o.y + delta.y}));
}

void ScrollView::setStops(double first, double spacing) {
  stopFirst_ = first;
  // A spacing of 0 or less turns the stops off.
  stopSpacing_ = std::max(0.0, spacing);
  wheelRest_ = 0;
}

double ScrollView::nearestStop(double x) const {
  const double maxX = maxContentOffset().x;
  if (stopSpacing_ <= 0) return std::clamp(x, 0.0, maxX);
  const double k = std::round((std::clamp(x, 0.0, maxX) - stopFirst_) / stopSpacing_);
  // With the first stop at 20, a spacing of 100 and a maximum of 300, 180 gives k = 2 and rests on
  // 220, while 290 gives 320, which the clamp brings back to the content's edge at 300.
  return std::clamp(stopFirst_ + k * stopSpacing_, 0.0, maxX);
}

bool ScrollView::scrollWheel(Point p, double dx, double dy) {
  if (!isScrollEnabled()) return View::scrollWheel(p, dx, dy);
  if (stopSpacing_ <= 0 && !paging_) {
    scrollBy({-dx * wheelStep_, -dy * wheelStep_});
    return true;
  }
  // A row with stops or pages takes both wheels; toward the user, or to the
  // right, shows the next one.
  const double notches = dx + dy;
  if (wheelRest_ * notches < 0) wheelRest_ = 0;  // turned back: what was left over goes
  wheelRest_ += notches;
  // Fine wheels send fractions of a notch: three events of 0.4 add up to 1.2, which moves one step
  // and keeps 0.2 for later.
  const double whole = std::trunc(wheelRest_);
  wheelRest_ -= whole;
  if (whole == 0) return true;
  if (paging_) {
    stepPages(int(-whole));
    return true;
  }
  // From the stop the content rests on or is on its way to.
  const double at = motion_ == Motion::Animate ? to_.x : nearestStop(contentOffset().x);
  const double target = nearestStop(at - whole * stopSpacing_);
  if (target != contentOffset().x) startMotion({target, contentOffset().y}, 0.3, false);
  return true;
}

void ScrollView::stepPages(int pages) {
  const double w = bounds().size.width;
  if (!paging_ || w <= 0) return;
  // Counting from the target of a running animation lets quick steps add up: with pages of 300, a
  // step forward while on the way to 600 goes to 900.
  const double at = motion_ == Motion::Animate ? to_.x : contentOffset().x;
  const double target = std::clamp((std::round(at / w) + pages) * w, 0.0, maxContentOffset().x);
  if (target == at) return;
  startMotion({target, contentOffset().y}, 0.3, false);
  // Has to follow startMotion(), which clears the flag; it makes tick() report the page once the
  // animation ends.
  motionSettles_ = true;
}

Point ScrollView::restingPoint(Point from, Point velocity) const {
  // Speed × rate^ms decays over a distance of speed / (−1000 ln rate).
  const double k = decelerationRate > 0 && decelerationRate < 1 ? -1000 * std::log(decelerationRate) : 0;
  // A rate of 0.998 gives k of about 2, so 1000 points per second coasts about 500 points. A rate
  // outside 0 to 1 leaves k at 0, and the velocity is ignored.
  return k > 0 ? clamp(from + velocity * (1 / k)) : clamp(from);
}

void ScrollView::releaseToStop(Point velocity) {
  const Point cur = contentOffset();
  const Point target{nearestStop(restingPoint(cur, velocity).x), cur.y};
  const bool moves = !(target == cur);
  if (onDidEndDragging) onDidEndDragging(*this, moves);
  if (!moves) return;
  // As fast as it was let go at first, easing out onto the stop.
  const double speed = std::fabs(velocity.x), distance = std::fabs(target.x - cur.x);
  // 100 points at 340 points per second take 0.5 s; a release without speed takes the full second.
  startMotion(target, std::clamp(speed > 0 ? 1.7 * distance / speed : 1.0, 0.3, 1.0), true);
}

void ScrollView::handlePan(GestureRecognizer& g) {
  // Keeps the view alive should a callback drop its last other reference; the view must therefore
  // be owned by a shared_ptr.
  auto keep = shared_from_this();
  switch (g.state()) {
    case GestureRecognizer::State::Began:
      stopMotion();
      dragging_ = true;
      dragStart_ = contentOffset();
      if (onWillBeginDragging) onWillBeginDragging(*this);
      // The translation already exceeds the pan's threshold here, so the first offset is applied
      // at once.
      [[fallthrough]];
    case GestureRecognizer::State::Changed: {
      Point t = pan_->translationInView(this);
      Point m = maxContentOffset();
      // Measured from the drag's start and not step by step: from offset 50, a finger 80 to the
      // right gives -30, clamped to 0, and the content moves again only when the finger is back
      // within 50. An axis with nothing to scroll ignores the finger.
      Point target = dragStart_ - Point{m.x > 0 ? t.x : 0, m.y > 0 ? t.y : 0};
      setOffsetInternal(clamp(target));
      break;
    }
    case GestureRecognizer::State::Ended:
    case GestureRecognizer::State::Cancelled: {
      dragging_ = false;
      Point v = pan_->velocityInView(this) * -1;  // content moves against the finger
      // A cancelled drag ends like a release without speed, so paged content still goes to the
      // nearest page.
      if (g.state() == GestureRecognizer::State::Cancelled) v = {};
      Point cur = contentOffset();
      if (paging_) {
        Size page = bounds().size;
        // A flick turns one page on from where the drag began; a slower
        // release settles on the page nearest to where it was let go.
        auto snap = [](double off, double size, double vel, double start, double maxOff) {
          if (size <= 0) return off;
          double base = off / size, startPage = std::round(start / size);
          double target = std::round(base);
          // With pages of 300 and a drag from 300 to 420, base is 1.4: a flick forward goes to
          // page 2, at 600, and a slow release back to page 1, at 300.
          if (vel > kFlickSpeed) target = std::min(std::ceil(base), startPage + 1);
          if (vel < -kFlickSpeed) target = std::max(std::floor(base), startPage - 1);
          return std::clamp(target * size, 0.0, std::max(0.0, maxOff));
        };
        Point m = maxContentOffset();
        Point target{snap(cur.x, page.width, v.x, dragStart_.x, m.x),
                     snap(cur.y, page.height, v.y, dragStart_.y, m.y)};
        bool moves = !(target == cur);
        if (onDidEndDragging) onDidEndDragging(*this, moves);
        if (moves)
          startMotion(target, 0.3, true);
        else if (onDidSettleOnPage)
          onDidSettleOnPage(*this);  // let go right on a page: settled there
      } else if (stopSpacing_ > 0) {
        releaseToStop(v);
      } else {
        Point m = maxContentOffset();
        // Speed along an axis that cannot scroll must not count towards the 10 points per second
        // below.
        if (m.x == 0) v.x = 0;
        if (m.y == 0) v.y = 0;
        bool moves = v.length() > 10;
        if (onDidEndDragging) onDidEndDragging(*this, moves);
        if (moves) startDeceleration(v);
      }
      break;
    }
    default: break;
  }
}

void ScrollView::startMotion(Point target, double duration, bool fromRelease) {
  motion_ = Motion::Animate;
  motionFromRelease_ = fromRelease;
  motionSettles_ = false;
  decelerating_ = fromRelease;
  // Starting from the current offset lets a redirected motion go on without a jump.
  from_ = contentOffset();
  to_ = target;
  elapsed_ = 0;
  duration_ = duration;
  if (!ticker_) ticker_ = Animator::shared().addTicker([this](double, double dt) { tick(dt); });
}

void ScrollView::startDeceleration(Point velocity) {
  motion_ = Motion::Decelerate;
  motionFromRelease_ = true;
  motionSettles_ = false;
  decelerating_ = true;
  velocity_ = velocity;
  if (!ticker_) ticker_ = Animator::shared().addTicker([this](double, double dt) { tick(dt); });
}

void ScrollView::stopMotion() {
  motion_ = Motion::None;
  decelerating_ = false;
  if (ticker_) Animator::shared().removeTicker(ticker_);
  ticker_ = 0;
}

void ScrollView::tick(double dt) {
  auto keep = shared_from_this();
  // Copied first because callbacks further down can start another motion, which overwrites both
  // fields.
  const bool fromRelease = motionFromRelease_, settles = motionSettles_;
  bool finished = false;
  if (motion_ == Motion::Animate) {
    elapsed_ += dt;
    // A duration of 0 goes straight to the end of the curve.
    double k = Animator::curveValue(fromRelease ? AnimationCurve::EaseOut : AnimationCurve::EaseInOut,
                                    duration_ > 0 ? elapsed_ / duration_ : 1);
    setOffsetInternal(from_ + (to_ - from_) * k);
    finished = elapsed_ >= duration_;
  } else if (motion_ == Motion::Decelerate) {
    Point next = contentOffset() + velocity_ * dt;
    Point clamped = clamp(next);
    // Reaching an edge stops that axis only; the other one coasts on.
    if (clamped.x != next.x) velocity_.x = 0;
    if (clamped.y != next.y) velocity_.y = 0;
    // Raising the rate to the elapsed milliseconds makes the decay independent of the frame rate:
    // at 0.998, a 16 ms frame keeps about 97% of the speed.
    velocity_ = velocity_ * std::pow(decelerationRate, dt * 1000);
    setOffsetInternal(clamped);
    finished = velocity_.length() < 10;
  }
  if (!finished) return;
  // Stopped before the callbacks below, so that a motion they start is not cancelled here.
  stopMotion();
  if (fromRelease) {
    if (onDidEndDecelerating) onDidEndDecelerating(*this);
    if (paging_ && onDidSettleOnPage) onDidSettleOnPage(*this);
  } else {
    if (settles && onDidSettleOnPage) onDidSettleOnPage(*this);
    if (onDidEndScrollingAnimation) onDidEndScrollingAnimation(*this);
  }
}

}  // namespace tarvo
