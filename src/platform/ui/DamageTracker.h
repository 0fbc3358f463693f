// What changed on screen between two frames. The renderer describes every
// step of a frame (see UnderlayCache::Step) with the device pixels it may
// touch; the tracker compares the steps with the previous frame's, in order,
// and marks the old and the new pixels of every step that differs (a layer
// moved, turned, faded, changed its picture, joined or left the tree, took an
// animation step) or that draws something nothing here can see. The result is
// a short list of whole-pixel rectangles; a frame with none draws nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/UnderlayCache.h"

namespace tarvo {

class DamageTracker {
 public:
  // A rectangle of whole device pixels.
  struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const PixelRect&) const = default;
    std::int64_t area() const { return std::int64_t(w) * h; }
  };

  // `r` grown by `margin` on every side, within a width x height surface.
  static PixelRect grow(const PixelRect& r, int margin, int width, int height);

  // Beyond this many rectangles the region becomes their bounding box.
  static constexpr size_t kMaxRects = 96;

  // The region of a `width` x `height` surface where the frame `steps`
  // describes (the underlay cache's, which knows the steps it wrote anew)
  // differs from the frame before; everything when `whole`, on the first
  // frame and when the surface size changed.
  const std::vector<PixelRect>& update(const UnderlayCache& steps, int width, int height, bool whole);
  const std::vector<PixelRect>& region() const { return region_; }
  std::int64_t regionArea() const;
  // Forgets the previous frame: the next update covers everything.
  void invalidate() { hasPrevious_ = false; }

 private:
  void add(const Rect& r);
  void merge();

  bool hasPrevious_ = false;
  int width_ = 0, height_ = 0;
  std::vector<PixelRect> region_;
};

}  // namespace tarvo
