// The pixels around a frame's dirty rectangles that drawing may touch but
// must not change: saved before a partial frame is drawn with its clip a
// margin outside the rectangles, and put back after, so that only the dirty
// rectangles take new pixels.
#pragma once

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/ui/DamageTracker.h"

typedef struct _cairo_surface cairo_surface_t;

namespace tarvo {

class DirtyMargins {
 public:
  // Keeps the pixels of the dirty rectangles grown by `margin` (ARGB32/RGB24 image).
  void save(cairo_surface_t* target, const std::vector<DamageTracker::PixelRect>& dirty, int margin);
  // Puts back the kept pixels that lie outside every dirty rectangle.
  void restore(cairo_surface_t* target);

 private:
  struct Kept {
    DamageTracker::PixelRect rect, area;  // the dirty rectangle and its grown copy
    size_t offset = 0;                    // into pixels_
    // The kept columns [first, second) of a row above or below `rect`
    // (`band`), or of a row beside it.
    std::array<std::pair<int, int>, 2> spans(bool band) const;
  };
  std::vector<DamageTracker::PixelRect> dirty_;
  std::vector<Kept> kept_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace tarvo
