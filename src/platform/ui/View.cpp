// View tree, hit testing and coordinate conversion. A view's layer is a
// sublayer of its superview's layer, kept in the same order as the subviews.
#include "platform/ui/View.h"

#include <algorithm>

#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Window.h"

namespace tarvo {

View::View() : layer_(Layer::create()) {
  layer_->delegate = this;
}

// Sets the frame on the layer directly, not through the virtual setFrame; no layout request is
// needed, since needsLayout_ starts out true.
View::View(const Rect& frame) : View() {
  layer_->setFrame(frame);
}

// Subviews, recognizers and the layer may be held elsewhere and outlive this view, so the links
// back to it are cut here, including the draw handler, which captures `this`.
View::~View() {
  for (auto& s : subs_) s->super_ = nullptr;
  for (auto& g : recognizers_) g->attach(nullptr);
  layer_->delegate = nullptr;
  layer_->setDrawHandler({});
}

// Asks for layout only when the size differs, so a plain move costs no layout pass; the old size
// has to be read before the layer takes the new frame.
void View::setFrame(const Rect& r) {
  Size old = bounds().size;
  layer_->setFrame(r);
  if (!(old == r.size)) setNeedsLayout();
}

void View::setBounds(const Rect& r) {
  Size old = bounds().size;
  layer_->setBounds(r);
  if (!(old == r.size)) setNeedsLayout();
}

void View::addSubview(std::shared_ptr<View> v) {
  insertSubview(std::move(v), subs_.size());
}

// Takes v out of its old superview, if it has one, then enters it at the same place among subviews
// and sublayers. didMoveToSuperview runs once for the whole move, didMoveToWindow only when the
// window differs.
void View::insertSubview(std::shared_ptr<View> v, size_t index) {
  // A view put into itself or into its own descendant would close a cycle, and the walks up super_
  // would not end.
  if (!v || v.get() == this || isDescendantOf(v.get())) return;
  auto keep = v;
  Window* oldWindow = v->window();
  if (v->super_) {
    auto& siblings = v->super_->subs_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), v), siblings.end());
    v->super_ = nullptr;
    v->layer_->removeFromSuperlayer();
  }
  // Clamped after the removal above, which may have shortened this very list: adding again one of
  // 3 subviews passes index 3, finds 2 left and lands at 2, on top.
  index = std::min(index, subs_.size());
  if (index < subs_.size())
    layer_->insertSublayerBelow(v->layer_, subs_[index]->layer_.get());
  else
    layer_->addSublayer(v->layer_);
  subs_.insert(subs_.begin() + static_cast<long>(index), v);
  v->super_ = this;
  // Layout marks made while v was detached went no higher than v's own tree, so the new superviews
  // are marked now; super_ must already be set, as the walk starts there.
  if (v->needsLayout_ || v->layoutBelow_) v->noteLayoutBelow();
  v->didMoveToSuperview();
  if (oldWindow != v->window()) v->notifyMovedToWindow();
}

// v leaves first so that the sibling's index is counted without it: with [v, a, b], above a means
// index 0 + 1 in [a, b], giving [a, v, b]. An unknown sibling puts v on top.
void View::insertSubviewAbove(std::shared_ptr<View> v, const View* sibling) {
  if (v && v->super_ == this) v->removeFromSuperview();
  auto it = std::find_if(subs_.begin(), subs_.end(), [&](auto& s) { return s.get() == sibling; });
  insertSubview(std::move(v), it == subs_.end() ? subs_.size() : static_cast<size_t>(it - subs_.begin()) + 1);
}

// Like insertSubviewAbove, but an unknown or null sibling puts v at the back.
void View::insertSubviewBelow(std::shared_ptr<View> v, const View* sibling) {
  if (v && v->super_ == this) v->removeFromSuperview();
  auto it = std::find_if(subs_.begin(), subs_.end(), [&](auto& s) { return s.get() == sibling; });
  insertSubview(std::move(v), it == subs_.end() ? 0 : static_cast<size_t>(it - subs_.begin()));
}

void View::removeFromSuperview() {
  View* parent = super_;
  if (!parent) return;
  auto self = shared_from_this();  // the parent may hold the last reference
  // Read before super_ is cleared, since window() finds the window by walking up to the root.
  Window* oldWindow = window();
  auto& siblings = parent->subs_;
  siblings.erase(
      std::remove_if(siblings.begin(), siblings.end(), [this](auto& s) { return s.get() == this; }),
      siblings.end());
  super_ = nullptr;
  layer_->removeFromSuperlayer();
  didMoveToSuperview();
  if (oldWindow) notifyMovedToWindow();
}

// Reorders without the move callbacks, as superview and window stay the same; the layer moves too,
// to keep the sublayers in subview order.
void View::bringSubviewToFront(const View* v) {
  auto it = std::find_if(subs_.begin(), subs_.end(), [&](auto& s) { return s.get() == v; });
  if (it == subs_.end()) return;
  auto keep = *it;
  subs_.erase(it);
  subs_.push_back(keep);
  keep->layer_->removeFromSuperlayer();
  layer_->addSublayer(keep->layer_);
}

void View::sendSubviewToBack(const View* v) {
  auto it = std::find_if(subs_.begin(), subs_.end(), [&](auto& s) { return s.get() == v; });
  if (it == subs_.end()) return;
  auto keep = *it;
  subs_.erase(it);
  subs_.insert(subs_.begin(), keep);
  keep->layer_->removeFromSuperlayer();
  layer_->insertSublayer(keep->layer_, 0);
}

// Tags start at 0, so a search for 0 stops at the first view whose tag was left alone, often this
// one.
View* View::viewWithTag(int tag) {
  if (tag_ == tag) return this;
  for (auto& s : subs_)
    if (View* v = s->viewWithTag(tag)) return v;
  return nullptr;
}

// A view counts as its own descendant; null gives false.
bool View::isDescendantOf(const View* v) const {
  for (const View* p = this; p; p = p->super_)
    if (p == v) return true;
  return false;
}

Window* View::window() const {
  const View* p = this;
  while (p->super_) p = p->super_;
  return p->rootWindow_;
}

void View::notifyMovedToWindow() {
  didMoveToWindow();
  // Walks a copy, because a didMoveToWindow handler may add or remove subviews.
  auto children = subs_;
  for (auto& s : children) s->notifyMovedToWindow();
}

std::shared_ptr<View> View::hitTest(Point p) {
  if (isHidden() || !interaction_ || alpha() < 0.01) return nullptr;
  // A point outside this view ends the search here, even where a subview reaches beyond its
  // bounds.
  if (!pointInside(p)) return nullptr;
  for (auto it = subs_.rbegin(); it != subs_.rend(); ++it) {
    View& sub = **it;
    // The sublayer's transform leads up to this view's space, so its inverse brings the point down
    // into the subview's bounds space.
    Point q = sub.layer_->toSuperlayer(false).inverted().apply(p);
    if (auto hit = sub.hitTest(q)) return hit;
  }
  return shared_from_this();
}

Point View::convertPointTo(Point p, const View* to) const {
  const Layer* target = to ? to->layer_.get() : nullptr;
  if (!to) {
    // Window space is the root view's bounds space.
    const View* root = this;
    while (root->super_) root = root->super_;
    target = root->layer_.get();
  }
  return layer_->convertPoint(p, target);
}

Point View::convertPointFrom(Point p, const View* from) const {
  if (from) return from->convertPointTo(p, this);
  const View* root = this;
  while (root->super_) root = root->super_;
  return root->convertPointTo(p, this);
}

// Converts all four corners and returns the box around them, since a transform may turn the
// rectangle: 10 by 20 turned a quarter becomes 20 by 10.
Rect View::convertRectTo(const Rect& r, const View* to) const {
  Point a = convertPointTo(r.origin, to), b = convertPointTo({r.maxX(), r.maxY()}, to);
  Point c = convertPointTo({r.maxX(), r.minY()}, to), d = convertPointTo({r.minX(), r.maxY()}, to);
  double x0 = std::min({a.x, b.x, c.x, d.x}), x1 = std::max({a.x, b.x, c.x, d.x});
  double y0 = std::min({a.y, b.y, c.y, d.y}), y1 = std::max({a.y, b.y, c.y, d.y});
  return {x0, y0, x1 - x0, y1 - y0};
}

void View::touchesBegan(const TouchSet& t, const Event& e) {
  // Touches that no view on the way up handles are dropped at the root.
  if (super_) super_->touchesBegan(t, e);
}
void View::touchesMoved(const TouchSet& t, const Event& e) {
  if (super_) super_->touchesMoved(t, e);
}
void View::touchesEnded(const TouchSet& t, const Event& e) {
  if (super_) super_->touchesEnded(t, e);
}
void View::touchesCancelled(const TouchSet& t, const Event& e) {
  if (super_) super_->touchesCancelled(t, e);
}

View* View::otherMouseDown(MouseButton button, Point p) {
  return super_ ? super_->otherMouseDown(button, p) : nullptr;
}
bool View::scrollWheel(Point p, double dx, double dy) {
  return super_ && super_->scrollWheel(p, dx, dy);
}
bool View::magnify(Point p, double factor) {
  return super_ && super_->magnify(p, factor);
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> g) {
  if (!g) return;
  g->attach(this);
  recognizers_.push_back(std::move(g));
}

void View::removeGestureRecognizer(const GestureRecognizer* g) {
  auto it = std::find_if(recognizers_.begin(), recognizers_.end(), [&](auto& r) { return r.get() == g; });
  if (it == recognizers_.end()) return;
  (*it)->attach(nullptr);
  recognizers_.erase(it);
}

void View::drawRect(cairo_t*, const Rect&) {}

// The handler captures a plain `this`, which is why the destructor removes it; drawRect is
// virtual, so the subclass's drawing runs.
void View::setDrawsContent(bool d) {
  if (d)
    layer_->setDrawHandler([this](cairo_t* cr, const Rect& r) { drawRect(cr, r); });
  else
    layer_->setDrawHandler({});
}

void View::setNeedsDisplay() {
  layer_->setNeedsDisplay();
}

void View::setNeedsLayout() {
  needsLayout_ = true;
  noteLayoutBelow();
}

void View::noteLayoutBelow() {
  // A superview already marked has its own superviews marked too.
  for (View* v = super_; v && !v->layoutBelow_; v = v->super_) v->layoutBelow_ = true;
}

void View::layoutIfNeeded() {
  if (needsLayout_) {
    // Cleared before the call, so a setNeedsLayout made inside layoutSubviews stays for the next
    // pass. Own layout comes first: subviews it resizes set layoutBelow_ and are visited in this
    // same pass.
    needsLayout_ = false;
    layoutSubviews();
  }
  if (!layoutBelow_) return;
  // Cleared first: a view that asks again meanwhile marks this one again.
  layoutBelow_ = false;
  // A copy again, as a subview's layout may change this list.
  auto children = subs_;
  for (auto& s : children) s->layoutIfNeeded();
}

Point Touch::locationInView(const View* v) const {
  if (!v) return windowLocation;
  // A null source view stands for the window, so the stored window point is converted down from
  // the root's space.
  return v->convertPointFrom(windowLocation, nullptr);
}

Point Touch::previousLocationInView(const View* v) const {
  if (!v) return previousWindowLocation;
  return v->convertPointFrom(previousWindowLocation, nullptr);
}

}  // namespace tarvo
