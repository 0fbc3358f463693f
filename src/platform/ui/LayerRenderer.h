// Draws a layer tree with Cairo, using presentation values: per layer the
// transform to its superlayer, then shadow, background, contents, shape,
// custom drawing and border, clipped to the bounds when asked, then the
// sublayers; a layer with sublayers and opacity below 1 is drawn as a group.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/ui/Layer.h"

typedef struct _cairo cairo_t;

namespace tarvo {

class DirtyMargins;
class GroupPixelCache;
class UnderlayCache;

class LayerRenderer {
 public:
  // How far outside its dirty rectangles a partial frame's clip lies (device
  // pixels): Cairo cuts shapes at the clip's edges, which can move a
  // shape's antialiased pixels next to the cut by a level, so the cuts are
  // kept this far from the pixels that count.
  static constexpr int kClipMargin = 8;
  // Draws `root` with the context's current matrix as the root's superlayer
  // space (the root's own position and transform apply).
  static void render(cairo_t* cr, const Layer& root);
  // The same, for successive frames on one image surface (with no clip set):
  // the frame starts from the cache's picture of its unchanged leading steps
  // when there is one, and the pixels are the same as without the cache.
  static void render(cairo_t* cr, const Layer& root, UnderlayCache& cache);
  // The same in two halves, so that a caller can see the frame's steps (in
  // cache.steps()) before drawing: describe() answers false when the target
  // does not suit the cache (draw the plain way then). draw() with `dirty`
  // (device rectangles within the context's clip, which may reach beyond
  // them, by kClipMargin, into margins whose pixels are put back)
  // draws only the steps that touch them, and an opacity group offscreen
  // only around the rectangles it meets (or, given `groups`, paints a still
  // group from its kept pixels); answers the pixels of the offscreen
  // surfaces its opacity groups took. `blackBackdrop`: the frame is black
  // under the tree (where the root leaves it uncovered, a letterbox), which
  // is painted unless the kept picture stands in for it. `margins`, with
  // `dirty`: prepared for the dirty rectangles, and saved before the first
  // drawing that may reach beyond them.
  static bool describe(cairo_t* cr, const Layer& root, UnderlayCache& cache);
  static std::int64_t draw(cairo_t* cr, const Layer& root, UnderlayCache& cache,
                           const std::vector<Rect>* dirty, GroupPixelCache* groups = nullptr,
                           bool blackBackdrop = false, DirtyMargins* margins = nullptr);
  // Draws only the root's contents and sublayers in its bounds space.
  static void renderContents(cairo_t* cr, const Layer& root);
};

}  // namespace tarvo
