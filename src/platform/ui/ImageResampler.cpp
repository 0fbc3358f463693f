// Both passes work on premultiplied channels in floats. The row pass turns
// each source row into a row of target width, kept in a ring slot until the
// column pass is past it; the column pass sums the slots a target row spans.
// Catmull-Rom's negative lobes can overshoot, so each result is clamped: the
// alpha to 0..255, a colour to 0..alpha.
#include "platform/ui/ImageResampler.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace tarvo {
namespace {

// The cubic through each pair of neighbouring samples with the slopes of
// their neighbours (B = 0, C = 1/2): sharp, and exact on straight ramps.
double catmullRom(double x) {
  x = std::fabs(x);
  if (x < 1) return (1.5 * x - 2.5) * x * x + 1;
  if (x < 2) return ((-0.5 * x + 2.5) * x - 4) * x + 2;
  return 0;
}

// One axis: for each target pixel, `span` source pixels (clamped to the
// picture, so that its edge pixels carry on) and their weights, summing to 1.
struct AxisFilter {
  int span = 0;
  std::vector<int> index;
  std::vector<float> weight;

  AxisFilter(int targetSize, int sourceSize, double scale, double offset) {
    const double widen = scale < 1 ? 1 / scale : 1;  // source pixels under one target pixel
    const double reach = 2 * widen;
    span = static_cast<int>(std::ceil(2 * reach)) + 1;
    index.resize(static_cast<size_t>(targetSize) * span);
    weight.resize(index.size());
    for (int t = 0; t < targetSize; ++t) {
      // Far outside the picture every tap is its edge pixel: the clamp keeps
      // the arithmetic in range without changing that.
      const double centre = std::clamp((t + 0.5 - offset) / scale, -reach - 1, sourceSize + reach + 1);
      const int first = static_cast<int>(std::floor(centre - reach - 0.5)) + 1;
      double sum = 0;
      for (int k = 0; k < span; ++k) sum += catmullRom((first + k + 0.5 - centre) / widen);
      for (int k = 0; k < span; ++k) {
        const size_t at = static_cast<size_t>(t) * span + k;
        index[at] = std::clamp(first + k, 0, sourceSize - 1);
        weight[at] = static_cast<float>(catmullRom((first + k + 0.5 - centre) / widen) / sum);
      }
    }
  }
  // The source pixels target pixel t reads, lowest and highest.
  int low(int t) const { return index[static_cast<size_t>(t) * span]; }
  int high(int t) const { return index[static_cast<size_t>(t) * span + span - 1]; }
};

bool usable(cairo_surface_t* s) {
  if (!s || cairo_surface_status(s) != CAIRO_STATUS_SUCCESS || cairo_surface_get_type(s) != CAIRO_SURFACE_TYPE_IMAGE)
    return false;
  const cairo_format_t f = cairo_image_surface_get_format(s);
  return (f == CAIRO_FORMAT_ARGB32 || f == CAIRO_FORMAT_RGB24) && cairo_image_surface_get_width(s) > 0 &&
         cairo_image_surface_get_height(s) > 0;
}

}  // namespace

bool ImageResampler::resample(cairo_surface_t* source, cairo_surface_t* target, double scaleX, double scaleY,
                              double offsetX, double offsetY) {
  if (!usable(source) || !usable(target)) return false;
  if (!(scaleX > 0) || !(scaleY > 0) || !std::isfinite(scaleX) || !std::isfinite(scaleY) ||
      !std::isfinite(offsetX) || !std::isfinite(offsetY))
    return false;
  cairo_surface_flush(source);
  cairo_surface_flush(target);
  const int sw = cairo_image_surface_get_width(source), sh = cairo_image_surface_get_height(source);
  const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
  const bool sourceOpaque = cairo_image_surface_get_format(source) == CAIRO_FORMAT_RGB24;
  const bool targetOpaque = cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24;
  const unsigned char* sdata = cairo_image_surface_get_data(source);
  unsigned char* tdata = cairo_image_surface_get_data(target);
  const int sstride = cairo_image_surface_get_stride(source), tstride = cairo_image_surface_get_stride(target);

  const AxisFilter across(tw, sw, scaleX, offsetX), down(th, sh, scaleY, offsetY);
  const size_t rowFloats = static_cast<size_t>(tw) * 4;
  std::vector<float> unpacked(static_cast<size_t>(sw) * 4);
  std::vector<float> ring(rowFloats * down.span);
  std::vector<float> sum(rowFloats);
  int nextRow = 0;  // the next source row the row pass takes

  for (int y = 0; y < th; ++y) {
    for (; nextRow <= down.high(y); ++nextRow) {
      if (nextRow < down.low(y)) continue;  // no target row reads it
      const auto* px = reinterpret_cast<const uint32_t*>(sdata + static_cast<size_t>(nextRow) * sstride);
      for (int x = 0; x < sw; ++x) {
        const uint32_t p = px[x];
        float* u = &unpacked[static_cast<size_t>(x) * 4];
        u[0] = static_cast<float>(p & 0xff);
        u[1] = static_cast<float>((p >> 8) & 0xff);
        u[2] = static_cast<float>((p >> 16) & 0xff);
        u[3] = sourceOpaque ? 255.f : static_cast<float>(p >> 24);
      }
      float* out = &ring[static_cast<size_t>(nextRow % down.span) * rowFloats];
      for (int x = 0; x < tw; ++x) {
        const int* idx = &across.index[static_cast<size_t>(x) * across.span];
        const float* w = &across.weight[static_cast<size_t>(x) * across.span];
        float c0 = 0, c1 = 0, c2 = 0, c3 = 0;
        for (int k = 0; k < across.span; ++k) {
          const float* u = &unpacked[static_cast<size_t>(idx[k]) * 4];
          c0 += w[k] * u[0];
          c1 += w[k] * u[1];
          c2 += w[k] * u[2];
          c3 += w[k] * u[3];
        }
        out[x * 4] = c0, out[x * 4 + 1] = c1, out[x * 4 + 2] = c2, out[x * 4 + 3] = c3;
      }
    }
    std::fill(sum.begin(), sum.end(), 0.f);
    for (int k = 0; k < down.span; ++k) {
      const size_t at = static_cast<size_t>(y) * down.span + k;
      const float w = down.weight[at];
      const float* in = &ring[static_cast<size_t>(down.index[at] % down.span) * rowFloats];
      for (size_t i = 0; i < rowFloats; ++i) sum[i] += w * in[i];
    }
    auto* row = reinterpret_cast<uint32_t*>(tdata + static_cast<size_t>(y) * tstride);
    for (int x = 0; x < tw; ++x) {
      const float* s = &sum[static_cast<size_t>(x) * 4];
      const float a = targetOpaque ? 255.f : std::clamp(s[3], 0.f, 255.f);
      const auto channel = [a](float v) { return static_cast<uint32_t>(std::clamp(v, 0.f, a) + 0.5f); };
      row[x] = static_cast<uint32_t>(a + 0.5f) << 24 | channel(s[2]) << 16 | channel(s[1]) << 8 | channel(s[0]);
    }
  }
  cairo_surface_mark_dirty(target);
  return true;
}

}  // namespace tarvo
