// A view whose bounds origin is the offset into a larger content: dragging
// scrolls it (a pan recognizer that cancels the touch of a control inside when
// the drag starts), a release with speed decelerates, paging snaps to whole
// pages of the bounds size; offsets can also be set, optionally animated.
// Callbacks: will-begin-dragging, did-scroll, did-end-dragging (with whether
// motion follows), did-end-decelerating (only when motion after a release
// comes to rest, never for a release at rest or a set offset),
// did-settle-on-page (paged only: after every release, once the offset rests
// on a page, also when let go right on one, and after every page step of the
// wheel or of stepPages) and did-end-scrolling-animation (after an animated
// set, and after the wheel's move to a stop or a page).
#pragma once

#include <functional>
#include <memory>

#include "platform/ui/Animator.h"
#include "platform/ui/PanRecognizer.h"
#include "platform/ui/View.h"

namespace tarvo {

class ScrollView : public View {
 public:
  ScrollView();
  explicit ScrollView(const Rect& frame);
  ~ScrollView() override;

  Size contentSize() const { return contentSize_; }
  void setContentSize(Size s) { contentSize_ = s; }
  Point contentOffset() const { return bounds().origin; }
  void setContentOffset(Point p, bool animated = false);
  // Moves the offset by delta at once, kept inside the content.
  void scrollBy(Point delta);
  // The wheel: wheelStep() points a notch, or with stops or pages one stop or
  // page a notch of either wheel (turned toward the user, it shows the next one).
  bool scrollWheel(Point p, double dx, double dy) override;
  // Points a wheel notch moves the content (Window::kWheelStep unless set).
  double wheelStep() const { return wheelStep_; }
  void setWheelStep(double points) { wheelStep_ = points; }
  // Paged: moves sideways `pages` pages on (negative: back) from the page it
  // rests on or is on its way to, kept inside the content, animated, and then
  // settles there. Nothing when it is already there or going there.
  void stepPages(int pages);
  // Stops along x where the content comes to rest: first + k * spacing, kept
  // inside the content; none while spacing is 0. With stops, a release ends
  // on the stop nearest to where its speed would have carried the content.
  void setStops(double first, double spacing);
  // The stop nearest to an offset x (x itself without stops).
  double nearestStop(double x) const;
  // Largest offset on each axis (0 when the content fits).
  Point maxContentOffset() const;

  bool isPagingEnabled() const { return paging_; }
  void setPagingEnabled(bool p) { paging_ = p; }
  bool isScrollEnabled() const { return pan_->isEnabled(); }
  void setScrollEnabled(bool e) { pan_->setEnabled(e); }
  bool canCancelContentTouches() const { return pan_->cancelsTouchesInView(); }
  void setCanCancelContentTouches(bool c) { pan_->setCancelsTouchesInView(c); }
  // Speed kept per millisecond while decelerating (the platform's normal rate).
  double decelerationRate = 0.998;
  // A paged release faster than this (points per second) is a flick.
  static constexpr double kFlickSpeed = 200;

  // Touches on content wait this long (or for their end) before reaching it,
  // so that a drag can take them first; on by default, as on the platform.
  static constexpr double kContentTouchDelay = 0.15;
  void setDelaysContentTouches(bool d) { delays_ = d; }
  bool delaysContentTouches() const override { return delays_ && isScrollEnabled(); }
  // Whether a delayed touch may begin in `content`; the hook decides when set
  // (e.g. refusing touches that are already moving), else yes.
  std::function<bool(const Touch&, View* content)> shouldBeginInContent;
  bool touchesShouldBegin(const TouchSet& touches, const Event&, View* content) override {
    return !shouldBeginInContent || touches.empty() || shouldBeginInContent(*touches.front(), content);
  }

  bool isDragging() const { return dragging_; }
  bool isDecelerating() const { return decelerating_; }

  std::function<void(ScrollView&)> onWillBeginDragging;
  std::function<void(ScrollView&)> onDidScroll;
  std::function<void(ScrollView&, bool willDecelerate)> onDidEndDragging;
  std::function<void(ScrollView&)> onDidEndDecelerating;
  std::function<void(ScrollView&)> onDidSettleOnPage;
  std::function<void(ScrollView&)> onDidEndScrollingAnimation;

  PanRecognizer& panRecognizer() const { return *pan_; }

 private:
  void handlePan(GestureRecognizer& g);
  void setOffsetInternal(Point p);
  Point clamp(Point p) const;
  void startMotion(Point target, double duration, bool fromRelease);
  void startDeceleration(Point velocity);
  void stopMotion();
  void tick(double dt);
  // Where a release moving at velocity (points per second) comes to rest.
  Point restingPoint(Point from, Point velocity) const;
  void releaseToStop(Point velocity);

  std::shared_ptr<PanRecognizer> pan_;
  Size contentSize_;
  bool paging_ = false, dragging_ = false, decelerating_ = false, delays_ = true;
  Point dragStart_;
  // Motion after a release or an animated set.
  enum class Motion { None, Animate, Decelerate } motion_ = Motion::None;
  bool motionFromRelease_ = false;
  bool motionSettles_ = false;  // a page step: settles on its page when done
  Point from_, to_, velocity_;
  double elapsed_ = 0, duration_ = 0;
  Animator::TickerId ticker_ = 0;
  double stopFirst_ = 0, stopSpacing_ = 0;
  double wheelRest_ = 0;  // wheel notches not yet turned into a stop or a page
  double wheelStep_;      // points a free wheel notch moves
};

}  // namespace tarvo
