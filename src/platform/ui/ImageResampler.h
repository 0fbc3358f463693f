// High-quality resampling of a whole picture: a Catmull-Rom (bicubic) filter,
// widened to the reduction when the picture shrinks, applied separably, first
// along the rows, then down the columns. Cairo's best filter computes the same
// kind of kernel as one two-dimensional convolution per pixel in pixman's
// generic path: 60 ms for a song's screenshot from a 1024 x 768 stage, 220 ms
// from a 2048 x 1536 one. Two one-dimensional passes take a few milliseconds.
// Source rows are filtered once each into a ring of as many rows as the column
// filter spans, so nothing of the picture's size is allocated.
#pragma once

typedef struct _cairo_surface cairo_surface_t;

namespace tarvo {

class ImageResampler {
 public:
  // Fills every pixel of `target` with `source` drawn at
  // target = source * scale + offset (pixels, each axis on its own); beyond
  // the source's edges its edge pixels carry on, as with Cairo's pad extend.
  // Both are image surfaces, ARGB32 (premultiplied) or RGB24 (opaque). False,
  // with the target left as it was, when they are not or a scale is not a
  // positive finite number.
  static bool resample(cairo_surface_t* source, cairo_surface_t* target, double scaleX, double scaleY,
                       double offsetX, double offsetY);
};

}  // namespace tarvo
