// Transformed image blit: for each destination pixel centre inside the
// transformed rectangle (and the clip), the inverse transform gives a source
// position, sampled bilinearly in 16.16 fixed point with transparent texels
// outside the image (which also antialiases the edges), scaled by the opacity
// and composited with the premultiplied "over" operator. Interior samples use
// SSE2. Rectangle fills write whole pixels directly and give edge pixels
// their fractional coverage.
#include "platform/ui/ImageBlitter.h"

#include <cairo.h>
#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace tarvo {
namespace {

inline uint32_t texel(const uint8_t* data, int stride, int w, int h, int x, int y) {
  if (x < 0 || y < 0 || x >= w || y >= h) return 0;
  return reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride)[x];
}

// Two channels at a time: red and blue in one word, alpha and green in another.
inline uint32_t lerp(uint32_t a, uint32_t b, uint32_t w) {  // w in 0..256
  uint32_t rb = (((a & 0xFF00FFu) * (256 - w) + (b & 0xFF00FFu) * w) >> 8) & 0xFF00FFu;
  uint32_t ag = (((a >> 8) & 0xFF00FFu) * (256 - w) + ((b >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u;
  return rb | ag;
}

inline uint32_t scale(uint32_t c, uint32_t w) {  // w in 0..256
  return ((((c & 0xFF00FFu) * w) >> 8) & 0xFF00FFu) | ((((c >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u);
}

// Bilinear mix of four premultiplied pixels, weights in 0..256.
inline uint32_t bilinear(uint32_t tl, uint32_t tr, uint32_t bl, uint32_t br, uint32_t fx, uint32_t fy) {
  return lerp(lerp(tl, tr, fx), lerp(bl, br, fx), fy);
}

inline uint32_t over(uint32_t src, uint32_t dst, uint32_t alpha256) {
  if (alpha256 < 256) src = scale(src, alpha256);
  uint32_t sa = src >> 24;
  if (sa == 0) return dst;
  if (sa == 255) return src;
  return src + scale(dst, 256 - (sa + (sa >> 7)));
}

// The interior case with SSE2: the 2x2 texels are adjacent pairs in two rows.
inline uint32_t sampleOver(const uint32_t* s0, const uint32_t* s1, uint32_t wx, uint32_t wy, uint32_t dst,
                           uint32_t alpha256) {
  const __m128i zero = _mm_setzero_si128();
  __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s0)), zero);
  __m128i bot = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(s1)), zero);
  __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(short(256 - wy))),
                                           _mm_mullo_epi16(bot, _mm_set1_epi16(short(wy)))),
                             8);
  __m128i wh = _mm_set_epi16(short(wx), short(wx), short(wx), short(wx), short(256 - wx), short(256 - wx),
                             short(256 - wx), short(256 - wx));
  __m128i m = _mm_mullo_epi16(v, wh);
  __m128i h = _mm_srli_epi16(_mm_add_epi16(m, _mm_srli_si128(m, 8)), 8);
  if (alpha256 < 256) h = _mm_srli_epi16(_mm_mullo_epi16(h, _mm_set1_epi16(short(alpha256))), 8);
  uint32_t sa = uint32_t(_mm_extract_epi16(h, 3));
  if (sa == 0) return dst;
  if (sa < 255) {
    __m128i d = _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(dst)), zero);
    d = _mm_srli_epi16(_mm_mullo_epi16(d, _mm_set1_epi16(short(256 - (sa + (sa >> 7))))), 8);
    h = _mm_add_epi16(h, d);
  }
  return uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(h, zero)));
}

// The clip as device rectangles, or nullptr when it is not made of rectangles.
cairo_rectangle_list_t* deviceClip(cairo_t* cr) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
  cairo_restore(cr);
  if (clips->status != CAIRO_STATUS_SUCCESS) {
    cairo_rectangle_list_destroy(clips);
    return nullptr;
  }
  return clips;
}

bool imageTarget(cairo_t* cr, cairo_surface_t** target) {
  *target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(*target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  cairo_format_t tf = cairo_image_surface_get_format(*target);
  return (tf == CAIRO_FORMAT_ARGB32 || tf == CAIRO_FORMAT_RGB24) &&
         cairo_get_operator(cr) == CAIRO_OPERATOR_OVER;
}

}  // namespace

bool ImageBlitter::draw(cairo_t* cr, cairo_surface_t* src, const Rect& dest, double alpha) {
  cairo_surface_t* target = nullptr;
  if (!imageTarget(cr, &target) || dest.isEmpty()) return false;
  if (cairo_surface_get_type(src) != CAIRO_SURFACE_TYPE_IMAGE ||
      cairo_image_surface_get_format(src) != CAIRO_FORMAT_ARGB32)
    return false;
  cairo_rectangle_list_t* clips = deviceClip(cr);
  if (!clips) return false;

  int sw = cairo_image_surface_get_width(src), sh = cairo_image_surface_get_height(src);
  // Image pixels -> user -> device (and the group's pixel offset).
  cairo_matrix_t m, img, toDevice;
  cairo_get_matrix(cr, &m);
  cairo_matrix_init(&img, dest.size.width / sw, 0, 0, dest.size.height / sh, dest.origin.x, dest.origin.y);
  cairo_matrix_multiply(&toDevice, &img, &m);
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  toDevice.x0 += ox;
  toDevice.y0 += oy;
  cairo_matrix_t inv = toDevice;
  if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) {
    cairo_rectangle_list_destroy(clips);
    return true;  // a degenerate transform draws nothing
  }

  double xs[4] = {0, double(sw), double(sw), 0}, ys[4] = {0, 0, double(sh), double(sh)};
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
  for (int i = 0; i < 4; ++i) {
    double x = xs[i], y = ys[i];
    cairo_matrix_transform_point(&toDevice, &x, &y);
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
  cairo_surface_flush(target);
  cairo_surface_flush(src);
  uint8_t* tdata = cairo_image_surface_get_data(target);
  int tstride = cairo_image_surface_get_stride(target);
  const uint8_t* sdata = cairo_image_surface_get_data(src);
  int sstride = cairo_image_surface_get_stride(src);
  uint32_t a256 = uint32_t(std::clamp(alpha, 0.0, 1.0) * 256 + 0.5);
  bool opaqueTarget = cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24;
  // Steps of the source position per destination pixel, 16.16 fixed point.
  const int64_t dxx = int64_t(std::llround(inv.xx * 65536)), dyx = int64_t(std::llround(inv.yx * 65536));

  for (int r = 0; r < clips->num_rectangles; ++r) {
    const cairo_rectangle_t& c = clips->rectangles[r];
    int cx0 = std::max({0, int(std::floor(x0)), int(std::floor(c.x + ox))});
    int cy0 = std::max({0, int(std::floor(y0)), int(std::floor(c.y + oy))});
    int cx1 = std::min({tw, int(std::ceil(x1)), int(std::ceil(c.x + ox + c.width))});
    int cy1 = std::min({th, int(std::ceil(y1)), int(std::ceil(c.y + oy + c.height))});
    for (int y = cy0; y < cy1; ++y) {
      double sx0 = inv.xx * (cx0 + 0.5) + inv.xy * (y + 0.5) + inv.x0 - 0.5;
      double sy0 = inv.yx * (cx0 + 0.5) + inv.yy * (y + 0.5) + inv.y0 - 0.5;
      // Only the pixels whose source position falls near the image: solve
      // -1 <= s0 + k * ds < size for k on each axis.
      double kmin = 0, kmax = cx1 - cx0;
      auto span = [&](double s0, double ds, double size) {
        if (std::fabs(ds) < 1e-12) {
          if (s0 < -1 || s0 >= size) kmax = -1;
          return;
        }
        double a = (-1 - s0) / ds, b = (size - s0) / ds;
        if (a > b) std::swap(a, b);
        kmin = std::max(kmin, std::floor(a)), kmax = std::min(kmax, std::ceil(b) + 1);
      };
      span(sx0, inv.xx, sw);
      span(sy0, inv.yx, sh);
      if (kmax <= kmin) continue;
      int xbeg = cx0 + int(kmin), xend = std::min(cx1, cx0 + int(kmax));
      int64_t fx = int64_t(std::llround(sx0 * 65536)) + dxx * int64_t(kmin);
      int64_t fy = int64_t(std::llround(sy0 * 65536)) + dyx * int64_t(kmin);
      auto* row = reinterpret_cast<uint32_t*>(tdata + static_cast<size_t>(y) * tstride);
      for (int x = xbeg; x < xend; ++x, fx += dxx, fy += dyx) {
        int ix = int(fx >> 16), iy = int(fy >> 16);
        if (ix < -1 || iy < -1 || ix >= sw || iy >= sh) continue;
        uint32_t wx = uint32_t((fx >> 8) & 0xFF), wy = uint32_t((fy >> 8) & 0xFF);
        uint32_t out;
        if (ix >= 0 && iy >= 0 && ix + 1 < sw && iy + 1 < sh) {
          const uint32_t* s0 =
              reinterpret_cast<const uint32_t*>(sdata + static_cast<size_t>(iy) * sstride) + ix;
          const uint32_t* s1 =
              reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(s0) + sstride);
          out = sampleOver(s0, s1, wx, wy, row[x], a256);
        } else {
          uint32_t p =
              bilinear(texel(sdata, sstride, sw, sh, ix, iy), texel(sdata, sstride, sw, sh, ix + 1, iy),
                       texel(sdata, sstride, sw, sh, ix, iy + 1),
                       texel(sdata, sstride, sw, sh, ix + 1, iy + 1), wx, wy);
          out = over(p, row[x], a256);
        }
        row[x] = opaqueTarget ? (out | 0xFF000000u) : out;
      }
    }
  }
  cairo_rectangle_list_destroy(clips);
  cairo_surface_mark_dirty(target);
  return true;
}

bool ImageBlitter::fill(cairo_t* cr, const Rect& rect, double r, double g, double b, double a) {
  cairo_surface_t* target = nullptr;
  if (!imageTarget(cr, &target)) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0) return false;
  cairo_rectangle_list_t* clips = deviceClip(cr);
  if (!clips) return false;
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
  cairo_matrix_transform_point(&m, &x0, &y0);
  cairo_matrix_transform_point(&m, &x1, &y1);
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
  int stride = cairo_image_surface_get_stride(target);
  cairo_surface_flush(target);
  uint8_t* data = cairo_image_surface_get_data(target);
  bool opaqueTarget = cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24;
  auto byte = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
  auto pixel = [&](double cov) {
    double k = a * cov;
    return (byte(k) << 24) | (byte(r * k) << 16) | (byte(g * k) << 8) | byte(b * k);
  };
  for (int k = 0; k < clips->num_rectangles; ++k) {
    const cairo_rectangle_t& c = clips->rectangles[k];
    double fx0 = std::max({x0 + ox, c.x + ox, 0.0}), fy0 = std::max({y0 + oy, c.y + oy, 0.0});
    double fx1 = std::min({x1 + ox, c.x + ox + c.width, double(tw)});
    double fy1 = std::min({y1 + oy, c.y + oy + c.height, double(th)});
    if (fx1 <= fx0 || fy1 <= fy0) continue;
    int xa = int(std::floor(fx0)), xb = int(std::ceil(fx1));
    int ya = int(std::floor(fy0)), yb = int(std::ceil(fy1));
    for (int y = ya; y < yb; ++y) {
      double cy = std::min(fy1, y + 1.0) - std::max(fy0, double(y));
      auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
      uint32_t inner = pixel(cy);  // one colour for the fully covered columns
      if ((inner >> 24) == 255) {
        // Opaque: edges blended, the fully covered run stored as is.
        int ia = int(std::ceil(fx0)), ib = int(std::floor(fx1));
        if (ib > ia) {
          std::fill_n(row + ia, ib - ia, opaqueTarget ? (inner | 0xFF000000u) : inner);
          for (int x : {xa, ib}) {
            if (x < xa || x >= xb || (x >= ia && x < ib)) continue;
            double cx = std::min(fx1, x + 1.0) - std::max(fx0, double(x));
            uint32_t out = over(pixel(cx * cy), row[x], 256);
            row[x] = opaqueTarget ? (out | 0xFF000000u) : out;
          }
          continue;
        }
      }
      for (int x = xa; x < xb; ++x) {
        double cx = std::min(fx1, x + 1.0) - std::max(fx0, double(x));
        uint32_t src = cx >= 1 ? inner : pixel(cx * cy);
        uint32_t out = (src >> 24) == 255 ? src : over(src, row[x], 256);
        row[x] = opaqueTarget ? (out | 0xFF000000u) : out;
      }
    }
  }
  cairo_rectangle_list_destroy(clips);
  cairo_surface_mark_dirty(target);
  return true;
}

}  // namespace tarvo
