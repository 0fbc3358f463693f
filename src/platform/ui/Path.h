// A vector path (the shape of a shape layer or a custom drawing): a list of
// move/line/curve/close commands in points, replayed into Cairo when drawn.
#pragma once

#include <vector>

#include "platform/ui/Geometry.h"

typedef struct _cairo cairo_t;

namespace tarvo {

class Path {
 public:
  enum class Op { Move, Line, Curve, Close };
  struct Element {
    Op op;
    Point p[3];
    bool operator==(const Element&) const = default;
  };

  void moveTo(Point p) { els_.push_back({Op::Move, {p, {}, {}}}); }
  void lineTo(Point p) { els_.push_back({Op::Line, {p, {}, {}}}); }
  void curveTo(Point c1, Point c2, Point p) { els_.push_back({Op::Curve, {c1, c2, p}}); }
  void close() { els_.push_back({Op::Close, {}}); }
  void addRect(const Rect& r);
  void addRoundedRect(const Rect& r, double radius);
  // An ellipse inscribed in r, drawn with four cubic curves.
  void addEllipse(const Rect& r);
  // An arc around c from angle a0 to a1 (radians, clockwise on screen).
  void addArc(Point c, double radius, double a0, double a1);

  bool isEmpty() const { return els_.empty(); }
  const std::vector<Element>& elements() const { return els_; }
  Rect boundingBox() const;
  void replay(cairo_t* cr) const;

 private:
  std::vector<Element> els_;
};

}  // namespace tarvo
