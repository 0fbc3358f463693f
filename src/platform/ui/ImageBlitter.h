// A fast path for the commonest drawing of a frame: an image stretched into a
// rectangle under a rotation and scale, composited "over" an image surface.
// Cairo's general transformed-image path costs far more per pixel than this
// fixed-point bilinear loop. Used only when the target is an ARGB32/RGB24
// image and the clip is a set of device rectangles; otherwise it declines and
// the caller draws with Cairo.
#pragma once

#include "platform/ui/Geometry.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_rectangle_list cairo_rectangle_list_t;

namespace tarvo {

class ImageBlitter {
 public:
  // Draws `src` (ARGB32, premultiplied; or RGB24, opaque) stretched over
  // `dest` (user space of cr) with the given opacity. False when the fast path does not apply
  // (nothing was drawn).
  // `clip`, when given, is the context's current clip as copyDeviceClip()
  // gave it (a caller drawing many layers under one clip fetches it once),
  // or whole-pixel device rectangles within it, apart, that hold every pixel
  // the caller needs: the pixels drawn do not depend on the clip.
  // `keepSamples`: the picture is likely drawn again in the same place over
  // changing pixels (a still layer over damage), so its samples there are
  // kept on it and composited from then on, with the same pixels.
  static bool draw(cairo_t* cr, cairo_surface_t* src, const Rect& dest, double alpha,
                   const cairo_rectangle_list_t* clip = nullptr, bool keepSamples = false);
  // The device pixels that drawing `src` stretched over `dest` (user space of
  // cr) may change, by this loop or by Cairo's bilinear filter: those whose
  // samples reach the picture's visible texels (their box with the corners
  // cut along the diagonals). A round picture turned by a layer reaches far
  // less than the turned box of `dest`. Empty when nothing of it shows.
  static Rect reach(cairo_t* cr, cairo_surface_t* src, const Rect& dest);
  // Fills `rect` (user space) with a colour when the transform keeps it an
  // axis-aligned rectangle; partly covered edge pixels get partial coverage.
  static bool fill(cairo_t* cr, const Rect& rect, double r, double g, double b, double a,
                   const cairo_rectangle_list_t* clip = nullptr);
  // The context's clip as device rectangles (free it with
  // cairo_rectangle_list_destroy), or nullptr when it is not made of rectangles.
  static cairo_rectangle_list_t* copyDeviceClip(cairo_t* cr);
};

}  // namespace tarvo
