// Cairo painter of the layer tree. With an underlay cache the tree is walked
// twice: once to describe the frame's steps, once to draw those the cache's
// picture does not already hold. Shadows: the layer's own shape (path,
// contents alpha, or background rectangle) is drawn into an alpha mask at device
// resolution, blurred by three box passes (close to a Gaussian of the shadow
// radius) and cached on the layer until its size, radius or contents change.
#include "platform/ui/LayerRenderer.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/ui/DirtyMargins.h"
#include "platform/ui/GroupPixelCache.h"
#include "platform/ui/ImageBlitter.h"
#include "platform/ui/UnderlayCache.h"

namespace tarvo {
namespace {

void setColor(cairo_t* cr, const Color& c, double alpha) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a * alpha);
}

Rect contentsRect(const Layer& l, const Rect& b) {
  const auto& img = l.contents();
  Size s = img->size();
  switch (l.contentsGravity()) {
    case Layer::Gravity::Resize: return b;
    case Layer::Gravity::Center: return {b.midX() - s.width / 2, b.midY() - s.height / 2, s.width, s.height};
    case Layer::Gravity::ResizeAspect: {
      double k = std::min(b.size.width / std::max(s.width, 1e-9), b.size.height / std::max(s.height, 1e-9));
      return {b.midX() - s.width * k / 2, b.midY() - s.height * k / 2, s.width * k, s.height * k};
    }
  }
  return b;
}

struct Pass;
void beforeMargins(Pass* p, cairo_t* cr);

std::vector<cairo_rectangle_t> cairoRects(const std::vector<Rect>& rects) {
  std::vector<cairo_rectangle_t> out;
  out.reserve(rects.size());
  for (const Rect& r : rects) out.push_back({r.origin.x, r.origin.y, r.size.width, r.size.height});
  return out;
}

// The copy of the layer's picture drawn over `r` (its contents rectangle)
// at the context's scale.
cairo_surface_t* contentsSurface(cairo_t* cr, const Layer& l, const Rect& r) {
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const double sx = std::hypot(m.xx, m.yx), sy = std::hypot(m.xy, m.yy);  // turned layers too
  return l.contents()->surfaceForDrawing(r.size.width * sx, r.size.height * sy);
}

// `keep`: a partial frame's drawing straight onto the frame, where a still
// picture's samples are worth keeping.
void drawContents(cairo_t* cr, const Layer& l, const Rect& b, double alpha,
                  const cairo_rectangle_list_t* clip, bool keep = false, Pass* pass = nullptr) {
  const auto& img = l.contents();
  if (!img) return;
  Rect r = contentsRect(l, b);
  if (r.isEmpty()) return;
  cairo_surface_t* s = contentsSurface(cr, l, r);
  if (l.contentsGravity() == Layer::Gravity::Resize || l.contentsGravity() == Layer::Gravity::ResizeAspect)
    if (ImageBlitter::draw(cr, s, r, alpha, clip, keep)) return;
  beforeMargins(pass, cr);
  double pw = cairo_image_surface_get_width(s), ph = cairo_image_surface_get_height(s);
  cairo_save(cr);
  cairo_translate(cr, r.origin.x, r.origin.y);
  cairo_scale(cr, r.size.width / pw, r.size.height / ph);
  cairo_set_source_surface(cr, s, 0, 0);
  // The reduced copies keep the scale within 2:1, where bilinear sampling is
  // smooth enough and far cheaper than Cairo's convolution filters.
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
  cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
  cairo_rectangle(cr, 0, 0, pw, ph);
  cairo_clip(cr);
  if (alpha >= 1)
    cairo_paint(cr);
  else
    cairo_paint_with_alpha(cr, alpha);
  cairo_restore(cr);
}

void boxBlur(std::vector<float>& a, int w, int h, int r) {
  if (r <= 0) return;
  std::vector<float> tmp(a.size());
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y) {  // horizontal
      float acc = 0;
      for (int x = -r; x <= r; ++x) acc += a[y * w + std::clamp(x, 0, w - 1)];
      for (int x = 0; x < w; ++x) {
        tmp[y * w + x] = acc / (2 * r + 1);
        acc += a[y * w + std::min(x + r + 1, w - 1)] - a[y * w + std::max(x - r, 0)];
      }
    }
    for (int x = 0; x < w; ++x) {  // vertical
      float acc = 0;
      for (int y = -r; y <= r; ++y) acc += tmp[std::clamp(y, 0, h - 1) * w + x];
      for (int y = 0; y < h; ++y) {
        a[y * w + x] = acc / (2 * r + 1);
        acc += tmp[std::min(y + r + 1, h - 1) * w + x] - tmp[std::max(y - r, 0) * w + x];
      }
    }
  }
}

void drawShapeForShadow(cairo_t* cr, const Layer& l, const Rect& b) {
  if (l.contents())
    drawContents(cr, l, b, 1, nullptr);
  else if (l.path()) {
    l.path()->replay(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill_preserve(cr);
    if (!l.strokeColor().isClear()) {
      cairo_set_line_width(cr, l.lineWidth());
      cairo_stroke(cr);
    }
    cairo_new_path(cr);
  } else {
    Path p;
    p.addRoundedRect(b, l.cornerRadius());
    p.replay(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 1);
    cairo_fill(cr);
  }
}

void drawShadow(cairo_t* cr, const Layer& l, const Layer::State& s, double alpha) {
  if (l.shadowOpacity() <= 0 || l.shadowColor().isClear()) return;
  if (!l.contents() && !l.path() && s.background.isClear()) return;
  const Rect& b = s.bounds;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  double scale = std::max(0.25, std::sqrt(std::fabs(m.xx * m.yy - m.xy * m.yx)));
  double rad = std::max(0.0, l.shadowRadius());
  Rect area = l.path() ? l.path()->boundingBox() : b;
  area = area.insetBy(-rad * 2 - l.lineWidth(), -rad * 2 - l.lineWidth());
  int w = std::max(1, int(std::ceil(area.size.width * scale))),
      h = std::max(1, int(std::ceil(area.size.height * scale)));
  if (w > 4096 || h > 4096) return;
  auto& cache = l.shadowCache();
  double key[6] = {double(w),
                   double(h),
                   rad * scale,
                   double(reinterpret_cast<uintptr_t>(l.contents().get())),
                   double(reinterpret_cast<uintptr_t>(l.path().get())),
                   l.cornerRadius()};
  if (!cache.surface || !std::equal(key, key + 6, cache.key)) {
    if (cache.surface) cairo_surface_destroy(cache.surface);
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cairo_t* mc = cairo_create(mask);
    cairo_scale(mc, scale, scale);
    cairo_translate(mc, -area.origin.x, -area.origin.y);
    drawShapeForShadow(mc, l, b);
    cairo_destroy(mc);
    cairo_surface_flush(mask);
    int stride = cairo_image_surface_get_stride(mask);
    unsigned char* data = cairo_image_surface_get_data(mask);
    std::vector<float> a(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) a[y * w + x] = data[y * stride + x];
    boxBlur(a, w, h, int(std::lround(rad * scale / 2)));
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        data[y * stride + x] = static_cast<unsigned char>(std::clamp(a[y * w + x], 0.f, 255.f));
    cairo_surface_mark_dirty(mask);
    cache.surface = mask;
    std::copy(key, key + 6, cache.key);
  }
  cairo_save(cr);
  // The offset is in the superlayer's space, y down.
  cairo_translate(cr, area.origin.x + l.shadowOffset().width, area.origin.y + l.shadowOffset().height);
  cairo_scale(cr, 1 / scale, 1 / scale);
  setColor(cr, l.shadowColor(), l.shadowOpacity() * alpha);
  cairo_mask_surface(cr, cache.surface, 0, 0);
  cairo_restore(cr);
}

// The renderer's walk over the steps of a frame when an underlay cache is in
// use: a first walk describes the steps and draws nothing, the second skips
// the steps the restored picture already holds, and those that touch none of
// the frame's dirty rectangles, and copies the frame where the cache asks.
struct Pass {
  UnderlayCache* cache = nullptr;
  cairo_surface_t* target = nullptr;
  bool describe = false;  // the first walk
  size_t step = 0;
  size_t skipBelow = 0;
  size_t snapAt = UnderlayCache::npos;
  int openGroups = 0;
  // Device clip of the masking layers, kept alike in both walks so that
  // they pass over the same layers (see Layer::drawingExtent).
  Rect clip;
  const std::vector<UnderlayCache::Step>* described = nullptr;  // second walk, with `dirty`
  const std::vector<Rect>* dirty = nullptr;
  // Second walk with `dirty` and a kept picture: the dirty rectangles the
  // picture was copied into so far. Each is copied right before the first
  // step drawn over it, so that the step blends onto rows still in the
  // processor's cache, not onto rows copied long before.
  std::vector<char> restored;
  // Second walk with `dirty`, while a group is drawn for some of them: those
  // (the others are drawn in pieces of their own; empty: all of them).
  std::vector<char> focus;
  // Second walk, while a group is drawn offscreen: the box its surface spans
  // (empty: none is).
  Rect surface;
  std::int64_t offscreen = 0;  // second walk: pixels of the groups' surfaces
  // Second walk: the kept pixels of still groups (none: not kept), and the
  // group whose offscreen surface is to be kept in `keepBlocks` before it
  // is painted (by its opening step).
  GroupPixelCache* groups = nullptr;
  GroupPixelCache::Group* keepGroup = nullptr;
  size_t keepAt = UnderlayCache::npos;
  const std::vector<Rect>* keepBlocks = nullptr;
  // Second walk: the frame's clip, fetched once, and how many clips and
  // groups the layers being drawn added to it (it serves only while none).
  // With `dirty`, the blitter's pictures and fills, whose pixels do not
  // depend on the clip, are drawn in the dirty rectangles alone (`dirtyClip`):
  // the margins around them are put back anyway.
  const cairo_rectangle_list_t* frameClip = nullptr;
  std::vector<cairo_rectangle_t> dirtyRects;
  cairo_rectangle_list_t dirtyClip{CAIRO_STATUS_SUCCESS, nullptr, 0};
  int clipsAdded = 0;
  // Second walk with `dirty`: the margins around the dirty rectangles, kept
  // before the first drawing on the frame that may reach them.
  DirtyMargins* margins = nullptr;
  // Second walk with `dirty`: the opening step of a group drawn straight on
  // the frame over its opaque ground (see drawGroupByIslands), and the dirty
  // rectangles of the piece being drawn: the blitter's clip while the clips
  // added are the piece's own (pieceClipsAdded of them).
  size_t inPlaceAt = UnderlayCache::npos;
  std::vector<cairo_rectangle_t> pieceRects;
  cairo_rectangle_list_t pieceClip{CAIRO_STATUS_SUCCESS, nullptr, 0};
  int pieceClipsAdded = 0;
  void setPieceRects(std::vector<cairo_rectangle_t> rects) {
    pieceRects = std::move(rects);
    pieceClip.rectangles = pieceRects.data();
    pieceClip.num_rectangles = int(pieceRects.size());
  }
};

// While a group is drawn in place, the blitter keeps to the piece's dirty
// rectangles within the unturned rectangular clips that layers inside the
// group add (a built tree's bounds), as long as they cut those rectangles on
// whole pixels, as Cairo's clip would; after any other clip it draws within
// Cairo's.
class PieceClipNarrowing {
 public:
  // Right after the clip of `b` (user space) was added and counted.
  void narrow(Pass* p, cairo_t* cr, const Rect& b) {
    if (!p || p->inPlaceAt == UnderlayCache::npos || p->clipsAdded != p->pieceClipsAdded + 1) return;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xy != 0 || m.yx != 0) return;
    double x0 = b.minX(), y0 = b.minY(), x1 = b.maxX(), y1 = b.maxY();
    cairo_user_to_device(cr, &x0, &y0);
    cairo_user_to_device(cr, &x1, &y1);
    const Rect r{std::min(x0, x1), std::min(y0, y1), std::fabs(x1 - x0), std::fabs(y1 - y0)};
    std::vector<cairo_rectangle_t> narrowed;
    for (const cairo_rectangle_t& q : p->pieceRects) {
      const Rect i = Rect{q.x, q.y, q.width, q.height}.intersection(r);
      if (i.isEmpty()) continue;
      for (double e : {i.minX(), i.minY(), i.maxX(), i.maxY()})
        if (e != std::floor(e)) return;
      narrowed.push_back({i.origin.x, i.origin.y, i.size.width, i.size.height});
    }
    saved_ = p->pieceRects;
    p->setPieceRects(std::move(narrowed));
    ++p->pieceClipsAdded;
    pass_ = p;
  }
  // Right before the clip is taken off.
  void undo() {
    if (!pass_) return;
    pass_->setPieceRects(std::move(saved_));
    --pass_->pieceClipsAdded;
    pass_ = nullptr;
  }

 private:
  Pass* pass_ = nullptr;
  std::vector<cairo_rectangle_t> saved_;
};

// Before drawing on the frame that may reach beyond the dirty rectangles:
// Cairo's drawing, or the blitter's within a clip of the layers.
void beforeMargins(Pass* p, cairo_t* cr) {
  if (p && p->margins && !p->describe && cairo_get_group_target(cr) == p->target) p->margins->save(p->target);
}

// The clip for the blitter when nothing narrowed the frame's since the walk began.
const cairo_rectangle_list_t* knownClip(const Pass* p) {
  if (p && p->inPlaceAt != UnderlayCache::npos)
    return p->clipsAdded == p->pieceClipsAdded ? &p->pieceClip : nullptr;
  if (!p || p->describe || p->clipsAdded != 0) return nullptr;
  return p->dirty ? &p->dirtyClip : p->frameClip;
}

Rect unite(const Rect& a, const Rect& b) {
  if (a.isEmpty()) return b;
  if (b.isEmpty()) return a;
  double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
  double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
  return {x0, y0, x1 - x0, y1 - y0};
}

// Bounding box in device space of a rectangle in the context's user space.
Rect deviceBox(cairo_t* cr, const Rect& r) {
  double xs[4] = {r.minX(), r.maxX(), r.maxX(), r.minX()}, ys[4] = {r.minY(), r.minY(), r.maxY(), r.maxY()};
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (int i = 0; i < 4; ++i) {
    cairo_user_to_device(cr, &xs[i], &ys[i]);
    x0 = std::min(x0, xs[i]), y0 = std::min(y0, ys[i]), x1 = std::max(x1, xs[i]), y1 = std::max(y1, ys[i]);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

// Everything a layer's own drawing can touch, in its bounds space; with
// `drawnOnly`, nothing of the bounds where the layer only holds others (a
// window-wide overlay, say).
Rect ownArea(const Layer& l, const Layer::State& s, bool drawnOnly = false) {
  const Rect& b = s.bounds;
  const bool fillsBounds = !s.background.isClear() || l.contents() || l.drawHandler() ||
                           (l.borderWidth() > 0 && !l.borderColor().isClear());
  Rect area = fillsBounds || !drawnOnly ? b : Rect{};
  const double stroke = l.strokeColor().isClear() ? 0 : l.lineWidth() / 2 + 1;
  if (l.path()) area = unite(area, l.path()->boundingBox().insetBy(-stroke - 1, -stroke - 1));
  if (l.contents() && !b.isEmpty()) area = unite(area, contentsRect(l, b));
  if (l.shadowOpacity() > 0 && !l.shadowColor().isClear()) {
    const double rad = std::max(0.0, l.shadowRadius());
    Rect s =
        (l.path() ? l.path()->boundingBox() : b).insetBy(-rad * 2 - l.lineWidth(), -rad * 2 - l.lineWidth());
    area = unite(area, s.offsetBy(l.shadowOffset().width, l.shadowOffset().height));
  }
  return area;
}

// A layer that draws no background, path, border or shadow of its own.
bool drawsNoShapes(const Layer& l, const Layer::State& s) {
  return s.background.isClear() && !l.path() && (l.borderWidth() <= 0 || l.borderColor().isClear()) &&
         (l.shadowOpacity() <= 0 || l.shadowColor().isClear());
}

// A layer whose own drawing is only custom drawing kept as a picture (a
// label's text, say), with no sublayers.
bool keptPictureOnly(const Layer& l, const Layer::State& s) {
  return l.drawHandler() && l.drawsOnlyOnRequest() && l.sublayers().empty() && !l.treeBuilder() &&
         !l.contents() && drawsNoShapes(l, s);
}

// A layer whose own drawing is only its picture (a ball on the stage, say).
bool pictureOnly(const Layer& l, const Layer::State& s) {
  return l.contents() && !l.drawHandler() && drawsNoShapes(l, s);
}

// The whole-pixel rectangles a group's steps cover, merged until none
// overlap (beyond kMaxIslands, their bounding box): the group is drawn
// offscreen in each, instead of over the empty space between its layers.
constexpr size_t kMaxIslands = 8;

std::vector<Rect> islandsOf(const std::vector<Rect>& parts) {
  std::vector<Rect> out;
  for (const Rect& r : parts) {
    if (r.isEmpty()) continue;
    const double x0 = std::floor(r.minX()), y0 = std::floor(r.minY());
    out.push_back({x0, y0, std::ceil(r.maxX()) - x0, std::ceil(r.maxY()) - y0});
  }
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < out.size(); ++i)
      for (size_t j = i + 1; j < out.size();) {
        if (out[i].intersects(out[j])) {
          out[i] = unite(out[i], out[j]);
          out.erase(out.begin() + std::ptrdiff_t(j));
          merged = true;
        } else {
          ++j;
        }
      }
  }
  if (out.size() > kMaxIslands) {
    Rect all;
    for (const Rect& r : out) all = unite(all, r);
    out.assign(1, all);
  }
  return out;
}

// Whether a step reaching `r` is to be drawn (a step its clips leave
// nothing of is not: a row scrolled out of its list, say); copies the kept
// picture into the dirty rectangles it reaches that do not hold it yet.
bool drawsOver(Pass* p, const Rect& r) {
  if (!p->dirty) return !r.isEmpty();
  bool touches = false;
  for (size_t k = 0; k < p->dirty->size(); ++k) {
    const Rect& d = (*p->dirty)[k];
    if (!p->focus.empty() && !p->focus[k]) continue;
    if (!r.intersects(d)) continue;
    touches = true;
    if (k < p->restored.size() && !p->restored[k]) {
      p->cache->restore(p->target, d);
      p->restored[k] = 1;
    }
  }
  return touches;
}

// Starts the next step (a layer's own drawing, or with `l` null the drawing
// after its sublayers, `open` being the index of its opening step); answers
// whether to draw it.
bool beginStep(Pass* p, cairo_t* cr, const Layer* l, const Layer::State& s, bool group, size_t open = 0) {
  if (!p) return true;
  size_t i = p->step++;
  if (!p->describe) {
    if (i == p->snapAt) p->cache->snap(p->target, i);
    if (i < p->skipBelow) return false;
    return drawsOver(p, (*p->described)[i].reach);
  }
  UnderlayCache& steps = *p->cache;
  if (!l) {
    const size_t end = steps.cursor();
    if (group) {
      // The group is painted over everything its sublayers drew.
      --p->openGroups;
      UnderlayCache::Step& opening = steps.at(open);
      std::vector<Rect> parts;
      parts.reserve(end - open);
      parts.push_back(opening.reach);  // what the layer itself draws
      for (size_t k = open + 1; k < end; ++k) parts.push_back(steps.at(k).device);
      opening.islands = islandsOf(parts);
      opening.reach = opening.device;
      for (const Rect& r : opening.islands) opening.reach = unite(opening.reach, r);
      opening.span = end - open + 1;
    }
    UnderlayCache::Step closing = steps.at(open);
    closing.close = true;
    closing.cacheable = true;
    closing.boundary = p->openGroups == 0;
    steps.addStep() = std::move(closing);
    return false;
  }
  if (l->drawHandler()) steps.noteUncacheable(steps.cursor());
  UnderlayCache::Step& st = steps.addStep();
  if (group) ++p->openGroups;
  st.boundary = p->openGroups == 0;
  st.cacheable = !l->drawHandler();
  if (l->drawHandler()) {
    st.changesEveryFrame = !l->drawsOnlyOnRequest();
    st.display = l->displayVersion();
  }
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  const double mv[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  std::copy(mv, mv + 6, st.matrix);
  st.bounds = s.bounds;
  st.opacity = s.opacity;
  st.background = s.background;
  st.border = l->borderColor();
  st.borderWidth = l->borderWidth();
  st.cornerRadius = l->cornerRadius();
  st.masks = l->masksToBounds();
  st.contents = l->contents();
  st.gravity = int(l->contentsGravity());
  st.path = l->path();
  st.fill = l->fillColor();
  st.stroke = l->strokeColor();
  st.lineWidth = l->lineWidth();
  st.shadowColor = l->shadowColor();
  st.shadowOpacity = l->shadowOpacity();
  st.shadowOffset = l->shadowOffset();
  st.shadowRadius = l->shadowRadius();
  // Two pixels of margin for antialiased and filtered edges. A kept picture
  // or a layer's own picture touches no more than its visible pixels reach.
  Rect kept;
  if (keptPictureOnly(*l, s) && l->backingStore().visibleBox(cr, s.bounds, l->displayVersion(), &kept)) {
    st.device = kept.insetBy(-2, -2).intersection(p->clip);
  } else {
    st.device = deviceBox(cr, ownArea(*l, s)).insetBy(-2, -2).intersection(p->clip);
    // (A picture outside the clip is not asked for its copy at this scale.)
    const bool picture = !st.device.isEmpty() && pictureOnly(*l, s);
    if (const Rect r = picture ? contentsRect(*l, s.bounds) : Rect{}; !r.isEmpty()) {
      const Rect reach = ImageBlitter::reach(cr, contentsSurface(cr, *l, r), r);
      st.device = reach.isEmpty() ? Rect{} : st.device.intersection(reach.insetBy(-2, -2));
    }
  }
  st.reach = st.device;
  if (group) {
    // Until the closing step makes it the whole group: what the layer itself draws.
    const Rect drawn = ownArea(*l, s, true);
    st.reach = drawn.isEmpty() ? Rect{} : deviceBox(cr, drawn).insetBy(-2, -2).intersection(p->clip);
  }
  return false;
}

void drawLayer(cairo_t* cr, const Layer& l, bool ownTransform, Pass* pass);

// A layer with sublayers and opacity below 1 is drawn offscreen and painted
// with its opacity.
bool isGroup(const Layer& l, const Layer::State& s) {
  return s.opacity < 1 && (!l.sublayers().empty() || l.treeBuilder());
}

// `paint`, for a group: the device rectangles its offscreen surface is
// painted in (null: all of it).
void drawBody(cairo_t* cr, const Layer& l, const Layer::State& s, Pass* pass,
              const std::vector<Rect>* paint = nullptr) {
  const Rect& b = s.bounds;
  bool group = isGroup(l, s);
  double alpha = group ? 1 : s.opacity;
  const bool describing = pass && pass->describe;
  const size_t open = describing ? pass->cache->cursor() : 0;
  const size_t at = pass ? pass->step : 0;  // second walk: this layer's opening step
  // Drawn straight on the frame, and painted over the kept picture at the end.
  const bool inPlace = group && pass && !describing && pass->inPlaceAt == at;
  const bool draw = beginStep(pass, cr, &l, s, group);
  if (group && draw && !inPlace) {
    cairo_push_group(cr);
    if (pass) {
      cairo_surface_t* g = cairo_get_group_target(cr);
      pass->offscreen += std::int64_t(cairo_image_surface_get_width(g)) * cairo_image_surface_get_height(g);
    }
  }
  // Clips and groups this layer adds, taken off when its drawing ends.
  int added = group && draw && !inPlace ? 1 : 0;

  if (draw && l.shadowOpacity() > 0) beforeMargins(pass, cr);
  if (draw) drawShadow(cr, l, s, alpha);
  const Rect outerClip = pass ? pass->clip : Rect{};
  if (l.masksToBounds() && pass) pass->clip = pass->clip.intersection(deviceBox(cr, b).insetBy(-1, -1));
  if (l.masksToBounds() && !describing) {
    Path clip;
    clip.addRoundedRect(b, l.cornerRadius());
    clip.replay(cr);
    cairo_clip(cr);
    ++added;
  }
  if (pass) pass->clipsAdded += added;
  PieceClipNarrowing masked;
  if (l.masksToBounds() && !describing && l.cornerRadius() <= 0) masked.narrow(pass, cr, b);
  // Without the frame's known clip, the blitter draws within Cairo's.
  if (draw && !knownClip(pass) && (!s.background.isClear() || l.contents())) beforeMargins(pass, cr);
  if (draw && !s.background.isClear()) {
    const Color& c = s.background;
    bool fast =
        l.cornerRadius() <= 0 && ImageBlitter::fill(cr, b, c.r, c.g, c.b, c.a * alpha, knownClip(pass));
    if (!fast) {
      beforeMargins(pass, cr);
      if (l.cornerRadius() > 0) {
        Path p;
        p.addRoundedRect(b, l.cornerRadius());
        p.replay(cr);
      } else {
        cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
      }
      setColor(cr, c, alpha);
      cairo_fill(cr);
    }
  }
  if (draw)
    drawContents(cr, l, b, alpha, knownClip(pass),
                 pass && !describing && pass->dirty && cairo_get_group_target(cr) == pass->target &&
                     pass->inPlaceAt == UnderlayCache::npos,
                 pass);
  if (draw && (l.path() || l.drawHandler())) beforeMargins(pass, cr);
  if (draw && l.path()) {
    l.path()->replay(cr);
    if (!l.fillColor().isClear()) {
      setColor(cr, l.fillColor(), alpha);
      cairo_fill_preserve(cr);
    }
    if (!l.strokeColor().isClear() && l.lineWidth() > 0) {
      setColor(cr, l.strokeColor(), alpha);
      cairo_set_line_width(cr, l.lineWidth());
      cairo_stroke_preserve(cr);
    }
    cairo_new_path(cr);
  }
  // A drawing that changes only on request is painted from its kept picture.
  const bool kept = draw && l.drawHandler() && l.drawsOnlyOnRequest() &&
                    l.backingStore().draw(cr, b, l.displayVersion(), alpha, l.drawHandler());
  if (draw && l.drawHandler() && !kept) {
    cairo_save(cr);
    cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
    cairo_clip(cr);
    if (alpha < 1) cairo_push_group(cr);
    l.drawHandler()(cr, b);
    if (alpha < 1) {
      cairo_pop_group_to_source(cr);
      cairo_paint_with_alpha(cr, alpha);
    }
    cairo_restore(cr);
  }
  if (l.treeBuilder()) {
    // Built in the first walk and kept for the second, which must see the same tree.
    if (!pass || describing) l.builtTree() = l.treeBuilder()();
    if (const auto tree = l.builtTree()) {
      cairo_save(cr);
      const Rect treeClip = pass ? pass->clip : Rect{};
      if (pass) pass->clip = pass->clip.intersection(deviceBox(cr, b).insetBy(-1, -1));
      if (!describing) {
        cairo_rectangle(cr, b.origin.x, b.origin.y, b.size.width, b.size.height);
        cairo_clip(cr);
        if (pass) ++pass->clipsAdded;
      }
      PieceClipNarrowing inTree;
      if (!describing) inTree.narrow(pass, cr, b);
      drawLayer(cr, *tree, true, pass);
      inTree.undo();
      if (pass && !describing) --pass->clipsAdded;
      if (pass) pass->clip = treeClip;
      cairo_restore(cr);
    }
    if (!pass) l.builtTree() = nullptr;
  }
  for (const auto& sub : l.sublayers()) drawLayer(cr, *sub, true, pass);
  if (pass) pass->clip = outerClip;
  const bool drawClose = beginStep(pass, cr, nullptr, s, group, open);
  if (drawClose && l.borderWidth() > 0 && !l.borderColor().isClear()) {
    beforeMargins(pass, cr);
    Path p;
    double h = l.borderWidth() / 2;
    p.addRoundedRect(b.insetBy(h, h), std::max(0.0, l.cornerRadius() - h));
    p.replay(cr);
    setColor(cr, l.borderColor(), alpha);
    cairo_set_line_width(cr, l.borderWidth());
    cairo_stroke(cr);
  }
  if (inPlace && drawClose) {
    if (paint)
      for (const Rect& r : *paint) pass->cache->paintOverKept(pass->target, r, s.opacity);
  } else if (group && drawClose) {
    if (pass && pass->keepGroup && pass->keepAt == at)
      for (const Rect& b : *pass->keepBlocks) pass->keepGroup->keep(cairo_get_group_target(cr), b);
    cairo_pop_group_to_source(cr);
    if (paint) {
      cairo_save(cr);
      cairo_identity_matrix(cr);
      for (const Rect& r : *paint) cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
      cairo_clip(cr);
      cairo_paint_with_alpha(cr, s.opacity);
      cairo_restore(cr);
    } else {
      cairo_paint_with_alpha(cr, s.opacity);
    }
  }
  // The layer's own clip lasts until drawLayer restores the context, right after.
  masked.undo();
  if (pass) pass->clipsAdded -= added;
}

// A part of a group drawn offscreen on its own: the group's surface spans
// `clip` (device rectangles) and is painted in `paint`; with dirty
// rectangles, the indices of those it draws (`members`).
struct Piece {
  std::vector<Rect> clip, paint;
  std::vector<size_t> members;
  Rect box;  // the bounding box of `clip`
};

// Beyond this many pixels a piece of a group is drawn in bands.
constexpr double kMaxPiecePixels = 1 << 19;

// The pieces of a group's island. In a frame drawn from dirty rectangles:
// each dirty rectangle (of those in focus) that meets the island, with the
// clip margin around it, pieces whose surfaces would overlap joined (and
// beyond kMaxIslands pieces, the last ones into the first). The surface then
// spans the damage, not the island, and is painted in the dirty pixels only,
// each once: the margins give the layers' edges next to a dirty rectangle
// the same pixels as a whole frame, and what lands in them is put back by
// the caller. In a whole frame, the island. Within the surface of a group
// being drawn, only what lies in it. A piece larger than kMaxPiecePixels is
// cut in bands of rows, each drawn with the clip margin above and below it
// and painted in its own rows, so that no surface takes a window's memory.
std::vector<Piece> piecesOf(const Rect& island, const Pass& p) {
  std::vector<Piece> out;
  const double m = LayerRenderer::kClipMargin;
  if (!p.dirty) out.push_back({{island}, {island}, {}, island});
  for (size_t k = 0; p.dirty && k < p.dirty->size(); ++k) {
    if (!p.focus.empty() && !p.focus[k]) continue;
    const Rect d = (*p.dirty)[k].intersection(island);
    if (d.isEmpty()) continue;
    const Rect grown = (*p.dirty)[k].insetBy(-m, -m).intersection(island);
    out.push_back({{grown}, {d}, {k}, grown});
  }
  auto join = [](Piece& a, Piece& b) {
    a.clip.insert(a.clip.end(), b.clip.begin(), b.clip.end());
    a.paint.insert(a.paint.end(), b.paint.begin(), b.paint.end());
    a.members.insert(a.members.end(), b.members.begin(), b.members.end());
    a.box = unite(a.box, b.box);
  };
  for (bool merged = true; merged;) {
    merged = false;
    for (size_t i = 0; i < out.size(); ++i)
      for (size_t j = i + 1; j < out.size();) {
        if (out[i].box.intersects(out[j].box)) {
          join(out[i], out[j]);
          out.erase(out.begin() + std::ptrdiff_t(j));
          merged = true;
        } else {
          ++j;
        }
      }
  }
  while (out.size() > kMaxIslands) {
    join(out.front(), out.back());
    out.pop_back();
  }
  std::vector<Piece> cut;
  for (const Piece& piece : out) {
    const Rect box = p.surface.isEmpty() ? piece.box : piece.box.intersection(p.surface);
    if (box.isEmpty()) continue;
    const double rows = box.size.width * box.size.height > kMaxPiecePixels
                            ? std::max(64.0, std::floor(kMaxPiecePixels / box.size.width))
                            : box.size.height;
    for (double y = box.minY(); y < box.maxY(); y += rows) {
      const Rect band{box.minX(), y, box.size.width, std::min(rows, box.maxY() - y)};
      const Rect within = band.insetBy(0, -m).intersection(box);
      Piece b{{}, {}, piece.members, {}};
      for (const Rect& c : piece.clip)
        if (const Rect r = c.intersection(within); !r.isEmpty()) b.clip.push_back(r), b.box = unite(b.box, r);
      for (const Rect& q : piece.paint)
        if (const Rect r = q.intersection(band); !r.isEmpty()) b.paint.push_back(r);
      if (!b.paint.empty()) cut.push_back(std::move(b));
    }
  }
  return cut;
}

// Paints a piece of a still group from its kept pixels, when they hold all
// it paints: the pixels drawBody() gives painting the group's offscreen
// surface there, painted onto the frame (whose dirty rectangles hold the
// piece) without one.
bool paintKept(cairo_t* cr, const Layer& l, const Layer::State& s, Pass* p, GroupPixelCache::Group& kept,
               const Piece& piece, size_t open) {
  for (const Rect& r : piece.paint)
    if (!kept.holds(r)) return false;
  p->step = open;
  if (beginStep(p, cr, &l, s, true)) {  // puts the underlay back where the group paints, as drawing it does
    for (const Rect& r : piece.paint) kept.paint(p->target, r, s.opacity);
    p->groups->countPaint();
  }
  return true;
}

// The whole device pixels a group's opaque ground fills before anything else
// in the group draws (empty when it has none): its first step that draws,
// after steps that neither draw nor clip, must be an unturned rectangle of
// an opaque background colour with no shadow, within the clip of the layers
// (built trees) it lies in. Drawn there, a layer gives the same pixels on the
// frame as on the group's cleared offscreen surface.
Rect opaqueGround(const std::vector<UnderlayCache::Step>& steps, size_t open) {
  auto drawsNothing = [](const UnderlayCache::Step& t) {
    return t.background.isClear() && !t.contents && !t.path && (t.borderWidth <= 0 || t.border.isClear()) &&
           (t.shadowOpacity <= 0 || t.shadowColor.isClear()) && t.cacheable && !t.masks;
  };
  const size_t end = std::min(steps.size(), open + steps[open].span);
  if (!drawsNothing(steps[open])) return {};
  size_t k = open + 1;
  while (k < end && drawsNothing(steps[k])) ++k;
  if (k + 1 >= end) return {};  // the group's closing step is end - 1
  const UnderlayCache::Step& t = steps[k];
  const double* m = t.matrix;  // xx, yx, xy, yy, x0, y0
  if (t.close || t.opacity < 1 || t.background.a < 1 || t.cornerRadius > 0 || m[1] != 0 || m[2] != 0 ||
      (t.shadowOpacity > 0 && !t.shadowColor.isClear()))
    return {};
  double x0 = m[0] * t.bounds.minX() + m[4], x1 = m[0] * t.bounds.maxX() + m[4];
  double y0 = m[3] * t.bounds.minY() + m[5], y1 = m[3] * t.bounds.maxY() + m[5];
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  x0 = std::ceil(x0), y0 = std::ceil(y0), x1 = std::floor(x1), y1 = std::floor(y1);
  if (x1 <= x0 || y1 <= y0) return {};
  // The step's device box is the layer's with two pixels around it, within
  // the clip of the layers it lies in, each with a pixel around it.
  return Rect{x0, y0, x1 - x0, y1 - y0}.intersection(t.device.insetBy(2, 2));
}

// The second walk draws a group once per island of what it covers, each
// within its island: the same pixels as one offscreen surface over the
// whole group, without clearing and painting the space between its layers
// (a window-wide overlay with a few small pictures, say), in the pieces
// piecesOf() gives. A group drawn straight onto the frame whose steps stayed
// the same is painted from its kept pixels where they hold the piece, and
// otherwise drawn over the blocks it lacks as well, and keeps them.
void drawGroupByIslands(cairo_t* cr, const Layer& l, const Layer::State& s, Pass* p) {
  const size_t open = p->step;
  const UnderlayCache::Step& opening = (*p->described)[open];
  if (open < p->skipBelow) {
    drawBody(cr, l, s, p);  // the kept picture holds it
    return;
  }
  if (open == p->snapAt) p->cache->snap(p->target, open);
  const size_t snapAt = p->snapAt;
  p->snapAt = UnderlayCache::npos;
  // Kept only for a group drawn straight onto the frame with no clip of the
  // layers above it, since its blocks are drawn beyond the frame's clip.
  GroupPixelCache::Group* kept = nullptr;
  if (p->groups && p->surface.isEmpty() && p->clipsAdded == 0 && cairo_get_group_target(cr) == p->target) {
    const UnderlayCache::Step* first = p->described->data() + open;
    UnderlayCache& frame = *p->cache;
    kept = p->groups->visit(
        &l, first, first + opening.span,
        {frame.frameId(), frame.previousFrameId(), open, frame.unchanged(open, open + opening.span)});
  }
  // `widen`: the clip reaches beyond the frame's own (whose pixels outside
  // the dirty rectangles the group's painting, limited to them, leaves alone).
  auto drawPiece = [&](const std::vector<Rect>& clip, const std::vector<Rect>* paint, bool widen) {
    p->step = open;
    cairo_save(cr);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_identity_matrix(cr);
    if (widen) cairo_reset_clip(cr);
    for (const Rect& r : clip) cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
    cairo_clip(cr);
    cairo_set_matrix(cr, &m);
    ++p->clipsAdded;
    drawBody(cr, l, s, p, paint);
    --p->clipsAdded;
    cairo_restore(cr);
  };
  // Draws a piece over the blocks the group lacks too (their pixels exact,
  // with the clip margin around them), keeping them; false when that would
  // take too large a surface.
  auto drawAndKeep = [&](const Piece& piece, const Rect& island) {
    const std::vector<Rect> blocks = kept->missingBlocks(piece.paint, island);
    const double margin = LayerRenderer::kClipMargin;
    std::vector<Rect> clip = piece.clip, exact = piece.paint;
    Rect box = piece.box;
    for (const Rect& b : blocks) {
      clip.push_back(b.insetBy(-margin, -margin).intersection(island));
      box = unite(box, clip.back());
      exact.push_back(b);
    }
    if (blocks.empty() || box.size.width * box.size.height > kMaxPiecePixels) return false;
    // The underlay goes back where the group paints, as the opening step
    // would put it; the walk below looks at the blocks instead.
    p->step = open;
    drawsOver(p, opening.reach);
    const std::vector<Rect>* dirty = p->dirty;
    std::vector<char> restored;
    std::swap(restored, p->restored);
    p->dirty = &exact;
    p->focus.assign(exact.size(), 1);
    p->surface = box;
    p->keepGroup = kept, p->keepAt = open, p->keepBlocks = &blocks;
    drawPiece(clip, &piece.paint, true);
    p->keepGroup = nullptr, p->keepAt = UnderlayCache::npos, p->keepBlocks = nullptr;
    std::swap(restored, p->restored);
    p->dirty = dirty;
    return true;
  };
  // A group drawn straight onto the frame over an opaque ground, with the
  // kept picture holding all the steps before it: a piece whose dirty
  // rectangles the ground covers is drawn on the frame itself (the ground
  // hides what the frame held there, as it hides the offscreen surface's
  // clear pixels), and then painted with the group's opacity over the kept
  // picture. No offscreen surface is cleared, filled and painted, and the
  // kept picture is not copied into the rectangles first. What Cairo draws
  // of the group in the margins around them is put back with the margins.
  Rect ground;
  if (p->dirty && p->margins && !p->restored.empty() && open == p->skipBelow && p->surface.isEmpty() &&
      p->clipsAdded == 0 && cairo_get_group_target(cr) == p->target &&
      cairo_image_surface_get_format(p->target) == CAIRO_FORMAT_ARGB32)
    ground = opaqueGround(*p->described, open);
  auto drawInPlace = [&](const Piece& piece) {
    if (ground.isEmpty() || piece.paint.size() != piece.members.size()) return false;
    for (size_t i = 0; i < piece.members.size(); ++i) {
      const size_t k = piece.members[i];
      const Rect& r = piece.paint[i];
      if (!(r == (*p->dirty)[k]) || p->restored[k] || !(r.intersection(ground) == r)) return false;
    }
    for (size_t k : piece.members) p->restored[k] = 1;  // the ground covers them
    p->setPieceRects(cairoRects(piece.paint));
    p->pieceClipsAdded = p->clipsAdded + 1;  // the piece's own clip
    p->inPlaceAt = open;
    p->surface = piece.box;
    drawPiece(piece.clip, &piece.paint, false);
    p->inPlaceAt = UnderlayCache::npos;
    p->setPieceRects({});
    return true;
  };
  const std::vector<char> focus = p->focus;
  const Rect surface = p->surface;
  for (const Rect& island : opening.islands) {
    p->focus = focus;  // each island's pieces come from the rectangles the group was given
    for (const Piece& piece : piecesOf(island, *p)) {
      if (p->dirty) {
        p->focus.assign(p->dirty->size(), 0);
        for (size_t k : piece.members) p->focus[k] = 1;
      }
      const bool done =
          (kept && p->dirty &&
           (paintKept(cr, l, s, p, *kept, piece, open) || (kept->settled() && drawAndKeep(piece, island)))) ||
          drawInPlace(piece);
      if (!done) {
        p->surface = piece.box;
        drawPiece(piece.clip, &piece.paint, false);
      }
      p->surface = surface;  // the next pieces are cut from the surface this group is drawn in
    }
  }
  p->focus = focus;
  p->snapAt = snapAt;
  p->step = open + opening.span;
}

// The first walk over a layer, `matrix` being the user-to-device matrix of
// its own space: its steps are carried over from the frame before while
// neither the layer nor the layers beneath it changed (their values, their
// order, their animations' steps) and what their steps depend on stayed (the
// device matrix, the clip of the masking layers above, an opacity group open
// above). Layers that must be described at every frame (custom drawing that
// changes at every frame, a tree built for each frame) and those above them
// are described anew always.
bool carryOver(const Layer& l, const cairo_matrix_t& matrix, Pass* p) {
  UnderlayCache& cache = *p->cache;
  Layer::Described& d = l.described();
  const double m[6] = {matrix.xx, matrix.yx, matrix.xy, matrix.yy, matrix.x0, matrix.y0};
  if (d.frame == 0 || d.frame != cache.previousFrameId() || d.stamp != l.treeStamp() || d.redescribed ||
      !std::equal(m, m + 6, d.matrix) || !(d.clip == p->clip) || d.inGroup != (p->openGroups > 0))
    return false;
  d.first = cache.carry(d.first, d.count);
  d.frame = cache.frameId();
  if (d.firstUncacheable != Layer::Described::none) cache.noteUncacheable(d.first + d.firstUncacheable);
  return true;
}

// Describes a layer anew, noting where its steps went and what they reach
// and hold for the frames after (`m` as for carryOver).
void describeLayer(cairo_t* cr, const Layer& l, const Layer::State& s, const cairo_matrix_t& m, Pass* p) {
  UnderlayCache& cache = *p->cache;
  const Rect clip = p->clip;
  const bool inGroup = p->openGroups > 0;
  const size_t first = cache.cursor();
  drawBody(cr, l, s, p);
  Layer::Described& d = l.described();
  d = {};
  d.frame = cache.frameId();
  d.stamp = l.treeStamp();
  d.first = first;
  d.count = cache.cursor() - first;
  const double matrix[6] = {m.xx, m.yx, m.xy, m.yy, m.x0, m.y0};
  std::copy(matrix, matrix + 6, d.matrix);
  d.clip = clip;
  d.inGroup = inGroup;
  // Its own two steps, then its sublayers' (those with no steps in this
  // frame were not described in it).
  const UnderlayCache::Step& opening = cache.at(first);
  d.reach = unite(opening.reach, cache.at(cache.cursor() - 1).reach);
  if (!opening.cacheable) d.firstUncacheable = 0;
  d.holdsGroup = isGroup(l, s);
  d.redescribed = opening.changesEveryFrame || bool(l.treeBuilder());
  auto add = [&d](const Layer& sub) {
    const Layer::Described& e = sub.described();
    if (e.frame != d.frame) return;
    d.reach = unite(d.reach, e.reach);
    if (e.firstUncacheable != Layer::Described::none)
      d.firstUncacheable = std::min(d.firstUncacheable, e.first - d.first + e.firstUncacheable);
    d.holdsGroup = d.holdsGroup || e.holdsGroup;
    d.redescribed = d.redescribed || e.redescribed;
  };
  for (const auto& sub : l.sublayers()) add(*sub);
  if (l.treeBuilder() && l.builtTree()) add(*l.builtTree());
}

// Whether a step reaching `r` would draw in the second walk (see drawsOver),
// without copying anything.
bool reachesDirty(const Pass* p, const Rect& r) {
  if (!p->dirty) return !r.isEmpty();
  for (size_t k = 0; k < p->dirty->size(); ++k)
    if ((p->focus.empty() || p->focus[k]) && r.intersects((*p->dirty)[k])) return true;
  return false;
}

// The second walk passes over a layer none of whose steps draws: the kept
// picture holds them, or none reaches what is drawn. Not over an opacity
// group (a still group's kept pixels last while the walk visits it), nor
// over the step where the frame is to be copied.
bool passesOver(const Layer& l, Pass* p) {
  const Layer::Described& d = l.described();
  if (d.frame != p->cache->frameId() || d.first != p->step || d.holdsGroup) return false;
  const size_t end = d.first + d.count;
  if (p->snapAt != UnderlayCache::npos && p->snapAt >= d.first && p->snapAt < end) return false;
  if (end > p->skipBelow && reachesDirty(p, d.reach)) return false;
  p->step = end;
  return true;
}

void drawLayer(cairo_t* cr, const Layer& l, bool ownTransform, Pass* pass) {
  if (l.isHidden()) return;
  Layer::State s = l.presentation();
  if (s.opacity <= 0) return;
  cairo_matrix_t m{};
  if (ownTransform) {
    AffineTransform t = l.toSuperlayer(true);
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
  }
  // What the frame before holds as it is, or what draws nothing, is passed
  // over before the context is touched.
  cairo_matrix_t device{};
  if (pass && pass->describe) {
    cairo_get_matrix(cr, &device);
    if (ownTransform) cairo_matrix_multiply(&device, &m, &device);
    if (carryOver(l, device, pass)) return;
  } else if (pass && !isGroup(l, s) && passesOver(l, pass)) {
    return;
  }
  cairo_save(cr);
  if (ownTransform) cairo_transform(cr, &m);
  // Wholly outside what the frame may show: no steps, nothing drawn.
  if (pass && !l.drawingExtent().isEmpty() && !deviceBox(cr, l.drawingExtent()).intersects(pass->clip)) {
    cairo_restore(cr);
    return;
  }
  if (pass && pass->describe)
    describeLayer(cr, l, s, device, pass);
  else if (pass && isGroup(l, s))
    drawGroupByIslands(cr, l, s, pass);
  else
    drawBody(cr, l, s, pass);
  cairo_restore(cr);
}

}  // namespace

void LayerRenderer::render(cairo_t* cr, const Layer& root) {
  drawLayer(cr, root, true, nullptr);
}

void LayerRenderer::render(cairo_t* cr, const Layer& root, UnderlayCache& cache) {
  if (!describe(cr, root, cache)) {
    drawLayer(cr, root, true, nullptr);
    return;
  }
  draw(cr, root, cache, nullptr);
}

bool LayerRenderer::describe(cairo_t* cr, const Layer& root, UnderlayCache& cache) {
  cairo_surface_t* target = cairo_get_target(cr);
  bool image = cairo_surface_get_type(target) == CAIRO_SURFACE_TYPE_IMAGE &&
               (cairo_image_surface_get_format(target) == CAIRO_FORMAT_ARGB32 ||
                cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24) &&
               cairo_get_group_target(cr) == target;
  if (!image) {
    cache.clear();
    return false;
  }
  Pass describe;
  describe.cache = &cache;
  describe.target = target;
  describe.describe = true;
  describe.clip = {0, 0, double(cairo_image_surface_get_width(target)),
                   double(cairo_image_surface_get_height(target))};
  cache.beginFrame();
  drawLayer(cr, root, true, &describe);
  cache.endFrame();
  return true;
}

std::int64_t LayerRenderer::draw(cairo_t* cr, const Layer& root, UnderlayCache& cache,
                                 const std::vector<Rect>* dirty, GroupPixelCache* groups, bool blackBackdrop,
                                 DirtyMargins* margins) {
  cairo_surface_t* target = cairo_get_target(cr);
  UnderlayCache::Plan plan = cache.plan(target);
  // The kept picture holds the backdrop under the steps it stands in for,
  // and it is copied into every pixel that counts.
  if (blackBackdrop && plan.reuse == 0) {
    if (dirty && margins) margins->save(target);
    cairo_save(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_paint(cr);
    cairo_restore(cr);
  }
  if (dirty) {
    // Only the dirty pixels are drawn: the kept picture may stand in for the
    // leading steps there (copied as the walk reaches each rectangle), but
    // the frame holds more than them elsewhere, so it is not copied.
    plan.snapAt = UnderlayCache::npos;
  } else if (plan.reuse > 0) {
    cache.restore(target);
  }
  Pass draw;
  draw.cache = &cache;
  draw.target = target;
  draw.skipBelow = plan.reuse;
  draw.snapAt = plan.snapAt;
  draw.described = &cache.steps();
  draw.dirty = dirty;
  draw.groups = groups;
  draw.clip = {0, 0, double(cairo_image_surface_get_width(target)),
               double(cairo_image_surface_get_height(target))};
  if (dirty && plan.reuse > 0) {
    draw.restored.assign(dirty->size(), 0);
    cache.countReuse();
  }
  cairo_rectangle_list_t* frameClip = ImageBlitter::copyDeviceClip(cr);
  draw.frameClip = frameClip;
  if (dirty) {
    draw.margins = margins;
    draw.dirtyRects = cairoRects(*dirty);
    draw.dirtyClip.rectangles = draw.dirtyRects.data();
    draw.dirtyClip.num_rectangles = int(draw.dirtyRects.size());
  }
  drawLayer(cr, root, true, &draw);
  for (size_t k = 0; k < draw.restored.size(); ++k)  // rectangles no step drew over
    if (!draw.restored[k]) cache.restore(target, (*dirty)[k]);
  if (frameClip) cairo_rectangle_list_destroy(frameClip);
  if (plan.snapAt == draw.step) cache.snap(target, draw.step);
  cache.finishFrame();
  if (groups) groups->finishFrame();
  return draw.offscreen;
}

void LayerRenderer::renderContents(cairo_t* cr, const Layer& root) {
  drawLayer(cr, root, false, nullptr);
}

}  // namespace tarvo
