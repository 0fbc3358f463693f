// Puts frames on an SDL window's surface 1:1, letterboxed: the frame centred
// in the window, black bars around it, and only the rectangles that changed
// sent to the screen (on X11, shared-memory images of just those rectangles).
// Where the surface's pixels have the frame's layout, the frame is drawn in
// place on the surface (frameInPlace) and nothing is copied.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "platform/ui/DamageTracker.h"
#include "platform/ui/Image.h"

namespace tarvo {

class SurfacePresenter {
 public:
  explicit SurfacePresenter(SDL_Window* window);

  // The surface's size in pixels (empty without one); it follows the window's size.
  Size outputSize();
  // Copies `rects` of the frame (in frame pixels) to their place on the
  // surface and sends them to the screen; `whole` sends the frame and paints
  // the bars. Returns the pixels sent.
  // A frame from frameInPlace() is there already: only the bars are painted.
  std::int64_t show(const Image& frame, const std::vector<DamageTracker::PixelRect>& rects, bool whole);
  // A frame of `pixelWidth` x `pixelHeight` whose pixels are the surface's
  // own, where show() puts the frame; null when the surface has another
  // layout or is too small (a frame of its own is copied in then). The same
  // picture while the surface lasts; a new one, holding nothing drawn, once
  // the window made its surface anew (after a resize), when the old one's
  // pixels are gone: a caller drops the previous picture before drawing.
  ImageRef frameInPlace(int pixelWidth, int pixelHeight, double scale);

 private:
  SDL_Window* window_;
  std::vector<SDL_Rect> sent_;
  ImageRef inPlace_;  // over the pixels of the surface marked as ours
};

}  // namespace tarvo
