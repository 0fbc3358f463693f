/*
 * Scales the source surface into a new one with Cairo, then compresses those same scaled pixels to
 * JPEG in memory and attaches the bytes to the new surface. The caller keeps its source, while
 * this object owns the result until the destructor. When the attachment fails, the surface is
 * dropped and the pointer is null.
 */
#include "JpegPicture.h"

#include <jpeglib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <vector>

namespace {

// High enough that text and the marks' edges stay clean, with no colour
// subsampling: the marks are saturated orange on dark red.
constexpr int kQuality = 90;

}  // namespace

JpegPicture::JpegPicture(cairo_surface_t* source, int widthPx) {
  const int sw = cairo_image_surface_get_width(source), sh = cairo_image_surface_get_height(source);
  const int w = std::clamp(widthPx, 1, sw);
  // Height follows the width's ratio, so 1280 x 800 at 640 gives 400. The floor of 1 keeps a very
  // flat source from rounding to zero.
  const int h = std::max(1, int(std::lround(double(sh) * w / sw)));
  surface_ = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(surface_);
  cairo_scale(cr, double(w) / sw, double(h) / sh);
  cairo_set_source_surface(cr, source, 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_flush(surface_);

  jpeg_compress_struct ci;
  jpeg_error_mgr err;
  ci.err = jpeg_std_error(&err);
  jpeg_create_compress(&ci);
  unsigned char* data = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&ci, &data, &size);
  ci.image_width = JDIMENSION(w);
  ci.image_height = JDIMENSION(h);
  ci.input_components = 3;
  ci.in_color_space = JCS_RGB;
  jpeg_set_defaults(&ci);
  jpeg_set_quality(&ci, kQuality, TRUE);
  // Has to come after jpeg_set_defaults, which fills in the component table with its own sampling
  // factors.
  for (int c = 0; c < 3; ++c) ci.comp_info[c].h_samp_factor = ci.comp_info[c].v_samp_factor = 1;
  jpeg_start_compress(&ci, TRUE);
  const unsigned char* pixels = cairo_image_surface_get_data(surface_);
  const int stride = cairo_image_surface_get_stride(surface_);
  std::vector<unsigned char> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    const auto* p = reinterpret_cast<const uint32_t*>(pixels + size_t(y) * size_t(stride));
    for (int x = 0; x < w; ++x) {
      // An RGB24 pixel is one 32-bit word with red in bits 16 to 23: 0x00FF8514 becomes 255, 133,
      // 20.
      row[size_t(3 * x)] = (p[x] >> 16) & 0xFF;
      row[size_t(3 * x + 1)] = (p[x] >> 8) & 0xFF;
      row[size_t(3 * x + 2)] = p[x] & 0xFF;
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&ci, &r, 1);
  }
  jpeg_finish_compress(&ci);
  jpeg_destroy_compress(&ci);
  // Cairo owns the data from here and frees it with the surface.
  if (cairo_surface_set_mime_data(surface_, CAIRO_MIME_TYPE_JPEG, data, size, std::free, data) !=
      CAIRO_STATUS_SUCCESS) {
    std::free(data);
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
}

JpegPicture::~JpegPicture() {
  if (surface_) cairo_surface_destroy(surface_);
}
