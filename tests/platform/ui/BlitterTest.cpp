// The fast image and rectangle paths draw what Cairo draws (within rounding
// and edge antialiasing), honour clips, and decline what they cannot do.
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/ui/ImageBlitter.h"
#include "platform/ui/VectorUnits.h"

using namespace tarvo;

namespace {

// An ARGB32 picture painted with `p` (which it releases), within a disc
// short of its edges when `disc`.
cairo_surface_t* patternImage(int w, int h, cairo_pattern_t* p, bool disc) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_set_source(cr, p);
  if (disc) {
    cairo_arc(cr, w / 2.0, h / 2.0, w / 2.0 - 2, 0, 2 * M_PI);
    cairo_fill(cr);
  } else {
    cairo_paint(cr);
  }
  cairo_pattern_destroy(p);
  cairo_destroy(cr);
  return s;
}

cairo_surface_t* gradientImage(int w, int h) {
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(g, 0.5, 0, 1, 0, 0.6);
  cairo_pattern_add_color_stop_rgba(g, 1, 0, 0, 1, 1);
  return patternImage(w, h, g, true);
}

// Opaque up to its edges, so the blit's antialiased rim is exercised.
cairo_surface_t* checkerImage(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  for (int y = 0; y < h; y += 5)
    for (int x = 0; x < w; x += 5) {
      cairo_set_source_rgba(cr, (x / 5) % 2, 0.5, (y / 5) % 2, ((x + y) / 5) % 3 ? 1 : 0.4);
      cairo_rectangle(cr, x, y, 5, 5);
      cairo_fill(cr);
    }
  cairo_destroy(cr);
  return s;
}

// Flat colour in a small off-centre box, transparent elsewhere: the blit
// samples only around the visible box.
cairo_surface_t* islandImage(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_rectangle(cr, w * 0.6, h * 0.1, w * 0.3, h * 0.25);
  cairo_set_source_rgba(cr, 0.9, 0.6, 0.1, 0.9);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 0.2, 0.1, 0);
  cairo_stroke(cr);
  cairo_destroy(cr);
  return s;
}

// Clear in a wide middle, shaded towards its edges (the home page's
// vignette): rows with a long run of clear texels between visible ones.
cairo_surface_t* vignetteImage(int w, int h) {
  cairo_pattern_t* p = cairo_pattern_create_radial(w / 2.0, h / 2.0, h * 0.3, w / 2.0, h / 2.0, w * 0.7);
  cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(p, 1, 0.3, 0, 0.1, 1);
  return patternImage(w, h, p, false);
}

// A decoded JPEG's kind of picture: RGB24, its unused byte left at zero, with
// black texels among the others (which are as opaque as the rest).
cairo_surface_t* opaqueImage(int w, int h) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_surface_flush(s);
  unsigned char* data = cairo_image_surface_get_data(s);
  const int stride = cairo_image_surface_get_stride(s);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool black = (x / 6 + y / 6) % 3 == 0;
      const uint32_t c = black ? 0 : (uint32_t(x * 5) << 16) | (uint32_t(y * 5) << 8) | 0x60u;
      std::memcpy(data + y * stride + x * 4, &c, 4);
    }
  cairo_surface_mark_dirty(s);
  return s;
}

struct Diff {
  double mean = 0;
  int max = 0;
};

// With ignoreAlpha (RGB24 surfaces) the unused alpha byte is skipped.
Diff compare(cairo_surface_t* a, cairo_surface_t* b, bool ignoreAlpha = false) {
  cairo_surface_flush(a);
  cairo_surface_flush(b);
  int w = cairo_image_surface_get_width(a), h = cairo_image_surface_get_height(a),
      st = cairo_image_surface_get_stride(a);
  const uint8_t* pa = cairo_image_surface_get_data(a);
  const uint8_t* pb = cairo_image_surface_get_data(b);
  Diff d;
  double sum = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w * 4; ++x) {
      if (ignoreAlpha && x % 4 == 3) continue;
      int v = std::abs(int(pa[y * st + x]) - int(pb[y * st + x]));
      sum += v;
      d.max = std::max(d.max, v);
    }
  d.mean = sum / (w * h * 4);
  return d;
}

// Canvases the image is composited over: opaque white, translucent blue
// (the destination's own alpha takes part), and an RGB24 target.
enum class Canvas { White, Translucent, Rgb24 };

cairo_surface_t* makeCanvas(Canvas kind = Canvas::White) {
  cairo_surface_t* s =
      cairo_image_surface_create(kind == Canvas::Rgb24 ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, 160, 120);
  cairo_t* cr = cairo_create(s);
  if (kind == Canvas::Translucent)
    cairo_set_source_rgba(cr, 0.1, 0.2, 0.9, 0.5);
  else
    cairo_set_source_rgb(cr, kind == Canvas::Rgb24 ? 0.3 : 1, 1, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  return s;
}

// On `canvas`, `img` (50 x 50) stretched over `dest` by Cairo, clipped to
// it (its edge texels repeated beyond the edges when `pad`), and by the blit,
// each after `place` set the context up (within a clip box when `clip`):
// how far apart they are, and whether the blit drew.
struct Against {
  Diff diff;
  bool drawn = false;
};
Against blitAgainstCairo(Canvas canvas, bool clip, const std::function<void(cairo_t*)>& place,
                         cairo_surface_t* img, const Rect& dest, double alpha, bool pad) {
  cairo_surface_t* want = makeCanvas(canvas);
  cairo_surface_t* got = makeCanvas(canvas);
  Against out;
  for (cairo_surface_t* target : {want, got}) {
    cairo_t* cr = cairo_create(target);
    if (clip) {
      cairo_rectangle(cr, 20, 10, 100, 60);
      cairo_clip(cr);
    }
    place(cr);
    if (target == got) {
      out.drawn = ImageBlitter::draw(cr, img, dest, alpha);
    } else {
      cairo_translate(cr, dest.origin.x, dest.origin.y);
      cairo_scale(cr, dest.size.width / 50, dest.size.height / 50);
      cairo_set_source_surface(cr, img, 0, 0);
      cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
      if (pad) cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
      cairo_rectangle(cr, 0, 0, 50, 50);
      cairo_clip(cr);
      cairo_paint_with_alpha(cr, alpha);
    }
    cairo_destroy(cr);
  }
  out.diff = compare(want, got, canvas == Canvas::Rgb24);
  cairo_surface_destroy(want);
  cairo_surface_destroy(got);
  return out;
}

// On each canvas, `draw` once, and again twice through a clip that cuts the
// rows into strips of one to four pixels at odd places (the odd strips,
// then the even ones): the pixels must be the same.
void expectTheSameWhereverCut(const std::function<void(cairo_t*)>& draw) {
  auto drawIn = [&](cairo_surface_t* target, int strips) {
    cairo_t* cr = cairo_create(target);
    if (strips >= 0) {
      for (int x = 0, w = 1, k = 0; x < 160; x += w, w = w % 4 + 1, ++k)
        if (k % 2 == strips) cairo_rectangle(cr, x, 0, w, 120);
      cairo_clip(cr);
    }
    draw(cr);
    cairo_destroy(cr);
  };
  for (Canvas canvas : {Canvas::White, Canvas::Translucent, Canvas::Rgb24}) {
    cairo_surface_t* whole = makeCanvas(canvas);
    cairo_surface_t* cut = makeCanvas(canvas);
    drawIn(whole, -1);
    drawIn(cut, 0);
    drawIn(cut, 1);
    EXPECT_EQ(compare(whole, cut, canvas == Canvas::Rgb24).max, 0) << "canvas " << int(canvas);
    cairo_surface_destroy(whole);
    cairo_surface_destroy(cut);
  }
}

}  // namespace

TEST(ImageBlitter, MatchesCairoTable) {
  struct Case {
    double angle, scale, alpha;
    bool clip;
  } cases[] = {
      {0, 1, 1, false},     {0.7, 1, 1, false},         {2.0, 0.6, 0.5, false},
      {-0.3, 1.7, 1, true}, {M_PI / 2, 0.9, 0.8, true},
  };
  for (auto* img :
       {gradientImage(50, 50), checkerImage(50, 50), islandImage(50, 50), vignetteImage(50, 50)}) {
    for (Canvas canvas : {Canvas::White, Canvas::Translucent, Canvas::Rgb24})
      for (const auto& c : cases) {
        auto place = [&](cairo_t* cr) {
          cairo_translate(cr, 80.3, 60.6);
          cairo_rotate(cr, c.angle);
          cairo_scale(cr, c.scale, c.scale);
        };
        const Against a = blitAgainstCairo(canvas, c.clip, place, img, {-30, -20, 60, 40}, c.alpha, false);
        EXPECT_TRUE(a.drawn);
        EXPECT_LT(a.diff.mean, 1.0) << c.angle << " " << c.scale << " canvas " << int(canvas);
        EXPECT_LT(a.diff.max, 100) << c.angle << " " << c.scale << " canvas "
                                   << int(canvas);  // edge pixels only
      }
    cairo_surface_destroy(img);
  }
}

TEST(ImageBlitter, FillMatchesCairo) {
  struct Case {
    Rect r;
    double scale, alpha;
  } cases[] = {
      {{10.25, 5.5, 30.5, 1}, 1, 0.5},
      {{0, 0, 1, 200}, 1, 0.08},
      {{-10, 20, 300, 30.3}, 2, 1},
      {{50.5, 50.5, 0.25, 0.25}, 1, 1},
      {{10.3, 5.6, 0.5, 20.7}, 1, 0.7},  // one partial column, partial
                                         // first and last rows
      {{3.3, 7.7, 40.4, 9.9}, 1, 0.3},   // partial columns on both sides
      {{20.4, 30.2, 0.4, 0.3}, 2, 0.9},  // inside one pixel
      {{5, 40, 150, 1}, 1, 0.08},        // a grid line across, blended four pixels at a time
      {{7.5, 60.25, 3, 10.5}, 1, 1},     // opaque with blended edges
  };
  for (const auto& c : cases) {
    cairo_surface_t* want = makeCanvas();
    cairo_surface_t* got = makeCanvas();
    for (int fast = 0; fast < 2; ++fast) {
      cairo_t* cr = cairo_create(fast ? got : want);
      cairo_scale(cr, c.scale, c.scale);
      if (fast) {
        EXPECT_TRUE(ImageBlitter::fill(cr, c.r, 0.2, 0.4, 0.6, c.alpha));
      } else {
        cairo_rectangle(cr, c.r.origin.x, c.r.origin.y, c.r.size.width, c.r.size.height);
        cairo_set_source_rgba(cr, 0.2, 0.4, 0.6, c.alpha);
        cairo_fill(cr);
      }
      cairo_destroy(cr);
    }
    Diff d = compare(want, got);
    EXPECT_LE(d.max, 3) << c.r.origin.x;
    cairo_surface_destroy(want);
    cairo_surface_destroy(got);
  }
}

// At 1:1 on whole pixels the blit copies the texels over; a thousandth of a
// pixel off, the bilinear loop runs with all weights zero: the same pixels.
TEST(ImageBlitter, WholePixelPlacementGivesTheBilinearPixels) {
  struct Case {
    double x, y, alpha;
    bool clip;
  } cases[] = {{37, 21, 1, false},
               {37, 21, 0.5, false},
               {-10, 90, 1, false},
               {120, -15, 0.7, true},
               {30, 40, 1, true}};
  for (auto* img :
       {gradientImage(50, 50), checkerImage(50, 50), islandImage(50, 50), vignetteImage(50, 50)}) {
    for (Canvas canvas : {Canvas::White, Canvas::Translucent, Canvas::Rgb24})
      for (const auto& c : cases) {
        cairo_surface_t* whole = makeCanvas(canvas);
        cairo_surface_t* nudged = makeCanvas(canvas);
        for (cairo_surface_t* target : {whole, nudged}) {
          cairo_t* cr = cairo_create(target);
          if (c.clip) {
            cairo_rectangle(cr, 20, 10, 100, 61);
            cairo_clip(cr);
          }
          double d = target == nudged ? -1e-3 : 0;
          EXPECT_TRUE(ImageBlitter::draw(cr, img, {c.x + d, c.y + d, 50, 50}, c.alpha));
          cairo_destroy(cr);
        }
        EXPECT_EQ(compare(whole, nudged).max, 0) << c.x << "," << c.y << " canvas " << int(canvas);
        cairo_surface_destroy(whole);
        cairo_surface_destroy(nudged);
      }
    cairo_surface_destroy(img);
  }
}

// What a picture can reach holds every pixel it changes, drawn by the blit
// or by Cairo's bilinear filter (a centred picture, or one the blit
// declines), turned, scaled up and down and off whole pixels; and a round
// picture turned reaches far less than its turned box.
TEST(ImageBlitter, ReachHoldsEveryPixelThePictureChanges) {
  struct Place {
    double x, y, angle, scale;
  } places[] = {{40.3, 20.7, 0, 1},      {30.5, 12.25, 0.3, 1.7}, {80, 60, 0.785, 1.3},
                {71.6, 5.1, 1.9, 0.6},   {60.2, 50.9, 3.0, 2.3},  {55, 40, -0.785, 1},
                {10.4, 90.6, 0.1, 0.77}, {-20.3, -15.8, 0.6, 2}};
  const Rect dest{-25, -25, 50, 50};  // centred on the placement
  auto placed = [&](cairo_t* cr, const Place& at) {
    cairo_translate(cr, at.x, at.y);
    cairo_rotate(cr, at.angle);
    cairo_scale(cr, at.scale, at.scale);
  };
  const std::vector<cairo_surface_t*> images{gradientImage(50, 50), checkerImage(50, 50), islandImage(50, 50),
                                             vignetteImage(50, 50), opaqueImage(50, 50)};
  for (cairo_surface_t* img : images)
    for (const Place& at : places)
      for (const bool byCairo : {false, true}) {
        cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 120);
        cairo_t* cr = cairo_create(canvas);
        placed(cr, at);
        const Rect reach = ImageBlitter::reach(cr, img, dest);
        if (byCairo ||
            !ImageBlitter::draw(cr, img, dest, 1)) {  // as the renderer draws what the blit declines
          cairo_translate(cr, dest.origin.x, dest.origin.y);
          cairo_set_source_surface(cr, img, 0, 0);
          cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
          cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
          cairo_rectangle(cr, 0, 0, 50, 50);
          cairo_clip(cr);
          cairo_paint(cr);
        }
        cairo_destroy(cr);
        cairo_surface_flush(canvas);
        int outside = 0;
        for (int y = 0; y < 120; ++y)
          for (int x = 0; x < 160; ++x) {
            std::uint32_t v;
            std::memcpy(
                &v, cairo_image_surface_get_data(canvas) + y * cairo_image_surface_get_stride(canvas) + x * 4,
                4);
            outside += v != 0 && !(x >= reach.minX() && x + 1 <= reach.maxX() && y >= reach.minY() &&
                                   y + 1 <= reach.maxY());
          }
        EXPECT_EQ(outside, 0) << "picture " << (&img - images.data()) << " at " << at.x << "," << at.y
                              << " angle " << at.angle << " scale " << at.scale
                              << (byCairo ? " by Cairo" : "");
        cairo_surface_destroy(canvas);
      }
  // The disc turned by 45 degrees: its reach against the turned box.
  cairo_surface_t* canvas = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 160, 120);
  cairo_t* cr = cairo_create(canvas);
  placed(cr, places[2]);
  const Rect reach = ImageBlitter::reach(cr, images[0], dest);
  const double turnedSide = 50 * places[2].scale * std::sqrt(2.0);
  EXPECT_LT(reach.size.width * reach.size.height, 0.6 * turnedSide * turnedSide);
  cairo_destroy(cr);
  cairo_surface_destroy(canvas);
  for (cairo_surface_t* img : images) cairo_surface_destroy(img);
}

TEST(ImageBlitter, AFullyTransparentImageLeavesTheCanvas) {
  cairo_surface_t* canvas = makeCanvas(Canvas::Translucent);
  cairo_surface_t* before = makeCanvas(Canvas::Translucent);
  cairo_surface_t* img = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
  cairo_t* cr = cairo_create(canvas);
  cairo_rotate(cr, 0.4);
  EXPECT_TRUE(ImageBlitter::draw(cr, img, {10, 10, 60, 60}, 1));
  cairo_destroy(cr);
  EXPECT_EQ(compare(canvas, before).max, 0);
  cairo_surface_destroy(img);
  cairo_surface_destroy(before);
  cairo_surface_destroy(canvas);
}

TEST(ImageBlitter, DeclinesWhatItCannotDraw) {
  cairo_surface_t* canvas = makeCanvas();
  cairo_surface_t* img = gradientImage(10, 10);
  cairo_t* cr = cairo_create(canvas);
  cairo_save(cr);
  cairo_arc(cr, 50, 50, 20, 0, 2 * M_PI);  // a round clip
  cairo_clip(cr);
  EXPECT_FALSE(ImageBlitter::draw(cr, img, {0, 0, 10, 10}, 1));
  EXPECT_FALSE(ImageBlitter::fill(cr, {0, 0, 10, 10}, 0, 0, 0, 1));
  cairo_restore(cr);
  cairo_rotate(cr, 0.3);
  EXPECT_FALSE(ImageBlitter::fill(cr, {0, 0, 10, 10}, 0, 0, 0, 1));  // no longer axis-aligned
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  EXPECT_FALSE(ImageBlitter::draw(cr, img, {0, 0, 10, 10}, 1));
  cairo_destroy(cr);
  cairo_surface_destroy(img);
  cairo_surface_destroy(canvas);
}

// The loop blends two pixels per step with a single one at an odd end, and
// trims each span's ends to the picture: cutting the rows differently (the
// picture drawn twice, through narrow strips at odd places and through the
// gaps between them) must give exactly the pixels of one draw.
TEST(ImageBlitter, ATurnedPictureIsTheSameWhereverTheClipCutsItsRows) {
  for (auto* img : {gradientImage(50, 50), checkerImage(50, 50), islandImage(50, 50)}) {
    for (double alpha : {1.0, 0.6})
      expectTheSameWhereverCut([&](cairo_t* cr) {
        cairo_translate(cr, 80.3, 60.7);
        cairo_rotate(cr, 0.7);
        EXPECT_TRUE(ImageBlitter::draw(cr, img, {-30, -27, 61, 55}, alpha));
      });
    cairo_surface_destroy(img);
  }
}

// A row that steps along the picture's rows passes over the pixels whose
// texels all lie in a long clear run (a vignette's middle). Cut by the clip
// into strips of a few pixels no run is long enough to be passed over: the
// pixels must be those of one draw, which passes over them.
TEST(ImageBlitter, AClearMiddlePassedOverGivesThePixelsOfTheBlend) {
  const Rect dests[] = {{-70.4, -55.3, 140.5, 110.2}, {-60, -50, 120, 100}, {-75.2, -40.7, 150, 50.5}};
  cairo_surface_t* img = vignetteImage(50, 50);
  for (const Rect& dest : dests)
    for (double alpha : {1.0, 0.25})
      expectTheSameWhereverCut([&](cairo_t* cr) {
        cairo_translate(cr, 80, 60);
        EXPECT_TRUE(ImageBlitter::draw(cr, img, dest, alpha)) << dest.origin.x;
      });
  cairo_surface_destroy(img);
}

// A still picture drawn frame after frame in the same place, over pixels
// that change beneath it and through clips that move (damage), keeps its
// samples and composites them: every frame must have the pixels of the
// picture blended anew, also after it moved (which drops what it kept), for
// turned, scaled and translucent pictures, a vignette's clear middle and an
// opaque picture on whole pixels, with the loops of each vector width.
TEST(ImageBlitter, KeptSamplesGiveThePixelsOfTheBlendFrameAfterFrame) {
  struct Placement {
    double tx, ty, angle, scale;
  };
  const Placement placements[] = {{80.3, 60.7, 0.7, 1.3}, {-20, -10, 0, 2.0833}, {10, 5, 0, 2}};
  cairo_surface_t* opaque = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 50, 50);
  cairo_surface_t* checker = checkerImage(50, 50);
  cairo_t* paint = cairo_create(opaque);
  cairo_set_source_surface(paint, checker, 0, 0);
  cairo_paint(paint);
  cairo_destroy(paint);
  cairo_surface_destroy(checker);
  const std::vector<cairo_surface_t*> images{gradientImage(50, 50), vignetteImage(50, 50), islandImage(50, 50),
                                             opaque};
  for (const VectorUnits::Width width : {VectorUnits::Width::Sse2, VectorUnits::Width::Avx2})
    for (cairo_surface_t* img : images)
      for (const Placement& at : placements)
        for (double alpha : {1.0, 0.25})
          for (Canvas canvas : {Canvas::White, Canvas::Translucent}) {
            if (img == opaque && at.scale != 2) continue;  // the blit draws it only on whole pixels
            const VectorUnits::Limit limit(width);  // the loops the processor has of at most this width
            cairo_surface_t* blended = makeCanvas(canvas);
            cairo_surface_t* kept = makeCanvas(canvas);
            for (int frame = 0; frame < 8; ++frame) {
              const double moved = frame < 5 ? 0 : img == opaque ? 1 : 0.5;  // the picture moves once
              for (cairo_surface_t* target : {blended, kept}) {
                cairo_t* cr = cairo_create(target);
                // Two damaged rectangles drifting over the picture, repainted beneath it.
                cairo_rectangle(cr, 15 + 3 * frame, 12 + 2 * frame, 70, 33);
                cairo_rectangle(cr, 100 - 5 * frame, 60 + frame, 41, 47);
                cairo_clip(cr);
                cairo_set_source_rgba(cr, 0.1 * frame, 0.5, 0.9 - 0.1 * frame, 0.6 + 0.05 * frame);
                cairo_paint(cr);
                cairo_translate(cr, at.tx + moved, at.ty);
                cairo_rotate(cr, at.angle);
                cairo_scale(cr, at.scale, at.scale);
                EXPECT_TRUE(ImageBlitter::draw(cr, img, {0, 0, 50, 50}, alpha, nullptr, target == kept));
                cairo_destroy(cr);
              }
              ASSERT_EQ(compare(blended, kept).max, 0)
                  << "frame " << frame << " at " << at.tx << "," << at.ty << " alpha " << alpha << " canvas "
                  << int(canvas) << " width " << int(width);
            }
            cairo_surface_destroy(blended);
            cairo_surface_destroy(kept);
          }
  for (cairo_surface_t* img : images) cairo_surface_destroy(img);
}

// A picture over more blocks than the kept samples' memory holds, its
// damage sweeping across it: blocks go and are made again, and every frame
// still has the pixels of the blend.
TEST(ImageBlitter, KeptSamplesBeyondTheirMemoryStillGiveTheBlend) {
  const int w = 1600, h = 1400;  // 550 blocks of 64 x 64, 8.8 MB of samples
  cairo_surface_t* img = vignetteImage(50, 50);
  cairo_surface_t* blended = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_surface_t* kept = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  for (int frame = 0; frame < 12; ++frame)
    for (cairo_surface_t* target : {blended, kept}) {
      cairo_t* cr = cairo_create(target);
      cairo_rectangle(cr, 0, (frame % 6) * 240, w, 250);  // top to bottom, twice
      cairo_clip(cr);
      cairo_set_source_rgba(cr, 0.05 * frame, 0.4, 0.7, 0.8);
      cairo_paint(cr);
      EXPECT_TRUE(ImageBlitter::draw(cr, img, {-3.3, -2.7, w + 6.0, h + 5.0}, 0.6, nullptr, target == kept));
      cairo_destroy(cr);
      if (target == kept) {
        ASSERT_EQ(compare(blended, kept).max, 0) << "frame " << frame;
      }
    }
  cairo_surface_destroy(kept);
  cairo_surface_destroy(blended);
  cairo_surface_destroy(img);
}

// An opaque picture (RGB24, as JPEGs decode) is drawn as Cairo draws it in
// a layer: clipped to its rectangle, its edge texels repeated beyond the
// edges, so its edge pixels keep their colour. Its unused byte is ignored.
// Where its edges would cut pixels (turned, or placed between pixels) Cairo
// draws it.
TEST(ImageBlitter, AnOpaquePictureOnWholePixelsIsDrawnAsCairoDrawsIt) {
  struct Case {
    double tx, ty, scale;  // the context's translation and scale
    Rect dest;
    double alpha;
    bool clip, fast;
  } cases[] = {
      {0, 0, 1, {10, 7, 100, 100}, 1, false, true},      // twice the size
      {0, 0, 1, {20, 12, 30, 40}, 0.7, false, true},     // smaller, stretched
      {0, 0, 2.5, {-3.3, -5.1, 80, 70}, 1, true, true},  // over the whole canvas, edges beyond it
      {3, 4, 2, {5, 6, 37, 29}, 0.5, true, true},        // edges on whole device pixels
      {0, 0, 1, {10.5, 7, 100, 100}, 1, false, false},   // an edge between pixels
      {0, 0, 1.25, {10, 10, 40, 40}, 1, false, false},   // edges at 12.5 and 62.5: cut
  };
  cairo_surface_t* img = opaqueImage(50, 50);
  for (Canvas canvas : {Canvas::White, Canvas::Translucent, Canvas::Rgb24})
    for (const auto& c : cases) {
      auto place = [&](cairo_t* cr) {
        cairo_translate(cr, c.tx, c.ty);
        cairo_scale(cr, c.scale, c.scale);
      };
      const Against a = blitAgainstCairo(canvas, c.clip, place, img, c.dest, c.alpha, true);
      EXPECT_EQ(a.drawn, c.fast) << c.dest.origin.x;
      if (a.drawn) {
        EXPECT_LE(a.diff.max, 3) << c.dest.origin.x << " canvas " << int(canvas);
      }
    }
  cairo_surface_destroy(img);
}
