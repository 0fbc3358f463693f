// Damage: step-by-step comparison and the merging of the changed rectangles.
#include "platform/ui/DamageTracker.h"

#include <algorithm>
#include <cmath>

namespace tarvo {
namespace {

// Each update turns the steps that differ into whole-pixel rectangles clipped to the surface, then
// merges those that meet, so the region handed out has no overlaps. A first frame, a forced one or
// a new surface size skips the comparison and yields the full surface. The returned reference is
// to the tracker's own list, which the next update overwrites.
bool touch(const DamageTracker::PixelRect& a, const DamageTracker::PixelRect& b) {
  return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

DamageTracker::PixelRect unite(const DamageTracker::PixelRect& a, const DamageTracker::PixelRect& b) {
  const int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
  const int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
  return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

const std::vector<DamageTracker::PixelRect>& DamageTracker::update(const UnderlayCache& steps, int width,
                                                                   int height, bool whole) {
  region_.clear();
  if (whole || !hasPrevious_ || width != width_ || height != height_) {
    if (width > 0 && height > 0) region_.push_back({0, 0, width, height});
  } else {
    // Set before the comparison because add() clips to these members.
    width_ = width, height_ = height;
    steps.forEachRewritten([this](const UnderlayCache::Step* now, const UnderlayCache::Step* was) {
      // A step is skipped only when it exists in both frames, is equal and can be compared at all;
      // a null side means there is no old or no new area to mark.
      if (now && was && !now->changesEveryFrame && *now == *was) return;
      // A group whose own values stay is redrawn only where its layers changed.
      if (now) add(now->reach);
      if (was) add(was->reach);
    });
    merge();
  }
  width_ = width, height_ = height;
  hasPrevious_ = true;
  return region_;
}

DamageTracker::PixelRect DamageTracker::grow(const PixelRect& r, int margin, int width, int height) {
  const int x0 = std::max(0, r.x - margin), y0 = std::max(0, r.y - margin);
  const int x1 = std::min(width, r.x + r.w + margin), y1 = std::min(height, r.y + r.h + margin);
  return {x0, y0, std::max(0, x1 - x0), std::max(0, y1 - y0)};
}

std::int64_t DamageTracker::regionArea() const {
  std::int64_t a = 0;
  // Merged rectangles share no pixels, so the plain sum counts none twice.
  for (const auto& r : region_) a += r.area();
  return a;
}

void DamageTracker::add(const Rect& r) {
  if (r.isEmpty()) return;
  // Rounding outward keeps partly covered pixels: a span from 10.2 to 20.1 becomes 10 to 21.
  const int x0 = std::max(0, int(std::floor(r.minX()))), y0 = std::max(0, int(std::floor(r.minY())));
  const int x1 = std::min(width_, int(std::ceil(r.maxX()))), y1 = std::min(height_, int(std::ceil(r.maxY())));
  if (x1 <= x0 || y1 <= y0) return;
  region_.push_back({x0, y0, x1 - x0, y1 - y0});
}

void DamageTracker::merge() {
  // Rectangles that overlap or share an edge become one, until none do.
  for (bool merged = true; merged;) {
    // A union can reach a rectangle already passed over, so the passes repeat until one merges
    // nothing.
    merged = false;
    for (size_t i = 0; i < region_.size(); ++i)
      for (size_t j = i + 1; j < region_.size();) {
        if (touch(region_[i], region_[j])) {
          region_[i] = unite(region_[i], region_[j]);
          // The next rectangle moves into slot j, so j stays put.
          region_.erase(region_.begin() + std::ptrdiff_t(j));
          merged = true;
        } else {
          ++j;
        }
      }
  }
  // The bounding box may cover unchanged pixels, but it bounds the length of the list.
  if (region_.size() > kMaxRects) {
    PixelRect all = region_.front();
    for (const auto& r : region_) all = unite(all, r);
    region_.assign(1, all);
  }
}

}  // namespace tarvo
