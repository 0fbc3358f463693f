// The kept picture of a custom drawing. The picture covers the whole pixels
// the bounds touch; its matrix is the frame's with the whole pixels of the
// translation taken off, so a drawing lands on the picture's pixels exactly
// as it would on the frame's. Compositing covers only the box of the
// picture's visible pixels (text leaves most of its bounds clear).
#include "platform/ui/BackingStore.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tarvo {
namespace {

// Sub-pixel offsets closer than this are the same placement (a translation
// moved by whole pixels can change its last bits).
constexpr double kSubPixelTolerance = 1e-6;

bool axisAligned(const cairo_matrix_t& m) {
  return std::fabs(m.xy) < 1e-12 && std::fabs(m.yx) < 1e-12 && m.xx != 0 && m.yy != 0;
}

}  // namespace

bool BackingStore::Placement::operator==(const Placement& o) const {
  return xx == o.xx && yx == o.yx && xy == o.xy && yy == o.yy && std::fabs(fx - o.fx) < kSubPixelTolerance &&
         std::fabs(fy - o.fy) < kSubPixelTolerance && bounds == o.bounds;
}

BackingStore::~BackingStore() {
  release();
}

void BackingStore::release() {
  if (surface_) cairo_surface_destroy(surface_);
  surface_ = nullptr;
}

int BackingStore::pixelWidth() const {
  return surface_ ? cairo_image_surface_get_width(surface_) : 0;
}

int BackingStore::pixelHeight() const {
  return surface_ ? cairo_image_surface_get_height(surface_) : 0;
}

bool BackingStore::place(cairo_t* cr, const Rect& bounds, Grid* g) {
  if (bounds.isEmpty()) return false;
  cairo_surface_t* target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (!axisAligned(m)) return false;
  // The target's pixel grid: a pushed group's surface is offset by whole pixels.
  cairo_surface_get_device_offset(target, &g->offX, &g->offY);
  if (g->offX != std::floor(g->offX) || g->offY != std::floor(g->offY)) return false;
  g->tx = m.x0 + g->offX, g->ty = m.y0 + g->offY;
  const double ix = std::floor(g->tx), iy = std::floor(g->ty);
  g->placement = {m.xx, m.yx, m.xy, m.yy, g->tx - ix, g->ty - iy, bounds};
  const Placement& p = g->placement;
  // The pixels the bounds touch, relative to the translation's whole pixels.
  const double ax = m.xx * bounds.minX() + p.fx, bx = m.xx * bounds.maxX() + p.fx;
  const double ay = m.yy * bounds.minY() + p.fy, by = m.yy * bounds.maxY() + p.fy;
  g->relX = std::floor(std::min(ax, bx)), g->relY = std::floor(std::min(ay, by));
  g->w = std::ceil(std::max(ax, bx)) - g->relX, g->h = std::ceil(std::max(ay, by)) - g->relY;
  // Where the picture's pixel (0, 0) goes, in the context's device space.
  g->px = ix + g->relX - g->offX, g->py = iy + g->relY - g->offY;
  return true;
}

Point BackingStore::keptOrigin(const Grid& g) const {
  // The picture was drawn for the sub-pixel offset it holds: place it on the
  // whole pixels of today's translation.
  return {std::floor(g.tx + 0.5 - kept_.fx) - g.offX + originX_,
          std::floor(g.ty + 0.5 - kept_.fy) - g.offY + originY_};
}

bool BackingStore::visibleBox(cairo_t* cr, const Rect& bounds, std::uint64_t version, Rect* box) const {
  Grid g;
  if (!surface_ || version != version_ || !place(cr, bounds, &g) || !(g.placement == kept_)) return false;
  const Point o = keptOrigin(g);
  *box = inkX1_ > inkX0_ && inkY1_ > inkY0_
             ? Rect{o.x + inkX0_, o.y + inkY0_, double(inkX1_ - inkX0_), double(inkY1_ - inkY0_)}
             : Rect{};
  return true;
}

bool BackingStore::draw(cairo_t* cr, const Rect& bounds, std::uint64_t version, double alpha,
                        const Drawing& drawing) {
  Grid g;
  if (!place(cr, bounds, &g)) {
    release();  // turned, say: drawn directly until it is straight again
    return false;
  }
  const Placement& p = g.placement;
  const double w = g.w, h = g.h, px = g.px, py = g.py;
  if (w * h > double(kMaxPixels)) {
    release();
    return false;
  }

  // Nothing of it shows (an island of a group elsewhere, say): nothing to draw.
  double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
  cairo_restore(cr);
  if (cx1 <= px || cx0 >= px + w || cy1 <= py || cy0 >= py + h) return true;

  const bool placedAsBefore = !drawnBefore_ || p == last_;
  last_ = p;
  drawnBefore_ = true;
  const bool current = surface_ && version == version_ && p == kept_;
  if (!current) {
    if (!placedAsBefore) {
      // Moving or scaling from draw to draw: a picture would be redrawn anyway.
      release();
      return false;
    }
    redraw(cr, p, int(g.relX), int(g.relY), int(w), int(h), drawing);
    version_ = version;
  }
  if (inkX1_ <= inkX0_ || inkY1_ <= inkY0_) return true;  // nothing visible

  cairo_save(cr);
  cairo_identity_matrix(cr);
  const Point o = keptOrigin(g);
  const double sx = o.x, sy = o.y;
  cairo_set_source_surface(cr, surface_, sx, sy);
  cairo_rectangle(cr, sx + inkX0_, sy + inkY0_, inkX1_ - inkX0_, inkY1_ - inkY0_);
  if (alpha >= 1) {
    cairo_fill(cr);
  } else {
    cairo_clip(cr);
    cairo_paint_with_alpha(cr, alpha);
  }
  cairo_restore(cr);
  return true;
}

void BackingStore::redraw(const cairo_t* cr, const Placement& p, int ox, int oy, int w, int h,
                          const Drawing& drawing) {
  if (!surface_ || pixelWidth() != w || pixelHeight() != h) {
    release();
    surface_ = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  } else {
    cairo_surface_flush(surface_);
    std::memset(cairo_image_surface_get_data(surface_), 0,
                size_t(cairo_image_surface_get_stride(surface_)) * size_t(h));
    cairo_surface_mark_dirty(surface_);
  }
  kept_ = p;
  originX_ = ox;
  originY_ = oy;
  cairo_t* pc = cairo_create(surface_);
  cairo_font_options_t* fo = cairo_font_options_create();
  cairo_get_font_options(const_cast<cairo_t*>(cr), fo);
  cairo_set_font_options(pc, fo);
  cairo_font_options_destroy(fo);
  const cairo_matrix_t pm{p.xx, p.yx, p.xy, p.yy, p.fx - ox, p.fy - oy};
  cairo_set_matrix(pc, &pm);
  const Rect& b = p.bounds;
  cairo_rectangle(pc, b.origin.x, b.origin.y, b.size.width, b.size.height);
  cairo_clip(pc);
  drawing(pc, b);
  cairo_destroy(pc);
  cairo_surface_flush(surface_);

  // The box of the visible pixels.
  const unsigned char* data = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  inkX0_ = w, inkY0_ = h, inkX1_ = 0, inkY1_ = 0;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const std::uint32_t*>(data + size_t(y) * size_t(stride));
    int first = 0;
    while (first < w && row[first] == 0) ++first;
    if (first == w) continue;
    int last = w;
    while (row[last - 1] == 0) --last;
    inkX0_ = std::min(inkX0_, first), inkX1_ = std::max(inkX1_, last);
    inkY0_ = std::min(inkY0_, y), inkY1_ = y + 1;
  }
}

}  // namespace tarvo
