// Picture decoding, the app's decoder against the plain one it replaced, in
// the same run and on the same bytes, alternating within each iteration:
// "reference_ms" decodes the whole picture with libjpeg into a Cairo surface
// a row at a time, converting each RGB row to Cairo's layout by hand (the
// decoder before pictures were fitted); "decode_ms" is Image::fromData.
// "ratio" = decode / reference (goal: at most 1.0 at every size shown whole).
// Pictures: photograph-like JPEGs (gradients with some grain, quality 90,
// 4:2:0) of 1,024 x 768 (a stage background at scale 1) and 2,048 x 1,536 (at
// scale 2) shown whole, and 1,880 x 1,412 (a song tile's picture at scale 2)
// fitted into 470 x 353 (a tile at scale 1): the reference then decodes it
// whole, as the tiles did before.
// Release build, load 39 on 8 cores (other builds running), medians of five:
// ratio 1.00 at 1,024 x 768 (27 / 30 ms at this load), 0.82 at 2,048 x 1,536,
// 0.41 for the fitted tile picture. Before the fix the decoder sent every
// picture through the row reducer, 4.9-5.3 times the reference.
//
// A song's screenshot, scaled from the stage's picture into the 940 x 706 tile
// picture: "reference_ms" is Cairo's best filter (a two-dimensional
// convolution, what the screenshot used before), "resample_ms" the app's two
// one-dimensional passes (ImageResampler), "ratio" = resample / reference.
// Stage pictures of 1,024 x 768 (scale 1) and 2,048 x 1,536 (scale 2).
// Release build, one core, medians of three: 8.2 against 57 ms (ratio 0.14)
// at scale 1, 21 against 217 ms (0.097) at scale 2.
#include <benchmark/benchmark.h>
#include <cairo.h>
#include <jpeglib.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "../tests/JpegEncoding.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageResampler.h"

namespace {

using Clock = std::chrono::steady_clock;

std::vector<uint8_t> photoJpeg(int w, int h) {
  std::vector<uint8_t> samples(size_t(w) * size_t(h) * 3);
  uint32_t seed = 7;
  for (size_t y = 0, rowBytes = size_t(w) * 3; y < size_t(h); ++y)
    for (size_t i = 0; i < rowBytes; ++i) {
      seed = seed * 1664525u + 1013904223u;
      samples[y * rowBytes + i] = uint8_t((i / 3 * (i % 3 + 1) + y * 2) / 12 + (seed >> 30));
    }
  return encodeJpeg({.width = w, .height = h, .adobeMarker = false}, samples);
}

// The whole picture, RGB rows packed into Cairo's layout one pixel at a time.
cairo_surface_t* referenceDecode(const std::vector<uint8_t>& bytes) {
  jpeg_decompress_struct d;
  jpeg_error_mgr err;
  d.err = jpeg_std_error(&err);
  jpeg_create_decompress(&d);
  jpeg_mem_src(&d, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&d, TRUE);
  d.out_color_space = JCS_RGB;
  jpeg_start_decompress(&d);
  const int w = int(d.output_width), h = int(d.output_height);
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(surface);
  unsigned char* data = cairo_image_surface_get_data(surface);
  const int stride = cairo_image_surface_get_stride(surface);
  std::vector<uint8_t> row(size_t(w) * 3);
  while (d.output_scanline < d.output_height) {
    JSAMPROW rows[1] = {row.data()};
    const int y = int(d.output_scanline);
    jpeg_read_scanlines(&d, rows, 1);
    auto* out = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
    for (int x = 0; x < w; ++x)
      out[x] = 0xFF000000u | (uint32_t(row[3 * x]) << 16) | (uint32_t(row[3 * x + 1]) << 8) | row[3 * x + 2];
  }
  jpeg_finish_decompress(&d);
  jpeg_destroy_decompress(&d);
  cairo_surface_mark_dirty(surface);
  return surface;
}

// Args: width, height, and the fitted width and height (0: shown whole).
void BM_JpegDecode(benchmark::State& state) {
  const std::vector<uint8_t> bytes = photoJpeg(int(state.range(0)), int(state.range(1)));
  const tarvo::Size fit{double(state.range(2)), double(state.range(3))};
  double reference = 0, decode = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    cairo_surface_t* s = referenceDecode(bytes);
    const auto t1 = Clock::now();
    tarvo::ImageRef img = tarvo::Image::fromData(bytes.data(), bytes.size(), 1, fit);
    const auto t2 = Clock::now();
    reference += std::chrono::duration<double>(t1 - t0).count();
    decode += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(s);
    benchmark::DoNotOptimize(img);
    cairo_surface_destroy(s);
    if (!img) state.SkipWithError("not decoded");
  }
  const double n = double(state.iterations());
  state.counters["reference_ms"] = reference / n * 1e3;
  state.counters["decode_ms"] = decode / n * 1e3;
  state.counters["ratio"] = decode / reference;
}

BENCHMARK(BM_JpegDecode)
    ->Args({1024, 768, 0, 0})
    ->Args({2048, 1536, 0, 0})
    ->Args({1880, 1412, 470, 353})
    ->Unit(benchmark::kMillisecond);

// Args: the stage picture's scale (1 or 2).
void BM_ScreenshotResample(benchmark::State& state) {
  const int scale = int(state.range(0));
  cairo_surface_t* stage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1024 * scale, 768 * scale);
  cairo_t* cr = cairo_create(stage);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 1024 * scale, 768 * scale);
  cairo_pattern_add_color_stop_rgb(g, 0, 0.1, 0.2, 0.5);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.9, 0.7, 0.2);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, 2.0 * scale);
  for (int i = 0; i < 40; ++i) {
    cairo_move_to(cr, 30.0 * scale * i, 0);
    cairo_line_to(cr, 30.0 * scale * i + 250 * scale, 768 * scale);
  }
  cairo_stroke(cr);
  cairo_destroy(cr);
  cairo_surface_t* shot = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 940, 706);
  const double k = 706.0 / 768;  // the tile's height over the screen's, at scale 2
  double reference = 0, resample = 0;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    cairo_t* c = cairo_create(shot);
    cairo_scale(c, k, k);
    cairo_translate(c, -63, 0);
    cairo_scale(c, 1.0 / scale, 1.0 / scale);
    cairo_set_source_surface(c, stage, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(c), CAIRO_FILTER_BEST);
    cairo_pattern_set_extend(cairo_get_source(c), CAIRO_EXTEND_PAD);
    cairo_paint(c);
    cairo_destroy(c);
    cairo_surface_flush(shot);
    const auto t1 = Clock::now();
    tarvo::ImageResampler::resample(stage, shot, k / scale, k / scale, -63 * k, 0);
    const auto t2 = Clock::now();
    reference += std::chrono::duration<double>(t1 - t0).count();
    resample += std::chrono::duration<double>(t2 - t1).count();
    benchmark::DoNotOptimize(cairo_image_surface_get_data(shot));
  }
  cairo_surface_destroy(shot);
  cairo_surface_destroy(stage);
  const double n = double(state.iterations());
  state.counters["reference_ms"] = reference / n * 1e3;
  state.counters["resample_ms"] = resample / n * 1e3;
  state.counters["ratio"] = resample / reference;
}

BENCHMARK(BM_ScreenshotResample)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
