// Layer model, tree edits and coordinate mapping. Changes to animatable values
// are announced to the Animator first, which records them inside an animation
// block.
#include "platform/ui/Layer.h"

#include <cairo.h>

#include <algorithm>

#include "platform/ui/Animator.h"

namespace tarvo {

// Implements the layer's animatable setters, the edits of its sublayer list and the mapping
// between layers' spaces. A setter returns early on an equal value, and otherwise calls
// willChange() before it writes, so the Animator is told while the model still holds the old
// value. Animation steps go to pres_ with a bit in animMask_, and presentation() merges them over
// the model. A parent shares ownership of its sublayers while super_ is a plain pointer back, so
// whatever drops a child, this destructor included, must null its super_.
Layer::~Layer() {
  for (auto& s : subs_) s->super_ = nullptr;
  if (shadow_.surface) cairo_surface_destroy(shadow_.surface);
}

void Layer::willChange(Property p) {
  noteChange();
  Animator::shared().layerWillChange(*this, p);
}

void Layer::setPosition(Point p) {
  if (p == model_.position) return;
  willChange(Property::Position);
  model_.position = p;
}

void Layer::setBounds(const Rect& r) {
  if (r == model_.bounds) return;
  willChange(Property::Bounds);
  // Only a new size drops the kept picture; moving the bounds origin, as scrolling does, keeps it.
  if (r.size != model_.bounds.size) backing_.release();
  model_.bounds = r;
}

void Layer::setTransform(const AffineTransform& t) {
  if (t == model_.transform) return;
  willChange(Property::Transform);
  model_.transform = t;
}

void Layer::setOpacity(double o) {
  // Clamped before the comparison, so setting 1.5 on an opaque layer counts as no change.
  o = std::clamp(o, 0.0, 1.0);
  if (o == model_.opacity) return;
  willChange(Property::Opacity);
  model_.opacity = o;
}

void Layer::setBackgroundColor(const Color& c) {
  if (c == model_.background) return;
  willChange(Property::Background);
  model_.background = c;
}

// Maps all four corners and takes their extremes, since a turned layer's box is not given by two:
// 10 by 20 bounds under a quarter turn give a 20 by 10 frame.
Rect Layer::frame() const {
  const Rect& b = model_.bounds;
  AffineTransform m = toSuperlayer(false);
  Point pts[4] = {m.apply(b.origin), m.apply({b.maxX(), b.minY()}), m.apply({b.maxX(), b.maxY()}),
                  m.apply({b.minX(), b.maxY()})};
  double x0 = pts[0].x, x1 = pts[0].x, y0 = pts[0].y, y1 = pts[0].y;
  for (auto& p : pts)
    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
  return {x0, y0, x1 - x0, y1 - y0};
}

void Layer::setFrame(const Rect& r) {
  setBounds({model_.bounds.origin, r.size});
  // With the default anchor (0.5, 0.5), a frame at (10, 20) of 100 by 50 gives position (60, 45).
  setPosition({r.origin.x + anchor_.x * r.size.width, r.origin.y + anchor_.y * r.size.height});
}

void Layer::addSublayer(std::shared_ptr<Layer> l) {
  insertSublayer(std::move(l), subs_.size());
}

void Layer::insertSublayer(std::shared_ptr<Layer> l, size_t index) {
  if (!l || l.get() == this) return;
  noteChange();
  auto keep = l;  // removing from the old parent may drop the last other reference
  if (l->super_) l->removeFromSuperlayer();
  // Clamped after the removal, which shortens this list when the layer was already in it: moving
  // one of three sublayers to index 3 puts it at 2.
  index = std::min(index, subs_.size());
  l->super_ = this;
  subs_.insert(subs_.begin() + static_cast<long>(index), std::move(l));
}

void Layer::insertSublayerAbove(std::shared_ptr<Layer> l, const Layer* sibling) {
  // Taken out first so that the sibling's index is counted without it: in [a, b, c], moving a
  // above b must find b at 0 and insert at 1. An unknown sibling puts the layer last.
  if (l && l->super_ == this) l->removeFromSuperlayer();
  auto it = std::find_if(subs_.begin(), subs_.end(), [&](auto& s) { return s.get() == sibling; });
  insertSublayer(std::move(l),
                 it == subs_.end() ? subs_.size() : static_cast<size_t>(it - subs_.begin()) + 1);
}

void Layer::insertSublayerBelow(std::shared_ptr<Layer> l, const Layer* sibling) {
  if (l && l->super_ == this) l->removeFromSuperlayer();
  auto it = std::find_if(subs_.begin(), subs_.end(), [&](auto& s) { return s.get() == sibling; });
  insertSublayer(std::move(l), it == subs_.end() ? 0 : static_cast<size_t>(it - subs_.begin()));
}

void Layer::removeFromSuperlayer() {
  Layer* parent = super_;
  if (!parent) return;
  // Must run while super_ is still set, or the layers above would miss the new stamp.
  noteChange();
  auto self = shared_from_this();  // keep alive until we are out of the parent's list
  super_ = nullptr;
  auto& v = parent->subs_;
  v.erase(std::remove_if(v.begin(), v.end(), [this](auto& s) { return s.get() == this; }), v.end());
}

void Layer::removeAllSublayers() {
  noteChange();
  auto old = std::move(subs_);
  subs_.clear();
  for (auto& s : old) s->super_ = nullptr;
}

// Reads pres_ only where the mask bit is set; its other fields may be left over from earlier
// animations.
Layer::State Layer::presentation() const {
  if (!animMask_) return model_;
  State s = model_;
  if (animMask_ & unsigned(Property::Position)) s.position = pres_.position;
  if (animMask_ & unsigned(Property::Bounds)) s.bounds = pres_.bounds;
  if (animMask_ & unsigned(Property::Transform)) s.transform = pres_.transform;
  if (animMask_ & unsigned(Property::Opacity)) s.opacity = pres_.opacity;
  if (animMask_ & unsigned(Property::Background)) s.background = pres_.background;
  return s;
}

void Layer::setPresentationValue(Property p, const State& s) {
  noteChange();
  switch (p) {
    case Property::Position: pres_.position = s.position; break;
    case Property::Bounds: pres_.bounds = s.bounds; break;
    case Property::Transform: pres_.transform = s.transform; break;
    case Property::Opacity: pres_.opacity = s.opacity; break;
    case Property::Background: pres_.background = s.background; break;
  }
  animMask_ |= unsigned(p);
}

void Layer::clearPresentationValue(Property p) {
  noteChange();
  animMask_ &= ~unsigned(p);
}

// concat() applies its first argument first: anchor to the origin, then the transform, then the
// position. With bounds origin (0, 30), size 100 by 100, a centred anchor and position (50, 50),
// point (0, 30) lands on (0, 0).
AffineTransform Layer::toSuperlayer(bool usePresentation) const {
  State s = usePresentation ? presentation() : model_;
  double ox = s.bounds.origin.x + anchor_.x * s.bounds.size.width;
  double oy = s.bounds.origin.y + anchor_.y * s.bounds.size.height;
  AffineTransform m = AffineTransform::translation(-ox, -oy);
  m = AffineTransform::concat(m, s.transform);
  return AffineTransform::concat(m, AffineTransform::translation(s.position.x, s.position.y));
}

// Stops at the layer without a superlayer, whose own mapping is left out, so results are in the
// root's bounds space. Uses model values, not those on screen.
AffineTransform Layer::chainToRoot(const Layer* l) {
  AffineTransform m;
  for (; l && l->super_; l = l->super_) m = AffineTransform::concat(m, l->toSuperlayer(false));
  return m;
}

Point Layer::convertPoint(Point p, const Layer* other) const {
  Point root = chainToRoot(this).apply(p);
  return other ? chainToRoot(other).inverted().apply(root) : root;
}

}  // namespace tarvo
