// Underlay cache: step comparison, the stable-prefix rule, the pixel copy, and
// groups painted over the copy.
#include "platform/ui/UnderlayCache.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

#include "platform/ui/MaskedOver.h"

namespace tarvo {
namespace {

// Paths are compared by their elements: a tree rebuilt for each frame makes
// new path objects with the same shapes.
bool samePath(const std::shared_ptr<const Path>& a, const std::shared_ptr<const Path>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  const auto& x = a->elements();
  const auto& y = b->elements();
  return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), [](const auto& e, const auto& f) {
           return e.op == f.op && e.p[0] == f.p[0] && e.p[1] == f.p[1] && e.p[2] == f.p[2];
         });
}

}  // namespace

bool UnderlayCache::Step::operator==(const Step& o) const {
  return close == o.close && cacheable == o.cacheable && boundary == o.boundary &&
         std::equal(matrix, matrix + 6, o.matrix) && bounds == o.bounds && opacity == o.opacity &&
         background == o.background && border == o.border && fill == o.fill && stroke == o.stroke &&
         shadowColor == o.shadowColor && cornerRadius == o.cornerRadius && borderWidth == o.borderWidth &&
         lineWidth == o.lineWidth && shadowOpacity == o.shadowOpacity && shadowRadius == o.shadowRadius &&
         shadowOffset == o.shadowOffset && masks == o.masks && gravity == o.gravity &&
         contents == o.contents && samePath(path, o.path) && device == o.device && display == o.display &&
         changesEveryFrame == o.changesEveryFrame;
}

UnderlayCache::~UnderlayCache() = default;

size_t UnderlayCache::stablePrefix(const std::vector<Step>& a, const std::vector<Step>& b) {
  size_t n = std::min(a.size(), b.size()), best = 0;
  for (size_t i = 0; i < n && a[i].cacheable && a[i] == b[i]; ++i)
    if (a[i].boundary) best = i + 1;
  return best;
}

UnderlayCache::Plan UnderlayCache::plan(cairo_surface_t* target) {
  Plan p;
  int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
  int stride = cairo_image_surface_get_stride(target);
  int format = int(cairo_image_surface_get_format(target));
  if (w != width_ || h != height_ || stride != stride_ || format != format_) {
    previous_.clear();  // a new surface: nothing kept applies
    snapSteps_.clear();
    blocks_.clear();
    lastStable_ = 0;
    width_ = w, height_ = h, stride_ = stride, format_ = format;
  }
  size_t kept = snapSteps_.size();
  if (kept > 0 && current_.size() >= kept &&
      std::equal(snapSteps_.begin(), snapSteps_.end(), current_.begin()))
    p.reuse = kept;
  else
    snapSteps_.clear();
  // A prefix that kept its length over two frames is worth a copy; one that
  // changes every frame is not.
  size_t stable = stablePrefix(current_, previous_);
  if (stable > p.reuse && stable == lastStable_) p.snapAt = stable;
  lastStable_ = stable;
  return p;
}

bool UnderlayCache::wantsSnap(cairo_surface_t* target) const {
  if (cairo_image_surface_get_width(target) != width_ || cairo_image_surface_get_height(target) != height_)
    return false;
  const size_t kept = snapSteps_.size();
  const bool reused = kept > 0 && current_.size() >= kept &&
                      std::equal(snapSteps_.begin(), snapSteps_.end(), current_.begin());
  const size_t stable = stablePrefix(current_, previous_);
  return stable > (reused ? kept : 0) && stable == lastStable_;
}

// The kept picture holds the rows without the target's padding: a target
// drawn on a part of a wider surface (a window's) has a stride beyond its width.
void UnderlayCache::restore(cairo_surface_t* target) {
  restore(target, Rect{0, 0, double(width_), double(height_)});
  ++reuses_;
}

void UnderlayCache::restore(cairo_surface_t* target, const Rect& r) {
  cairo_surface_flush(target);
  uint8_t* data = cairo_image_surface_get_data(target);
  const size_t row = size_t(width_) * 4;
  const int x0 = std::max(0, int(r.minX())), x1 = std::min(width_, int(r.maxX()));
  const int y0 = std::max(0, int(r.minY())), y1 = std::min(height_, int(r.maxY()));
  for (int y = y0; y < y1 && x1 > x0; ++y)
    std::memcpy(data + size_t(y) * size_t(stride_) + size_t(x0) * 4,
                pixels_.data() + size_t(y) * row + size_t(x0) * 4, size_t(x1 - x0) * 4);
  cairo_surface_mark_dirty(target);
}

UnderlayCache::Block UnderlayCache::blockKind(int bx, int by, uint32_t& colour) {
  const int across = (width_ + kBlock - 1) / kBlock;
  const size_t i = size_t(by) * size_t(across) + size_t(bx);
  if (blocks_.empty()) {
    blocks_.assign(size_t(across) * size_t((height_ + kBlock - 1) / kBlock), Block::Unknown);
    blockColours_.assign(blocks_.size(), 0);
  }
  if (blocks_[i] == Block::Unknown) {
    const size_t row = size_t(width_) * 4;
    const int x0 = bx * kBlock, x1 = std::min(width_, x0 + kBlock);
    const int y0 = by * kBlock, y1 = std::min(height_, y0 + kBlock);
    const uint32_t first = reinterpret_cast<const uint32_t*>(pixels_.data() + size_t(y0) * row)[x0];
    bool uniform = true;
    for (int y = y0; y < y1 && uniform; ++y) {
      const auto* p = reinterpret_cast<const uint32_t*>(pixels_.data() + size_t(y) * row);
      uniform = std::all_of(p + x0, p + x1, [first](uint32_t v) { return v == first; });
    }
    blocks_[i] = uniform ? Block::Uniform : Block::Mixed;
    blockColours_[i] = first;
  }
  colour = blockColours_[i];
  return blocks_[i];
}

void UnderlayCache::paintOverKept(cairo_surface_t* target, const Rect& r, double opacity) {
  cairo_surface_flush(target);
  uint8_t* data = cairo_image_surface_get_data(target);
  const size_t row = size_t(width_) * 4;
  const uint8_t mask = MaskedOver::maskOf(opacity);
  const int x0 = std::max(0, int(r.minX())), x1 = std::min(width_, int(r.maxX()));
  const int y0 = std::max(0, int(r.minY())), y1 = std::min(height_, int(r.maxY()));
  uint32_t solid[kBlock];
  for (int by = y0 / kBlock; by * kBlock < y1 && x1 > x0; ++by)
    for (int bx = x0 / kBlock; bx * kBlock < x1; ++bx) {
      const int xa = std::max(x0, bx * kBlock), xb = std::min(x1, (bx + 1) * kBlock);
      const int ya = std::max(y0, by * kBlock), yb = std::min(y1, (by + 1) * kBlock);
      uint32_t colour = 0;
      const bool uniform = blockKind(bx, by, colour) == Block::Uniform;
      if (uniform) std::fill_n(solid, xb - xa, colour);
      for (int y = ya; y < yb; ++y) {
        auto* pixels = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride_)) + xa;
        const auto* under =
            uniform ? solid : reinterpret_cast<const uint32_t*>(pixels_.data() + size_t(y) * row) + xa;
        MaskedOver::composite(pixels, pixels, under, xb - xa, mask);
      }
    }
  cairo_surface_mark_dirty(target);
}

void UnderlayCache::snap(cairo_surface_t* target, size_t count) {
  cairo_surface_flush(target);
  const size_t row = size_t(width_) * 4;
  pixels_.resize(row * size_t(height_));
  const uint8_t* data = cairo_image_surface_get_data(target);
  for (int y = 0; y < height_; ++y)
    std::memcpy(pixels_.data() + size_t(y) * row, data + size_t(y) * size_t(stride_), row);
  snapSteps_.assign(current_.begin(), current_.begin() + std::ptrdiff_t(std::min(count, current_.size())));
  blocks_.clear();  // found again as they are needed
  ++snaps_;
}

void UnderlayCache::finishFrame() {
  std::swap(previous_, current_);
  current_.clear();
}

void UnderlayCache::clear() {
  current_.clear();
  previous_.clear();
  snapSteps_.clear();
  blocks_.clear();
  lastStable_ = 0;
}

}  // namespace tarvo
