// Puts frames on an SDL window's surface 1:1, letterboxed: the frame centred
// in the window, black bars around it, and only the rectangles that changed
// sent to the screen (on X11, shared-memory images of just those rectangles).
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
  std::int64_t show(const Image& frame, const std::vector<DamageTracker::PixelRect>& rects, bool whole);

 private:
  SDL_Window* window_;
  std::vector<SDL_Rect> sent_;
};

}  // namespace tarvo
