// Underlay cache: step comparison, the stable-prefix rule, the pixel copy, and
// groups painted over the copy.
#include "platform/ui/UnderlayCache.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/ui/MaskedOver.h"

namespace tarvo {
namespace {

// Paths are compared by their elements: a tree rebuilt for each frame makes
// new path objects with the same shapes.
bool samePath(const std::shared_ptr<const Path>& a, const std::shared_ptr<const Path>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->elements() == b->elements();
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

namespace {
std::atomic<std::uint64_t> frames{0};  // frames described by any cache
}  // namespace

void UnderlayCache::beginFrame() {
  if (described_) finishFrame();  // a frame described and never drawn is the frame before all the same
  frameId_ = ++frames;
  described_ = true;
  cursor_ = 0;
  firstUncacheable_ = npos;
  compared_ = false;
  snapped_ = false;
  rewrites_.clear();
  previous_.clear();
  // Without a frame before there is nothing to write over.
  inPlace_ = previousId_ != 0;
  if (!inPlace_) current_.clear();
}

UnderlayCache::Step& UnderlayCache::addStep() {
  if (inPlace_ && cursor_ < current_.size()) {
    rewrites_.push_back({cursor_, std::move(current_[cursor_])});
    current_[cursor_] = Step{};
    return current_[cursor_++];
  }
  if (inPlace_) leavePlace();
  ++cursor_;
  return current_.emplace_back();
}

size_t UnderlayCache::carry(size_t first, size_t count) {
  const size_t at = cursor_;
  // Written in place up to here, the frame before's steps from the cursor on are still there.
  if (inPlace_ && first == cursor_ && first + count <= current_.size()) {
    cursor_ += count;
    return at;
  }
  if (inPlace_) leavePlace();
  current_.insert(current_.end(), previous_.begin() + std::ptrdiff_t(first),
                  previous_.begin() + std::ptrdiff_t(first + count));
  cursor_ += count;
  return at;
}

void UnderlayCache::leavePlace() {
  previous_ = current_;
  for (Rewrite& r : rewrites_) previous_[r.index] = std::move(r.before);
  rewrites_.clear();
  current_.resize(cursor_);
  inPlace_ = false;
}

void UnderlayCache::endFrame() {
  if (inPlace_ && cursor_ != current_.size()) leavePlace();  // the frame before had more steps
}

void UnderlayCache::compare() {
  if (compared_) return;
  compared_ = true;
  const size_t n = current_.size(), kept = snapSteps_.size();
  size_t firstDiff = n;
  differing_.clear();
  if (inPlace_) {
    for (const Rewrite& r : rewrites_)
      if (!(current_[r.index] == r.before)) {
        differing_.push_back(r.index);
        firstDiff = std::min(firstDiff, r.index);
      }
    keptEqual_ = kept > 0 && keptMatchesPrevious_ && kept <= firstDiff;
  } else {
    firstDiff = std::min(n, previous_.size());
    for (size_t i = 0; i < firstDiff; ++i)
      if (!(current_[i] == previous_[i])) firstDiff = i;
    keptEqual_ = kept > 0 && n >= kept && std::equal(snapSteps_.begin(), snapSteps_.end(), current_.begin());
  }
  // The longest run of cacheable leading steps equal to the frame before's
  // that ends on a boundary.
  stable_ = std::min(firstDiff, firstUncacheable_);
  while (stable_ > 0 && !current_[stable_ - 1].boundary) --stable_;
}

bool UnderlayCache::unchanged(size_t begin, size_t end) {
  if (!inPlace_) return false;
  compare();
  const auto it = std::lower_bound(differing_.begin(), differing_.end(), begin);
  return it == differing_.end() || *it >= end;
}

UnderlayCache::Plan UnderlayCache::plan(cairo_surface_t* target) {
  Plan p;
  compare();
  int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
  int stride = cairo_image_surface_get_stride(target);
  int format = int(cairo_image_surface_get_format(target));
  if (w != width_ || h != height_ || stride != stride_ || format != format_) {
    // A new surface: nothing kept applies, and the frame is no longer stable.
    snapSteps_.clear();
    blocks_.clear();
    keptEqual_ = false;
    stable_ = 0;
    lastStable_ = 0;
    width_ = w, height_ = h, stride_ = stride, format_ = format;
  }
  if (keptEqual_)
    p.reuse = snapSteps_.size();
  else
    snapSteps_.clear();
  // A prefix that kept its length over two frames is worth a copy; one that
  // changes every frame is not.
  if (stable_ > p.reuse && stable_ == lastStable_) p.snapAt = stable_;
  lastStable_ = stable_;
  return p;
}

bool UnderlayCache::wantsSnap(cairo_surface_t* target) {
  if (cairo_image_surface_get_width(target) != width_ || cairo_image_surface_get_height(target) != height_)
    return false;
  compare();
  return stable_ > (keptEqual_ ? snapSteps_.size() : 0) && stable_ == lastStable_;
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
  snapped_ = true;
  ++snaps_;
}

void UnderlayCache::finishFrame() {
  compare();
  keptMatchesPrevious_ = !snapSteps_.empty() && (snapped_ || keptEqual_);
  rewrites_.clear();
  previous_.clear();
  previousId_ = frameId_;
  described_ = false;
}

void UnderlayCache::clear() {
  current_.clear();
  previous_.clear();
  rewrites_.clear();
  snapSteps_.clear();
  blocks_.clear();
  lastStable_ = 0;
  previousId_ = 0;
  keptMatchesPrevious_ = false;
  described_ = false;
}

}  // namespace tarvo
