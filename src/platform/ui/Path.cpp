// Vector path: builders for rectangles, rounded rectangles, ellipses and arcs
// (arcs split into quarter-turn cubic segments), and replay into Cairo.
#include "platform/ui/Path.h"

#include <cairo.h>

#include <cmath>
#include <limits>

namespace tarvo {

// Builds shapes by appending to one command list, so successive calls add up to one path. The
// rounded rectangle is put together from arcs, whose opening lines supply its straight edges.
// Measuring and replaying only read the list.
void Path::addRect(const Rect& r) {
  moveTo(r.origin);
  lineTo({r.maxX(), r.minY()});
  lineTo({r.maxX(), r.maxY()});
  lineTo({r.minX(), r.maxY()});
  close();
}

void Path::addRoundedRect(const Rect& r, double radius) {
  // Capped at half the shorter side: a radius of 15 on a 100 by 20 rectangle becomes 10, and the
  // ends turn into half circles.
  radius = std::min(radius, std::min(r.size.width, r.size.height) / 2);
  if (radius <= 0) return addRect(r);
  const double q = M_PI / 2;
  moveTo({r.minX() + radius, r.minY()});
  addArc({r.maxX() - radius, r.minY() + radius}, radius, -q, 0);
  addArc({r.maxX() - radius, r.maxY() - radius}, radius, 0, q);
  addArc({r.minX() + radius, r.maxY() - radius}, radius, q, 2 * q);
  addArc({r.minX() + radius, r.minY() + radius}, radius, 2 * q, 3 * q);
  close();
}

void Path::addEllipse(const Rect& r) {
  const double k = 0.5522847498;  // cubic approximation of a quarter circle
  double cx = r.midX(), cy = r.midY(), rx = r.size.width / 2, ry = r.size.height / 2;
  moveTo({cx + rx, cy});
  curveTo({cx + rx, cy + k * ry}, {cx + k * rx, cy + ry}, {cx, cy + ry});
  curveTo({cx - k * rx, cy + ry}, {cx - rx, cy + k * ry}, {cx - rx, cy});
  curveTo({cx - rx, cy - k * ry}, {cx - k * rx, cy - ry}, {cx, cy - ry});
  curveTo({cx + k * rx, cy - ry}, {cx + rx, cy - k * ry}, {cx + rx, cy});
  close();
}

void Path::addArc(Point c, double radius, double a0, double a1) {
  Point start{c.x + radius * std::cos(a0), c.y + radius * std::sin(a0)};
  // An arc joins an open subpath with a straight line; after a close, or in an empty path, it
  // starts a new one.
  if (els_.empty() || els_.back().op == Op::Close)
    moveTo(start);
  else
    lineTo(start);
  // A sweep of 2 radians becomes two segments of 1 radian; equal angles still give one segment, of
  // no length.
  int segments = std::max(1, static_cast<int>(std::ceil(std::fabs(a1 - a0) / (M_PI / 2))));
  double step = (a1 - a0) / segments;
  for (int i = 0; i < segments; ++i) {
    double t0 = a0 + i * step, t1 = t0 + step;
    // For a quarter turn this is 4/3 × tan(π/8), about 0.5523. A negative step makes it negative,
    // which points the control points the other way round.
    double k = 4.0 / 3.0 * std::tan(step / 4);
    Point p0{c.x + radius * std::cos(t0), c.y + radius * std::sin(t0)};
    Point p3{c.x + radius * std::cos(t1), c.y + radius * std::sin(t1)};
    Point c1{p0.x - k * radius * std::sin(t0), p0.y + k * radius * std::cos(t0)};
    Point c2{p3.x + k * radius * std::sin(t1), p3.y - k * radius * std::cos(t1)};
    curveTo(c1, c2, p3);
  }
}

// Curve control points count too, so the box encloses the curve but can be larger than it. A path
// without points gives the zero rectangle.
Rect Path::boundingBox() const {
  double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  bool any = false;
  for (const auto& e : els_) {
    int n = e.op == Op::Curve ? 3 : (e.op == Op::Close ? 0 : 1);
    for (int i = 0; i < n; ++i) {
      any = true;
      x0 = std::min(x0, e.p[i].x), y0 = std::min(y0, e.p[i].y);
      x1 = std::max(x1, e.p[i].x), y1 = std::max(y1, e.p[i].y);
    }
  }
  return any ? Rect{x0, y0, x1 - x0, y1 - y0} : Rect{};
}

// Discards the context's current path first; filling or stroking is left to the caller.
void Path::replay(cairo_t* cr) const {
  cairo_new_path(cr);
  for (const auto& e : els_) {
    switch (e.op) {
      case Op::Move: cairo_move_to(cr, e.p[0].x, e.p[0].y); break;
      case Op::Line: cairo_line_to(cr, e.p[0].x, e.p[0].y); break;
      case Op::Curve: cairo_curve_to(cr, e.p[0].x, e.p[0].y, e.p[1].x, e.p[1].y, e.p[2].x, e.p[2].y); break;
      case Op::Close: cairo_close_path(cr); break;
    }
  }
}

}  // namespace tarvo
