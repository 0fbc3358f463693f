// The bicubic resampler behind songs' screenshots and resized pictures: the
// same pictures as Cairo's best filter, flat colours kept exactly up to and
// past the edges, premultiplied results, and bad input refused.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numbers>

#include "platform/ui/ImageResampler.h"

namespace {

using tarvo::ImageResampler;

struct Surface {
  explicit Surface(int w, int h, cairo_format_t f = CAIRO_FORMAT_ARGB32) : s(cairo_image_surface_create(f, w, h)) {}
  ~Surface() { cairo_surface_destroy(s); }
  Surface(const Surface&) = delete;
  Surface& operator=(const Surface&) = delete;
  uint32_t at(int x, int y) const {
    cairo_surface_flush(s);
    const unsigned char* d = cairo_image_surface_get_data(s);
    return reinterpret_cast<const uint32_t*>(d + static_cast<size_t>(y) * cairo_image_surface_get_stride(s))[x];
  }
  int width() const { return cairo_image_surface_get_width(s); }
  int height() const { return cairo_image_surface_get_height(s); }
  cairo_surface_t* s;
};

// A stage-like picture: a gradient, thin slanted lines, filled circles and a
// half-transparent band, so that every kind of edge is in it.
void paintDetail(Surface& p) {
  cairo_t* cr = cairo_create(p.s);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, p.width(), p.height());
  cairo_pattern_add_color_stop_rgb(g, 0, 0.1, 0.2, 0.5);
  cairo_pattern_add_color_stop_rgb(g, 1, 0.9, 0.7, 0.2);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_set_line_width(cr, 1.5);
  for (int i = 0; i < 30; ++i) {
    cairo_move_to(cr, 37.0 * i, 0);
    cairo_line_to(cr, 37.0 * i + 200, p.height());
  }
  cairo_stroke(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  for (int i = 0; i < 12; ++i) {
    cairo_arc(cr, 40 + 83.0 * i, 60 + 51.0 * i, 6 + 2 * i, 0, 2 * std::numbers::pi);
    cairo_fill(cr);
  }
  cairo_set_source_rgba(cr, 0, 0.5, 0, 0.5);
  cairo_rectangle(cr, 0, p.height() / 3.0, p.width(), 40);
  cairo_fill(cr);
  cairo_destroy(cr);
}

int channel(uint32_t p, int shift) { return static_cast<int>((p >> shift) & 0xff); }

TEST(ImageResamplerTest, MakesTheSamePicturesAsCairosBestFilter) {
  // A song's screenshot from a stage at scale 1 and 2, and an enlargement.
  struct Case {
    int sourceWidth, sourceHeight;
    double scale, offsetX;
  } cases[] = {{1024, 768, 706.0 / 768, -63 * 706.0 / 768},
               {2048, 1536, 706.0 / 1536, -63 * 706.0 / 768},
               {400, 300, 1.7, -13}};
  for (const Case& c : cases) {
    Surface source(c.sourceWidth, c.sourceHeight);
    paintDetail(source);
    Surface ours(940, 706), cairos(940, 706);
    ASSERT_TRUE(ImageResampler::resample(source.s, ours.s, c.scale, c.scale, c.offsetX, 0));
    cairo_t* cr = cairo_create(cairos.s);
    cairo_translate(cr, c.offsetX, 0);
    cairo_scale(cr, c.scale, c.scale);
    cairo_set_source_surface(cr, source.s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BEST);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    double total = 0;
    int most = 0;
    for (int y = 0; y < 706; ++y)
      for (int x = 0; x < 940; ++x)
        for (int shift = 0; shift < 32; shift += 8) {
          const int d = std::abs(channel(ours.at(x, y), shift) - channel(cairos.at(x, y), shift));
          total += d;
          most = std::max(most, d);
        }
    // Cairo quantises the filter's phases; ours does not: a few levels apart
    // at the sharpest edges, a fraction of a level on average.
    EXPECT_LE(total / (940.0 * 706 * 4), 0.25) << c.sourceWidth << " at " << c.scale;
    EXPECT_LE(most, 16) << c.sourceWidth << " at " << c.scale;
  }
}

TEST(ImageResamplerTest, AFlatColourStaysExactToAndPastItsEdges) {
  // Half-transparent green, premultiplied; drawn smaller, larger and shifted
  // so that the target reaches beyond the source on every side.
  const uint32_t green = 0x80008000;
  struct Case {
    double scaleX, scaleY, offsetX, offsetY;
  } cases[] = {{0.3, 0.45, 5, -7}, {2.5, 1.25, -40, 30}, {1, 1, 0.5, 0.5}, {0.9, 3, 1e6, -1e6}};
  for (const Case& c : cases) {
    Surface source(57, 31), target(90, 70);
    cairo_t* cr = cairo_create(source.s);
    cairo_set_source_rgba(cr, 0, 1, 0, 128 / 255.0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    ASSERT_EQ(source.at(0, 0), green);
    ASSERT_TRUE(ImageResampler::resample(source.s, target.s, c.scaleX, c.scaleY, c.offsetX, c.offsetY));
    int wrong = 0;
    for (int y = 0; y < target.height(); ++y)
      for (int x = 0; x < target.width(); ++x) wrong += target.at(x, y) != green;
    EXPECT_EQ(wrong, 0) << c.scaleX << " x " << c.scaleY;
  }
}

TEST(ImageResamplerTest, OvershootAtASharpEdgeStaysPremultiplied) {
  // Opaque white beside clear, and an opaque picture (RGB24) into ARGB32:
  // the cubic's lobes overshoot, yet no colour exceeds its alpha.
  for (cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24}) {
    Surface source(40, 40, format), target(97, 97);
    cairo_t* cr = cairo_create(source.s);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_rectangle(cr, 10, 10, 20, 20);
    cairo_fill(cr);
    cairo_destroy(cr);
    ASSERT_TRUE(ImageResampler::resample(source.s, target.s, 97 / 40.0, 97 / 40.0, 0, 0));
    int overflowing = 0, opaque = 0;
    for (int y = 0; y < 97; ++y)
      for (int x = 0; x < 97; ++x) {
        const uint32_t p = target.at(x, y);
        const int a = channel(p, 24);
        overflowing += channel(p, 16) > a || channel(p, 8) > a || channel(p, 0) > a;
        opaque += a == 255;
      }
    EXPECT_EQ(overflowing, 0) << format;
    if (format == CAIRO_FORMAT_RGB24) {
      EXPECT_EQ(opaque, 97 * 97);
    }
    EXPECT_EQ(target.at(48, 48), 0xffffffffu) << format;
  }
}

TEST(ImageResamplerTest, RefusesWhatItCannotDrawAndLeavesTheTarget) {
  Surface source(20, 20), target(10, 10), mask(20, 20, CAIRO_FORMAT_A8);
  cairo_t* cr = cairo_create(target.s);
  cairo_set_source_rgb(cr, 0, 0, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  EXPECT_FALSE(ImageResampler::resample(mask.s, target.s, 0.5, 0.5, 0, 0));
  EXPECT_FALSE(ImageResampler::resample(source.s, mask.s, 0.5, 0.5, 0, 0));
  EXPECT_FALSE(ImageResampler::resample(nullptr, target.s, 0.5, 0.5, 0, 0));
  for (double bad : {0.0, -1.0, nan, inf}) {
    EXPECT_FALSE(ImageResampler::resample(source.s, target.s, bad, 0.5, 0, 0)) << bad;
    EXPECT_FALSE(ImageResampler::resample(source.s, target.s, 0.5, bad, 0, 0)) << bad;
  }
  EXPECT_FALSE(ImageResampler::resample(source.s, target.s, 0.5, 0.5, nan, 0));
  EXPECT_FALSE(ImageResampler::resample(source.s, target.s, 0.5, 0.5, 0, inf));
  EXPECT_EQ(target.at(5, 5), 0xff0000ffu);
}

}  // namespace
