// A rectangle of the interface, backed by a layer: frame, bounds, center,
// transform, alpha, hidden, clipping, background colour, user interaction, tag,
// ordered subviews, hit testing, point conversion, touch handlers, gesture
// recognizers and custom drawing (drawRect). Parents own their subviews; a view
// taken out of the tree inside its own handler lives until the handler returns
// (dispatch holds a reference).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Layer.h"
#include "platform/ui/Touch.h"

namespace tarvo {

class GestureRecognizer;
class Window;

class View : public std::enable_shared_from_this<View> {
 public:
  View();
  explicit View(const Rect& frame);
  virtual ~View();
  View(const View&) = delete;
  View& operator=(const View&) = delete;

  Layer& layer() const { return *layer_; }
  const LayerRef& layerRef() const { return layer_; }

  // Geometry.
  Rect frame() const { return layer_->frame(); }
  virtual void setFrame(const Rect& r);
  Rect bounds() const { return layer_->bounds(); }
  virtual void setBounds(const Rect& r);
  Point center() const { return layer_->position(); }
  void setCenter(Point p) { layer_->setPosition(p); }
  AffineTransform transform() const { return layer_->transform(); }
  void setTransform(const AffineTransform& t) { layer_->setTransform(t); }

  // Appearance and interaction.
  double alpha() const { return layer_->opacity(); }
  void setAlpha(double a) { layer_->setOpacity(a); }
  bool isHidden() const { return layer_->isHidden(); }
  void setHidden(bool h) { layer_->setHidden(h); }
  bool clipsToBounds() const { return layer_->masksToBounds(); }
  void setClipsToBounds(bool c) { layer_->setMasksToBounds(c); }
  Color backgroundColor() const { return layer_->backgroundColor(); }
  void setBackgroundColor(const Color& c) { layer_->setBackgroundColor(c); }
  bool isUserInteractionEnabled() const { return interaction_; }
  void setUserInteractionEnabled(bool e) { interaction_ = e; }
  bool isMultipleTouchEnabled() const { return multiTouch_; }
  void setMultipleTouchEnabled(bool e) { multiTouch_ = e; }
  bool isExclusiveTouch() const { return exclusive_; }
  void setExclusiveTouch(bool e) { exclusive_ = e; }
  int tag() const { return tag_; }
  void setTag(int t) { tag_ = t; }

  // Tree.
  View* superview() const { return super_; }
  const std::vector<std::shared_ptr<View>>& subviews() const { return subs_; }
  void addSubview(std::shared_ptr<View> v);
  void insertSubview(std::shared_ptr<View> v, size_t index);
  void insertSubviewAbove(std::shared_ptr<View> v, const View* sibling);
  void insertSubviewBelow(std::shared_ptr<View> v, const View* sibling);
  void removeFromSuperview();
  void bringSubviewToFront(const View* v);
  void sendSubviewToBack(const View* v);
  // Depth-first search of this view and its descendants.
  View* viewWithTag(int tag);
  bool isDescendantOf(const View* v) const;
  Window* window() const;

  // Hit testing, in this view's bounds space: skips hidden, nearly transparent
  // (alpha < 0.01) and non-interactive views; topmost subview first.
  virtual std::shared_ptr<View> hitTest(Point p);
  virtual bool pointInside(Point p) const { return bounds().contains(p); }
  // Converts between this view's bounds space and another view's (nullptr:
  // the window).
  Point convertPointTo(Point p, const View* to) const;
  Point convertPointFrom(Point p, const View* from) const;
  Rect convertRectTo(const Rect& r, const View* to) const;

  // Touch handlers. By default each passes the touches to the superview.
  virtual void touchesBegan(const TouchSet& touches, const Event& event);
  virtual void touchesMoved(const TouchSet& touches, const Event& event);
  virtual void touchesEnded(const TouchSet& touches, const Event& event);
  virtual void touchesCancelled(const TouchSet& touches, const Event& event);

  // The desktop pointer's own gestures, each passed to the superview until a
  // view takes it. A drag with the middle or right button: the view that
  // answers the press with itself gets the drag's moves and its end. The
  // wheel, in notches (positive dy: turned away from the user), and a
  // touchpad's pinch (the fingers' distance grew by `factor`): true when taken.
  // Points are window points.
  virtual View* otherMouseDown(MouseButton button, Point p);
  virtual void otherMouseDragged(Point) {}
  virtual void otherMouseUp(Point) {}
  virtual bool scrollWheel(Point p, double dx, double dy);
  virtual bool magnify(Point p, double factor);

  // Content-touch delay (scroll views): when a view answers true, a touch that
  // begins on one of its descendants reaches that descendant only after a
  // short delay (or at its end), and only if touchesShouldBegin agrees then.
  virtual bool delaysContentTouches() const { return false; }
  virtual bool touchesShouldBegin(const TouchSet&, const Event&, View* /*content*/) { return true; }

  void addGestureRecognizer(std::shared_ptr<GestureRecognizer> g);
  void removeGestureRecognizer(const GestureRecognizer* g);
  const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return recognizers_; }

  // Custom drawing: a subclass calls setDrawsContent(true) and overrides
  // drawRect, which runs at every frame drawn.
  virtual void drawRect(cairo_t* cr, const Rect& rect);
  void setDrawsContent(bool d);
  // The custom drawing changed: draw it again at the next frame.
  void setNeedsDisplay();

  // Layout: layoutSubviews runs before the next frame is drawn after
  // setNeedsLayout (and after a size change). layoutIfNeeded visits only the
  // branches where some view waits for its layout, so a still tree costs
  // nothing at each frame.
  virtual void layoutSubviews() {}
  void setNeedsLayout();
  void layoutIfNeeded();

  // Called after the view joined or left a window.
  virtual void didMoveToWindow() {}
  virtual void didMoveToSuperview() {}

  // Only the window sets itself on its root view.
  void setRootWindow(Window* w) { rootWindow_ = w; }

 private:
  void notifyMovedToWindow();
  // Marks the superviews up to the root: a view below waits for its layout.
  void noteLayoutBelow();

  LayerRef layer_;
  View* super_ = nullptr;
  std::vector<std::shared_ptr<View>> subs_;
  std::vector<std::shared_ptr<GestureRecognizer>> recognizers_;
  Window* rootWindow_ = nullptr;
  int tag_ = 0;
  bool interaction_ = true, multiTouch_ = false, exclusive_ = false, needsLayout_ = true;
  // Some view below waits for its layout; set on every superview of a view
  // that waits, up to the root.
  bool layoutBelow_ = false;
};

using ViewRef = std::shared_ptr<View>;

}  // namespace tarvo
