// Dirty margins: a copy of each grown rectangle, restored row by row outside
// the dirty rectangles that cross the row.
#include "platform/ui/DirtyMargins.h"

#include <cairo.h>

#include <algorithm>
#include <cstring>

namespace tarvo {

void DirtyMargins::save(cairo_surface_t* target, const std::vector<DamageTracker::PixelRect>& dirty,
                        int margin) {
  cairo_surface_flush(target);
  const int w = cairo_image_surface_get_width(target), h = cairo_image_surface_get_height(target);
  const int stride = cairo_image_surface_get_stride(target);
  const uint8_t* data = cairo_image_surface_get_data(target);
  dirty_ = dirty;
  kept_.clear();
  pixels_.clear();
  for (const auto& r : dirty) {
    Kept k{DamageTracker::grow(r, margin, w, h), pixels_.size()};
    for (int y = k.area.y; y < k.area.y + k.area.h; ++y) {
      const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride)) + k.area.x;
      pixels_.insert(pixels_.end(), row, row + k.area.w);
    }
    kept_.push_back(k);
  }
}

void DirtyMargins::restore(cairo_surface_t* target) {
  cairo_surface_flush(target);
  const int stride = cairo_image_surface_get_stride(target);
  uint8_t* data = cairo_image_surface_get_data(target);
  std::vector<std::pair<int, int>> inside;  // dirty spans of one row
  for (const Kept& k : kept_) {
    const auto& a = k.area;
    for (int y = a.y; y < a.y + a.h; ++y) {
      inside.clear();
      for (const auto& d : dirty_)
        if (y >= d.y && y < d.y + d.h && d.x < a.x + a.w && d.x + d.w > a.x)
          inside.emplace_back(std::max(d.x, a.x), std::min(d.x + d.w, a.x + a.w));
      std::sort(inside.begin(), inside.end());
      auto* row = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
      const uint32_t* kept = pixels_.data() + k.offset + size_t(y - a.y) * size_t(a.w);
      int x = a.x;
      auto put = [&](int from, int to) {
        if (to > from) std::memcpy(row + from, kept + (from - a.x), size_t(to - from) * 4);
      };
      for (const auto& [x0, x1] : inside) {
        put(x, x0);
        x = std::max(x, x1);
      }
      put(x, a.x + a.w);
    }
  }
  cairo_surface_mark_dirty(target);
}

}  // namespace tarvo
