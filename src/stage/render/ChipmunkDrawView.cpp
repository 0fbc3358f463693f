// ChipmunkDrawView: circles are a 24-step polygon with a radius line to the
// centre (so that turning shows), segments a line or a pill, polygons their
// vertices; pin and slide joints points and a line, pivots points, grooves a
// point and the groove line, damped springs points and a zig-zag. The fill
// colour comes from Jenkins' 32-bit integer hash of the shape's address.
#include "stage/render/ChipmunkDrawView.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>

extern "C" {
#include <chipmunk/chipmunk_structs.h>
}

namespace {

// Draws a Chipmunk space with Cairo, either into a view or into a PNG file; both ways meet in
// drawspace, which paints a white page and flips the axes. It then has Chipmunk call drawShape for
// the shapes and drawConstraint for the joints, passing the Cairo context through a Ctx pointer.
// Body-local geometry is turned into world coordinates before it reaches Cairo, so the helpers
// rely on the flipped transform already being set. Joint helpers set no colour of their own and
// use the source left by drawspace.
constexpr double kPointSize = 3;

struct Ctx {
  cairo_t* cr;
};

void fillAndOutline(cairo_t* cr, const cpShape* shape, bool closeOutline) {
  if (!cpShapeGetSensor(shape)) {
    const auto c = ChipmunkDrawView::shapecolor(reinterpret_cast<uintptr_t>(shape));
    cairo_set_source_rgba(cr, c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0);
    cairo_fill_preserve(cr);
  }
  // Filling closes an open path by itself but stroking does not, so without this the last edge
  // would lack its outline.
  if (closeOutline) cairo_close_path(cr);
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_stroke(cr);
}

void drawCircle(cairo_t* cr, cpShape* shape) {
  cpBody* body = cpShapeGetBody(shape);
  const cpVect c = cpBodyLocalToWorld(body, cpCircleShapeGetOffset(shape));
  const double r = cpCircleShapeGetRadius(shape), a = cpBodyGetAngle(body);
  // From (0, 1) clockwise in 24 steps of 15 degrees, rotated by the body's angle.
  auto point = [&](int i) {
    // Unrotated, i = 0 gives the top (90 degrees), i = 6 the right-hand side (0 degrees), and i =
    // 24 the top again, which closes the ring without cairo_close_path.
    const double t = M_PI / 2 - i * M_PI / 12 + a;
    return cpv(c.x + r * std::cos(t), c.y + r * std::sin(t));
  };
  cairo_new_path(cr);
  for (int i = 0; i <= 24; ++i) {
    const cpVect p = point(i);
    cairo_line_to(cr, p.x, p.y);
  }
  if (!cpShapeGetSensor(shape)) {
    const auto col = ChipmunkDrawView::shapecolor(reinterpret_cast<uintptr_t>(shape));
    cairo_set_source_rgba(cr, col[0] / 255.0, col[1] / 255.0, col[2] / 255.0, 1);
    // Preserving the path lets the radius line extend it from the last rim point, so a single
    // stroke draws both rim and radius.
    cairo_fill_preserve(cr);
  }
  cairo_line_to(cr, c.x, c.y);  // the radius line
  cairo_set_source_rgba(cr, 0, 0, 0, 1);
  cairo_stroke(cr);
}

void drawSegment(cairo_t* cr, cpShape* shape) {
  cpBody* body = cpShapeGetBody(shape);
  const cpVect a = cpBodyLocalToWorld(body, cpSegmentShapeGetA(shape));
  const cpVect b = cpBodyLocalToWorld(body, cpSegmentShapeGetB(shape));
  const double r = cpSegmentShapeGetRadius(shape);
  cairo_new_path(cr);
  if (r <= 0) {
    cairo_move_to(cr, a.x, a.y);
    cairo_line_to(cr, b.x, b.y);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_stroke(cr);
    return;
  }
  // Two half circles make the pill, and Cairo joins the end of the first to the start of the
  // second. With a = (0, 0), b = (10, 0) and r = 2, the first runs from (10, -2) to (10, 2), the
  // second from (0, 2) to (0, -2), and closing the path adds the lower side.
  const double t = std::atan2(b.y - a.y, b.x - a.x);
  cairo_arc(cr, b.x, b.y, r, t - M_PI / 2, t + M_PI / 2);
  cairo_arc(cr, a.x, a.y, r, t + M_PI / 2, t + 3 * M_PI / 2);
  fillAndOutline(cr, shape, true);
}

void drawPoly(cairo_t* cr, cpShape* shape) {
  cpBody* body = cpShapeGetBody(shape);
  cairo_new_path(cr);
  for (int i = 0; i < cpPolyShapeGetCount(shape); ++i) {
    const cpVect p = cpBodyLocalToWorld(body, cpPolyShapeGetVert(shape, i));
    cairo_line_to(cr, p.x, p.y);
  }
  fillAndOutline(cr, shape, true);
}

void drawShape(cpShape* shape, void* data) {
  cairo_t* cr = static_cast<Ctx*>(data)->cr;
  switch (shape->klass->type) {
    case CP_CIRCLE_SHAPE: drawCircle(cr, shape); break;
    case CP_SEGMENT_SHAPE: drawSegment(cr, shape); break;
    case CP_POLY_SHAPE: drawPoly(cr, shape); break;
    default: break;
  }
}

void point(cairo_t* cr, cpVect p) {
  cairo_rectangle(cr, p.x - kPointSize / 2, p.y - kPointSize / 2, kPointSize, kPointSize);
  cairo_fill(cr);
}

void line(cairo_t* cr, cpVect a, cpVect b) {
  cairo_move_to(cr, a.x, a.y);
  cairo_line_to(cr, b.x, b.y);
  cairo_stroke(cr);
}

void drawConstraint(cpConstraint* c, void* data) {
  cairo_t* cr = static_cast<Ctx*>(data)->cr;
  cpBody* A = cpConstraintGetBodyA(c);
  cpBody* B = cpConstraintGetBodyB(c);
  if (cpConstraintIsPinJoint(c) || cpConstraintIsSlideJoint(c)) {
    // Chipmunk's anchor getters assert the joint's type, so the flag has to select the matching
    // pair.
    const bool pin = cpConstraintIsPinJoint(c);
    const cpVect a = cpBodyLocalToWorld(A, pin ? cpPinJointGetAnchorA(c) : cpSlideJointGetAnchorA(c));
    const cpVect b = cpBodyLocalToWorld(B, pin ? cpPinJointGetAnchorB(c) : cpSlideJointGetAnchorB(c));
    point(cr, a);
    point(cr, b);
    line(cr, a, b);
  } else if (cpConstraintIsPivotJoint(c)) {
    point(cr, cpBodyLocalToWorld(A, cpPivotJointGetAnchorA(c)));
    point(cr, cpBodyLocalToWorld(B, cpPivotJointGetAnchorB(c)));
  } else if (cpConstraintIsGrooveJoint(c)) {
    point(cr, cpBodyLocalToWorld(B, cpGrooveJointGetAnchorB(c)));
    line(cr, cpBodyLocalToWorld(A, cpGrooveJointGetGrooveA(c)),
         cpBodyLocalToWorld(A, cpGrooveJointGetGrooveB(c)));
  } else if (cpConstraintIsDampedSpring(c)) {
    const cpVect a = cpBodyLocalToWorld(A, cpDampedSpringGetAnchorA(c));
    const cpVect b = cpBodyLocalToWorld(B, cpDampedSpringGetAnchorB(c));
    point(cr, a);
    point(cr, b);
    // The zig-zag: x runs from a to b, y is points across the spring.
    static const double kSpring[15][2] = {{0, 0},    {0.2, 0},  {0.25, 3}, {0.3, -6}, {0.35, 6},
                                          {0.4, -6}, {0.45, 6}, {0.5, -6}, {0.55, 6}, {0.6, -6},
                                          {0.65, 6}, {0.7, -3}, {0.75, 6}, {0.8, 0},  {1, 0}};
    const cpVect d = cpvsub(b, a);
    // The unit normal keeps the zig-zag's width the same however far the spring stretches. From
    // (0, 0) to (100, 0), n is (0, 1) and the entry {0.3, -6} lands on (30, -6).
    const cpVect n = cpvnormalize(cpvperp(d));
    cairo_new_path(cr);
    for (const auto& p : kSpring) {
      const cpVect q = cpvadd(cpvadd(a, cpvmult(d, p[0])), cpvmult(n, p[1]));
      cairo_line_to(cr, q.x, q.y);
    }
    cairo_stroke(cr);
  }
}

}  // namespace

ChipmunkDrawView::ChipmunkDrawView(const tarvo::Rect& frame) : View(frame) {
  setUserInteractionEnabled(false);
  setDrawsContent(true);
}

void ChipmunkDrawView::render(cpSpace* space) {
  // Keeps the pointer for later drawRect calls, so the space must outlive them or be replaced by
  // null first.
  space_ = space;
}

void ChipmunkDrawView::drawRect(cairo_t* cr, const tarvo::Rect&) {
  const tarvo::Rect b = bounds();
  drawspace(cr, space_, b.size.width, b.size.height);
}

// Hashes in 64 bits, so bits carried above the 32nd can return through the right shifts; narrowing
// the type would change the colours. The three low bytes are scaled so that the largest becomes
// 190 and a zero byte 63: 200, 100, 50 give 190, 126, 94. If all three are zero, the result is 63
// each, without a division by zero.
std::array<uint8_t, 4> ChipmunkDrawView::shapecolor(uint64_t v) {
  uint64_t a = v;
  a = (a + 0x7ed55d16) + (a << 12);
  a = (a ^ 0xc761c23c) ^ (a >> 19);
  a = (a + 0x165667b1) + (a << 5);
  a = (a + 0xd3a2646c) ^ (a << 9);
  a = (a + 0xfd7046c5) + (a << 3);
  a = (a ^ 0xb55a4f09) ^ (a >> 16);
  const double r = static_cast<double>(a & 0xff), g = static_cast<double>((a >> 8) & 0xff),
               b = static_cast<double>((a >> 16) & 0xff);
  const double mx = std::max({r, g, b});
  auto level = [mx](double c) { return static_cast<uint8_t>((mx > 0 ? c * 127 / mx : 0) + 63); };
  return {level(r), level(g), level(b), 255};
}

void ChipmunkDrawView::drawspace(cairo_t* cr, cpSpace* space, double width, double height) {
  cairo_save(cr);
  cairo_set_source_rgba(cr, 1, 1, 1, 1);
  cairo_rectangle(cr, 0, 0, width, height);
  cairo_fill(cr);
  if (space) {
    // Space coordinates: origin at the lower-left corner, y up.
    cairo_translate(cr, 0, height);
    // Must follow the translation: together they map y to height - y, so on a page 768 high y =
    // 100 lands on row 668.
    cairo_scale(cr, 1, -1);
    cairo_set_line_width(cr, 1);
    Ctx ctx{cr};
    cpSpaceEachShape(space, drawShape, &ctx);
    // Set after the shapes because their outlines leave black as the source; drawing joints second
    // also keeps them on top.
    cairo_set_source_rgba(cr, 0.5, 1, 0.5, 1);
    cpSpaceEachConstraint(space, drawConstraint, &ctx);
  }
  cairo_restore(cr);
}

bool ChipmunkDrawView::writePNG(cpSpace* space, int width, int height, const std::string& path) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
  cairo_t* cr = cairo_create(surface);
  drawspace(cr, space, width, height);
  cairo_destroy(cr);
  // A surface that could not be created carries an error status, which the write returns, so a bad
  // size yields false just as an unwritable path does.
  const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(surface);
  return ok;
}
