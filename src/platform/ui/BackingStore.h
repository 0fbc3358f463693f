// A layer's custom drawing kept as a picture: an image surface at device
// resolution holding what the drawing gave for one display version, bounds
// and placement on the pixel grid (scale and sub-pixel offset), composited at
// each frame instead of drawing again. Text, laid out and shaped at every
// draw otherwise, costs a copy of its pixels while it stays the same.
//
// The picture is drawn with the frame's own matrix shifted by whole pixels,
// so its pixels are those the drawing puts on the frame directly. It is made
// only where that holds and pays: an axis-aligned placement on an image
// target, of a bounded size, and the same placement as at the layer's
// previous draw (a drawing that moves or scales from frame to frame is drawn
// directly, as it would be redrawn anyway). A drawing outside the clip is not
// drawn at all.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/ui/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace tarvo {

class BackingStore {
 public:
  using Drawing = std::function<void(cairo_t*, const Rect&)>;

  BackingStore() = default;
  ~BackingStore();
  BackingStore(const BackingStore&) = delete;
  BackingStore& operator=(const BackingStore&) = delete;

  // Paints the drawing of `bounds` (user space of cr, clipped to them) at
  // `alpha`, from the kept picture, drawing it first when the version, the
  // bounds or the placement changed. False when the picture does not apply
  // (nothing was drawn): the caller draws directly.
  bool draw(cairo_t* cr, const Rect& bounds, std::uint64_t version, double alpha, const Drawing& drawing);
  // The device rectangle (the context's device space) of the picture's
  // visible pixels, when it holds the drawing of `version` as cr places
  // `bounds`; false when a draw would have to make it first.
  bool visibleBox(cairo_t* cr, const Rect& bounds, std::uint64_t version, Rect* box) const;
  // Frees the picture (the next draw makes it again).
  void release();

  bool holdsPicture() const { return surface_ != nullptr; }
  // The picture's size in device pixels (0 x 0 without one).
  int pixelWidth() const;
  int pixelHeight() const;

  // Largest picture kept, in device pixels; bigger drawings are drawn directly.
  static constexpr std::int64_t kMaxPixels = 2048 * 1536;

 private:
  // Where a drawing lands on the pixel grid: the matrix's linear part, the
  // sub-pixel offset of its translation and the bounds.
  struct Placement {
    double xx = 0, yx = 0, xy = 0, yy = 0, fx = 0, fy = 0;
    Rect bounds;
    bool operator==(const Placement& o) const;
  };

  // A drawing's placement under the context's matrix, the pixels its bounds
  // touch (w x h from rel, relative to the translation's whole pixels) and
  // where they go (px, py) in the context's device space.
  struct Grid {
    Placement placement;
    double tx = 0, ty = 0, offX = 0, offY = 0;
    double relX = 0, relY = 0, w = 0, h = 0, px = 0, py = 0;
  };
  // False where no picture can stand in for the drawing.
  static bool place(cairo_t* cr, const Rect& bounds, Grid* g);
  Point keptOrigin(const Grid& g) const;
  void redraw(const cairo_t* cr, const Placement& p, int ox, int oy, int w, int h, const Drawing& drawing);

  cairo_surface_t* surface_ = nullptr;
  Placement kept_;                 // the picture's placement
  std::uint64_t version_ = 0;      // the picture's display version
  int originX_ = 0, originY_ = 0;  // the picture's pixel (0, 0) in device pixels, less the whole-pixel shift
  int inkX0_ = 0, inkY0_ = 0, inkX1_ = 0, inkY1_ = 0;  // box of its visible pixels
  Placement last_;                                     // placement of the previous draw, kept or not
  bool drawnBefore_ = false;
};

}  // namespace tarvo
