/*
 * Scales a 1024 x 768 render of the stage into the picture and, if the picture reaches past the
 * stage's right edge, scales a second, backdrop-only render into a strip that is pasted over the
 * remaining columns. The second render is made only when such columns exist.
 */
#include "stage/render/StagePictureCrop.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/ui/ImageResampler.h"
#include "stage/render/StageRenderer.h"
#include "stage/world/MStage.h"

namespace {

// Copies `strip` into `picture` from column `x` on (both ARGB32, of one height).
void paste(tarvo::Image& picture, const tarvo::Image& strip, int x) {
  cairo_surface_t* to = picture.surface();
  cairo_surface_t* from = strip.surface();
  // Cairo wants pending drawing flushed before the pixels are touched directly, and the target
  // marked dirty afterwards.
  cairo_surface_flush(to);
  cairo_surface_flush(from);
  const int rows = std::min(cairo_image_surface_get_height(to), cairo_image_surface_get_height(from));
  const size_t bytes = size_t(cairo_image_surface_get_width(from)) * 4;
  for (int y = 0; y < rows; ++y)
    std::memcpy(cairo_image_surface_get_data(to) + size_t(y) * size_t(cairo_image_surface_get_stride(to)) +
                    size_t(x) * 4,
                cairo_image_surface_get_data(from) + size_t(y) * size_t(cairo_image_surface_get_stride(from)),
                bytes);
  cairo_surface_mark_dirty(to);
}

}  // namespace

void StagePictureCrop::draw(const MStage& stage, tarvo::Image& picture, double scale, double offsetX) {
  const auto whole = StageRenderer::renderImage(stage, StageRenderer::Selection::leftout);
  const double k = scale / whole->scale();
  tarvo::ImageResampler::resample(whole->surface(), picture.surface(), k, k, offsetX, 0);
  // The first column wholly past the edge; the one the edge crosses keeps
  // what lies at the edge.
  const int first = static_cast<int>(std::ceil(whole->pixelWidth() * k + offsetX));
  // With k 0.25 and offsetX 10 the stage ends at 1024 * 0.25 + 10 = 266, so a picture 300 wide
  // leaves a strip of 34 columns.
  const int width = picture.pixelWidth() - std::max(first, 0);
  if (width <= 0) return;
  const auto backdrop =
      StageRenderer::renderImage(stage, StageRenderer::Selection::leftout, StageRenderer::Content::backdrop);
  const auto strip = tarvo::Image::blank(width, picture.pixelHeight(), picture.scale());
  // Column 0 of the strip is column `first` of the picture, so the offset drops by that much to
  // keep the backdrop in line.
  tarvo::ImageResampler::resample(backdrop->surface(), strip->surface(), k, k, offsetX - std::max(first, 0),
                                  0);
  paste(picture, *strip, std::max(first, 0));
}
