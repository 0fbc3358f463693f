// Dirty margins: a copy of each grown rectangle, restored row by row outside
// the dirty rectangles that cross the row.
#include "platform/ui/DirtyMargins.h"

#include <cairo.h>

#include <algorithm>
#include <array>
#include <cstring>

namespace tarvo {

void DirtyMargins::prepare(const std::vector<DamageTracker::PixelRect>& dirty, int margin) {
  dirty_ = dirty;
  margin_ = margin;
  saved_ = false;
}

// Only the ring between a dirty rectangle and its grown copy is kept: the
// full rows above and below it, and the columns left and right of it on the
// rows between.
void DirtyMargins::save(cairo_surface_t* target) {
  if (saved_) return;
  saved_ = true;
  cairo_surface_flush(target);
  const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
  const int stride = cairo_image_surface_get_stride(target);
  const uint8_t* data = cairo_image_surface_get_data(target);
  kept_.clear();
  pixels_.clear();
  for (const auto& r : dirty_) {
    Kept k{r, DamageTracker::grow(r, margin_, w, h), pixels_.size()};
    for (int y = k.area.y; y < k.area.y + k.area.h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
      const bool band = y < r.y || y >= r.y + r.h;
      for (const auto& [x0, x1] : k.spans(band)) pixels_.insert(pixels_.end(), row + x0, row + x1);
    }
    kept_.push_back(k);
  }
}

std::array<std::pair<int, int>, 2> DirtyMargins::Kept::spans(bool band) const {
  if (band) return {{{area.x, area.x + area.w}, {0, 0}}};
  return {{{area.x, rect.x}, {rect.x + rect.w, area.x + area.w}}};
}

void DirtyMargins::restore(cairo_surface_t* target) {
  if (!saved_) return;
  saved_ = false;
  cairo_surface_flush(target);
  const int stride = cairo_image_surface_get_stride(target);
  uint8_t* data = cairo_image_surface_get_data(target);
  std::vector<std::pair<int, int>> inside;            // dirty spans of one row
  std::vector<const DamageTracker::PixelRect*> near;  // dirty rectangles that cross a kept area
  for (const Kept& k : kept_) {
    const auto& a = k.area;
    near.clear();
    for (const auto& d : dirty_)
      if (d.y < a.y + a.h && d.y + d.h > a.y && d.x < a.x + a.w && d.x + d.w > a.x) near.push_back(&d);
    const uint32_t* kept = pixels_.data() + k.offset;
    for (int y = a.y; y < a.y + a.h; ++y) {
      inside.clear();
      for (const auto* d : near)
        if (y >= d->y && y < d->y + d->h)
          inside.emplace_back(std::max(d->x, a.x), std::min(d->x + d->w, a.x + a.w));
      std::sort(inside.begin(), inside.end());
      auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
      const bool band = y < k.rect.y || y >= k.rect.y + k.rect.h;
      // Where the kept span holding x starts in `kept`, per span of this row.
      const auto spans = k.spans(band);
      const size_t rightAt = size_t(spans[0].second - spans[0].first);
      auto put = [&](int from, int to) {
        if (to <= from) return;
        const size_t at =
            from < spans[0].second ? size_t(from - spans[0].first) : rightAt + size_t(from - spans[1].first);
        std::memcpy(row + from, kept + at, size_t(to - from) * 4);
      };
      int x = a.x;
      for (const auto& [x0, x1] : inside) {
        put(x, x0);
        x = std::max(x, x1);
      }
      put(x, a.x + a.w);
      kept += rightAt + size_t(spans[1].second - spans[1].first);
    }
  }
  cairo_surface_mark_dirty(target);
}

}  // namespace tarvo
