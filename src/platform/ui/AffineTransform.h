// A 2D affine transform with the platform's conventions: a point (x, y) maps to
// (a·x + c·y + tx, b·x + d·y + ty); `concat(t1, t2)` applies t1 first, then t2.
// Rotations are in radians, positive angles turn x towards y (clockwise on a
// screen whose y axis points down).
#pragma once

#include <cmath>

#include "platform/ui/Geometry.h"

namespace tarvo {

struct AffineTransform {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static AffineTransform identity() { return {}; }
  static AffineTransform translation(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static AffineTransform scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
  static AffineTransform rotation(double angle) {
    double s = std::sin(angle), co = std::cos(angle);
    return {co, s, -s, co, 0, 0};
  }
  // t1 applied first, then t2.
  static AffineTransform concat(const AffineTransform& t1, const AffineTransform& t2) {
    return {t1.a * t2.a + t1.b * t2.c,           t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,           t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx, t1.tx * t2.b + t1.ty * t2.d + t2.ty};
  }
  AffineTransform rotated(double angle) const { return concat(rotation(angle), *this); }
  AffineTransform scaled(double sx, double sy) const { return concat(scale(sx, sy), *this); }
  AffineTransform translated(double x, double y) const { return concat(translation(x, y), *this); }

  bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
  double determinant() const { return a * d - b * c; }
  // A singular transform inverts to itself (the platform's rule).
  AffineTransform inverted() const {
    double det = determinant();
    if (det == 0 || !std::isfinite(det)) return *this;
    return {d / det, -b / det, -c / det, a / det, (c * ty - d * tx) / det, (b * tx - a * ty) / det};
  }
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // The transform's rotation angle, as atan2(b, a).
  double angle() const { return std::atan2(b, a); }
  bool operator==(const AffineTransform&) const = default;
};

}  // namespace tarvo
