// The pixels around a frame's dirty rectangles that drawing may touch but
// must not change: a partial frame is drawn with its clip a margin outside
// the rectangles, and the margins are saved before the first drawing that
// may reach them and put back after, so that only the dirty rectangles take
// new pixels. A frame whose drawing all keeps to the rectangles leaves the
// margins alone, and they are neither saved nor put back.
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
  // Starts a partial frame with these dirty rectangles, grown by `margin`.
  void prepare(const std::vector<DamageTracker::PixelRect>& dirty, int margin);
  // Keeps the margins' pixels (ARGB32/RGB24 image), once per frame.
  void save(cairo_surface_t* target);
  // Puts back the kept pixels that lie outside every dirty rectangle, if any
  // were kept, and ends the frame.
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
  int margin_ = 0;
  bool saved_ = false;
  std::vector<Kept> kept_;
  std::vector<std::uint32_t> pixels_;
};

}  // namespace tarvo
