// Draws every picture the app loads by name, deterministically, with Cairo.
//
// Style: flat shapes in the app's palette with a thin darker rim and a soft
// top highlight; shadows are separate blurred pictures. The black-and-white
// skin ("bw_") is the same drawing turned to grey levels and lifted towards
// white, so it reads on the black stage of that skin. Pinned balls
// ("_static") are darker with a pin. Object pictures exist at every size of
// every device's size set (800, 400, 200, 100, 50, 25, 10 points, 1 pixel per
// point: the stage scales them); interface icons at 1x and @2x; backgrounds
// as JPEG.
//
// Usage: tarvo_pictures <output folder>
#include <cairo.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
// clang-format off
#include <jpeglib.h>
// clang-format on

namespace {

std::string outDir;
int written = 0;

struct RGB {
  double r, g, b;
};

RGB hex(unsigned v) {
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}
RGB mix(RGB a, RGB b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}
void source(cairo_t* cr, RGB c, double a = 1) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

const RGB kCircle = hex(0xE8505B), kSquare = hex(0x14A098), kTriangle = hex(0xF6C744),
          kRectangle = hex(0x3F72AF);
const RGB kInk = hex(0x1E2430), kWhite = hex(0xFFFFFF);

// Unit drawing: the picture spans 0..1 in both axes.
using Draw = std::function<void(cairo_t*)>;

void savePNG(cairo_surface_t* s, const std::string& name) {
  std::string path = outDir + "/" + name + ".png";
  if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS)
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
  ++written;
}

void toBlackAndWhite(cairo_surface_t* s) {
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s),
      stride = cairo_image_surface_get_stride(s);
  unsigned char* d = cairo_image_surface_get_data(s);
  for (int y = 0; y < h; ++y) {
    auto* p = reinterpret_cast<uint32_t*>(d + y * stride);
    for (int x = 0; x < w; ++x) {
      uint32_t v = p[x], a = v >> 24;
      if (!a) continue;
      double r = ((v >> 16) & 0xFF) / double(a), g = ((v >> 8) & 0xFF) / double(a),
             b = (v & 0xFF) / double(a);
      double l = 0.3 * r + 0.59 * g + 0.11 * b;
      l = 0.35 + 0.65 * std::pow(l, 0.8);  // lifted: light shapes on the black stage
      uint32_t c = uint32_t(std::lround(std::fmin(1.0, l) * a));
      p[x] = (a << 24) | (c << 16) | (c << 8) | c;
    }
  }
  cairo_surface_mark_dirty(s);
}

cairo_surface_t* render(int w, int h, const Draw& draw) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, w, h);
  draw(cr);
  cairo_destroy(cr);
  return s;
}

void picture(const std::string& name, int w, int h, const Draw& draw, bool bw = false) {
  cairo_surface_t* s = render(w, h, draw);
  if (bw) toBlackAndWhite(s);
  savePNG(s, name);
  cairo_surface_destroy(s);
}

// Icons at 1x and @2x.
void icon(const std::string& name, int w, int h, const Draw& draw) {
  picture(name, w, h, draw);
  picture(name + "@2x", 2 * w, 2 * h, draw);
}

// ---- shapes ---------------------------------------------------------------

void polygon(cairo_t* cr, const std::vector<std::pair<double, double>>& pts) {
  cairo_new_path(cr);
  for (size_t i = 0; i < pts.size(); ++i)
    i ? cairo_line_to(cr, pts[i].first, pts[i].second) : cairo_move_to(cr, pts[i].first, pts[i].second);
  cairo_close_path(cr);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r) {
  cairo_new_path(cr);
  cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
  cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
  cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
  cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
  cairo_close_path(cr);
}

enum class Shape { Circle, Square, Triangle, Rectangle };

void shapePath(cairo_t* cr, Shape s, double inset) {
  double a = inset, b = 1 - inset;
  switch (s) {
    case Shape::Circle:
      cairo_new_path(cr);
      cairo_arc(cr, 0.5, 0.5, 0.5 - inset, 0, 2 * M_PI);
      break;
    case Shape::Square: roundedRect(cr, a, a, b - a, b - a, 0.08); break;
    case Shape::Triangle: {
      // Equilateral, centred on its centroid like the physics shape.
      double side = b - a, hgt = side * std::sqrt(3.0) / 2, top = 0.5 - hgt * 2 / 3 + (1 - hgt) * 0.0;
      top = a + (side - hgt) / 2 + 0.02;
      polygon(cr, {{0.5, top}, {b, top + hgt}, {a, top + hgt}});
      break;
    }
    case Shape::Rectangle: roundedRect(cr, a, 0.5 - (b - a) / 4, b - a, (b - a) / 2, 0.06); break;
  }
}

RGB shapeColor(Shape s) {
  switch (s) {
    case Shape::Circle: return kCircle;
    case Shape::Square: return kSquare;
    case Shape::Triangle: return kTriangle;
    case Shape::Rectangle: return kRectangle;
  }
  return kCircle;
}

// A flat body with a darker rim and a soft highlight on its upper half.
void body(cairo_t* cr, Shape s, RGB c, double inset = 0.04) {
  shapePath(cr, s, inset);
  source(cr, c);
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.035);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  source(cr, mix(c, kInk, 0.35));
  cairo_stroke(cr);
  cairo_save(cr);
  shapePath(cr, s, inset + 0.04);
  cairo_clip(cr);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.28);
  cairo_pattern_add_color_stop_rgba(g, 0.55, 1, 1, 1, 0.0);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  cairo_restore(cr);
}

void ball(cairo_t* cr, Shape s) {
  body(cr, s, shapeColor(s));
}

void staticBall(cairo_t* cr, Shape s) {
  body(cr, s, mix(shapeColor(s), kInk, 0.3));
  cairo_new_path(cr);
  cairo_arc(cr, 0.5, s == Shape::Triangle ? 0.58 : 0.5, 0.07, 0, 2 * M_PI);
  source(cr, kWhite, 0.9);
  cairo_fill(cr);
}

// Source object: a ring in the family colour around the family shape.
void repeater(cairo_t* cr, Shape s) {
  RGB c = shapeColor(s);
  cairo_new_path(cr);
  cairo_arc(cr, 0.5, 0.5, 0.46, 0, 2 * M_PI);
  source(cr, mix(c, kInk, 0.55));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.05);
  source(cr, c);
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.5);
  cairo_scale(cr, 0.5, 0.5);
  cairo_translate(cr, -0.5, -0.5);
  body(cr, s, c, 0.06);
  cairo_restore(cr);
  for (int i = 0; i < 8; ++i) {  // step dots around the ring
    double a = i * M_PI / 4;
    cairo_new_path(cr);
    cairo_arc(cr, 0.5 + 0.36 * std::cos(a), 0.5 + 0.36 * std::sin(a), 0.03, 0, 2 * M_PI);
    source(cr, kWhite, i == 0 ? 1 : 0.45);
    cairo_fill(cr);
  }
}

void bumper(cairo_t* cr) {
  cairo_new_path(cr);
  cairo_arc(cr, 0.5, 0.5, 0.46, 0, 2 * M_PI);
  source(cr, hex(0xF2F2F2));
  cairo_fill_preserve(cr);
  cairo_set_line_width(cr, 0.06);
  source(cr, hex(0xE8505B));
  cairo_stroke(cr);
  cairo_new_path(cr);
  cairo_arc(cr, 0.5, 0.5, 0.22, 0, 2 * M_PI);
  source(cr, hex(0xE8505B));
  cairo_fill(cr);
}

void cross(cairo_t* cr) {
  RGB c = hex(0xF08A24);
  roundedRect(cr, 0.04, 0.40, 0.92, 0.20, 0.06);
  source(cr, c);
  cairo_fill(cr);
  roundedRect(cr, 0.40, 0.04, 0.20, 0.92, 0.06);
  source(cr, c);
  cairo_fill(cr);
  cairo_new_path(cr);
  cairo_arc(cr, 0.5, 0.5, 0.08, 0, 2 * M_PI);
  source(cr, mix(c, kInk, 0.5));
  cairo_fill(cr);
}

// Black hole: dark core with a spiral halo.
void eraser(cairo_t* cr) {
  cairo_pattern_t* g = cairo_pattern_create_radial(0.5, 0.5, 0.05, 0.5, 0.5, 0.5);
  cairo_pattern_add_color_stop_rgba(g, 0, 0, 0, 0, 1);
  cairo_pattern_add_color_stop_rgba(g, 0.55, 0.12, 0.10, 0.25, 1);
  cairo_pattern_add_color_stop_rgba(g, 1, 0.35, 0.25, 0.6, 0);
  cairo_new_path(cr);
  cairo_arc(cr, 0.5, 0.5, 0.5, 0, 2 * M_PI);
  cairo_set_source(cr, g);
  cairo_fill(cr);
  cairo_pattern_destroy(g);
  cairo_set_line_width(cr, 0.025);
  for (int arm = 0; arm < 3; ++arm) {
    cairo_new_path(cr);
    for (int i = 0; i <= 40; ++i) {
      double t = i / 40.0, a = arm * 2 * M_PI / 3 + t * 2.4, r = 0.12 + 0.3 * t;
      double x = 0.5 + r * std::cos(a), y = 0.5 + r * std::sin(a);
      i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
    }
    cairo_set_source_rgba(cr, 0.75, 0.65, 1, 0.5);
    cairo_stroke(cr);
  }
}

void planet(cairo_t* cr) {
  RGB c = hex(0x7C5CC4);
  cairo_new_path(cr);
  cairo_arc(cr, 0.5, 0.5, 0.30, 0, 2 * M_PI);
  source(cr, c);
  cairo_fill(cr);
  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.5);
  cairo_rotate(cr, -0.35);
  cairo_scale(cr, 1, 0.32);
  cairo_new_path(cr);
  cairo_arc(cr, 0, 0, 0.46, 0, 2 * M_PI);
  cairo_restore(cr);
  cairo_set_line_width(cr, 0.045);
  source(cr, hex(0xC9B8F2));
  cairo_stroke(cr);
  cairo_new_path(cr);
  cairo_arc(cr, 0.42, 0.42, 0.1, 0, 2 * M_PI);
  source(cr, kWhite, 0.25);
  cairo_fill(cr);
}

void wheel(cairo_t* cr) {
  RGB c = hex(0x8A94A6);
  cairo_new_path(cr);
  cairo_arc(cr, 0.5, 0.5, 0.45, 0, 2 * M_PI);
  cairo_set_line_width(cr, 0.08);
  source(cr, c);
  cairo_stroke(cr);
  cairo_set_line_width(cr, 0.05);
  for (int i = 0; i < 6; ++i) {
    double a = i * M_PI / 3;
    cairo_move_to(cr, 0.5, 0.5);
    cairo_line_to(cr, 0.5 + 0.43 * std::cos(a), 0.5 + 0.43 * std::sin(a));
  }
  cairo_stroke(cr);
  cairo_new_path(cr);
  cairo_arc(cr, 0.5, 0.5, 0.1, 0, 2 * M_PI);
  source(cr, mix(c, kInk, 0.4));
  cairo_fill(cr);
}

// Scale object: a disc with a ring of note marks.
void scale(cairo_t* cr) {
  RGB c = hex(0x5E8900);
  cairo_new_path(cr);
  cairo_arc(cr, 0.5, 0.5, 0.46, 0, 2 * M_PI);
  source(cr, c);
  cairo_fill(cr);
  for (int i = 0; i < 12; ++i) {
    double a = i * M_PI / 6 - M_PI / 2;
    bool on = (0xAB5 >> i) & 1;  // major-scale steps
    cairo_new_path(cr);
    cairo_arc(cr, 0.5 + 0.33 * std::cos(a), 0.5 + 0.33 * std::sin(a), on ? 0.055 : 0.03, 0, 2 * M_PI);
    source(cr, kWhite, on ? 0.95 : 0.45);
    cairo_fill(cr);
  }
}

void lfo(cairo_t* cr, int wave) {
  RGB c = hex(0x12516C);
  roundedRect(cr, 0.04, 0.04, 0.92, 0.92, 0.22);
  source(cr, c);
  cairo_fill(cr);
  cairo_new_path(cr);
  for (int i = 0; i <= 64; ++i) {
    double t = i / 64.0, x = 0.16 + 0.68 * t, ph = std::fmod(t * 2, 1.0), y;
    if (wave == 0)
      y = 0.68 - 0.36 * ph;  // saw
    else if (wave == 1)
      y = ph < 0.5 ? 0.32 : 0.68;  // square
    else
      y = 0.5 - 0.18 * std::sin(t * 4 * M_PI);  // sine
    if (wave == 1 && i > 0) {
      double prev = std::fmod((i - 1) / 64.0 * 2, 1.0) < 0.5 ? 0.32 : 0.68;
      if (prev != y) cairo_line_to(cr, x, prev);
    }
    if (wave == 0 && i > 0 && ph < std::fmod((i - 1) / 64.0 * 2, 1.0)) cairo_line_to(cr, x, 0.32);
    i ? cairo_line_to(cr, x, y) : cairo_move_to(cr, x, y);
  }
  cairo_set_line_width(cr, 0.07);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  source(cr, kWhite);
  cairo_stroke(cr);
}

// Effect pads: a rounded pad with one or two bars.
void fx(cairo_t* cr, int slot) {
  RGB c = slot == 1 ? hex(0xAA2746) : hex(0x393A87);
  roundedRect(cr, 0.04, 0.04, 0.92, 0.92, 0.18);
  source(cr, c);
  cairo_fill(cr);
  for (int i = 0; i < slot; ++i) {
    double x = slot == 1 ? 0.44 : 0.32 + i * 0.24;
    roundedRect(cr, x, 0.26, 0.12, 0.48, 0.05);
    source(cr, kWhite, 0.95);
    cairo_fill(cr);
  }
}

// ---- blur for shadows -----------------------------------------------------

void blurAlpha(cairo_surface_t* s, int radius) {
  cairo_surface_flush(s);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s),
      stride = cairo_image_surface_get_stride(s);
  unsigned char* d = cairo_image_surface_get_data(s);
  std::vector<double> a(size_t(w) * h), t(a.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) a[y * w + x] = reinterpret_cast<uint32_t*>(d + y * stride)[x] >> 24;
  for (int pass = 0; pass < 3; ++pass) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double acc = 0;
        for (int k = -radius; k <= radius; ++k) acc += a[y * w + std::min(w - 1, std::max(0, x + k))];
        t[y * w + x] = acc / (2 * radius + 1);
      }
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        double acc = 0;
        for (int k = -radius; k <= radius; ++k) acc += t[std::min(h - 1, std::max(0, y + k)) * w + x];
        a[y * w + x] = acc / (2 * radius + 1);
      }
  }
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint32_t v = uint32_t(std::lround(std::fmin(255.0, a[y * w + x])));
      reinterpret_cast<uint32_t*>(d + y * stride)[x] = v << 24;  // black, premultiplied
    }
  cairo_surface_mark_dirty(s);
}

void shadow(const std::string& name, int w, int h, const Draw& shape, double blurFraction) {
  cairo_surface_t* s = render(w, h, shape);
  blurAlpha(s, std::max(1, int(w * blurFraction)));
  savePNG(s, name);
  cairo_surface_destroy(s);
}

// ---- JPEG -----------------------------------------------------------------

void saveJPEG(cairo_surface_t* s, const std::string& name) {
  std::string path = outDir + "/" + name + ".jpg";
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return;
  jpeg_compress_struct ci;
  jpeg_error_mgr err;
  ci.err = jpeg_std_error(&err);
  jpeg_create_compress(&ci);
  jpeg_stdio_dest(&ci, f);
  int w = cairo_image_surface_get_width(s), h = cairo_image_surface_get_height(s),
      stride = cairo_image_surface_get_stride(s);
  ci.image_width = w, ci.image_height = h, ci.input_components = 3, ci.in_color_space = JCS_RGB;
  jpeg_set_defaults(&ci);
  jpeg_set_quality(&ci, 88, TRUE);
  jpeg_start_compress(&ci, TRUE);
  cairo_surface_flush(s);
  unsigned char* d = cairo_image_surface_get_data(s);
  std::vector<unsigned char> row(size_t(w) * 3);
  while (ci.next_scanline < ci.image_height) {
    auto* p = reinterpret_cast<uint32_t*>(d + ci.next_scanline * stride);
    for (int x = 0; x < w; ++x)
      row[3 * x] = (p[x] >> 16) & 0xFF, row[3 * x + 1] = (p[x] >> 8) & 0xFF, row[3 * x + 2] = p[x] & 0xFF;
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&ci, &r, 1);
  }
  jpeg_finish_compress(&ci);
  jpeg_destroy_compress(&ci);
  std::fclose(f);
  ++written;
}

// A kit-set background: a deep diagonal gradient in the set's colour with a
// faint dot grid, darker towards the edges.
void background(const std::string& name, RGB c, int w, int h, unsigned seed) {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, w, h);
  cairo_t* cr = cairo_create(s);
  cairo_pattern_t* g = cairo_pattern_create_linear(0, 0, w, h);
  RGB light = mix(c, kWhite, 0.12), dark = mix(c, hex(0x000000), 0.55);
  cairo_pattern_add_color_stop_rgb(g, 0, light.r, light.g, light.b);
  cairo_pattern_add_color_stop_rgb(g, 1, dark.r, dark.g, dark.b);
  cairo_set_source(cr, g);
  cairo_paint(cr);
  cairo_pattern_destroy(g);
  double step = w / 32.0;
  for (double y = step / 2; y < h; y += step)
    for (double x = step / 2; x < w; x += step) {
      cairo_new_path(cr);
      cairo_arc(cr, x, y, w / 700.0, 0, 2 * M_PI);
      cairo_set_source_rgba(cr, 1, 1, 1, 0.08);
      cairo_fill(cr);
    }
  // A few large soft circles, placed by a fixed sequence per picture.
  unsigned r = seed * 2654435761u + 1;
  for (int i = 0; i < 5; ++i) {
    r = r * 1664525u + 1013904223u;
    double x = (r >> 8) % w;
    r = r * 1664525u + 1013904223u;
    double y = (r >> 8) % h, rad = w * (0.08 + 0.05 * (i % 3));
    cairo_pattern_t* rg = cairo_pattern_create_radial(x, y, 0, x, y, rad);
    cairo_pattern_add_color_stop_rgba(rg, 0, 1, 1, 1, 0.07);
    cairo_pattern_add_color_stop_rgba(rg, 1, 1, 1, 1, 0);
    cairo_set_source(cr, rg);
    cairo_paint(cr);
    cairo_pattern_destroy(rg);
  }
  cairo_pattern_t* v = cairo_pattern_create_radial(w / 2.0, h / 2.0, h * 0.3, w / 2.0, h / 2.0, w * 0.75);
  cairo_pattern_add_color_stop_rgba(v, 0, 0, 0, 0, 0);
  cairo_pattern_add_color_stop_rgba(v, 1, 0, 0, 0, 0.45);
  cairo_set_source(cr, v);
  cairo_paint(cr);
  cairo_pattern_destroy(v);
  cairo_destroy(cr);
  saveJPEG(s, name);
  cairo_surface_destroy(s);
}

// ---- icons ----------------------------------------------------------------

void stroke(cairo_t* cr, RGB c, double width) {
  cairo_set_line_width(cr, width);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  source(cr, c);
  cairo_stroke(cr);
}

void disc(cairo_t* cr, RGB c, double a = 1) {
  cairo_new_path(cr);
  cairo_arc(cr, 0.5, 0.5, 0.46, 0, 2 * M_PI);
  source(cr, c, a);
  cairo_fill(cr);
}

void arrow(cairo_t* cr, double angle, RGB c, double w) {
  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.5);
  cairo_rotate(cr, angle);
  cairo_move_to(cr, 0.1, -0.2);
  cairo_line_to(cr, -0.1, 0);
  cairo_line_to(cr, 0.1, 0.2);
  cairo_restore(cr);
  stroke(cr, c, w);
}

void icons() {
  const RGB panel = hex(0x2B3140), accent = hex(0xE8505B), ok = hex(0x14A098);
  icon("close", 44, 44, [&](cairo_t* cr) {
    disc(cr, panel);
    cairo_move_to(cr, 0.33, 0.33), cairo_line_to(cr, 0.67, 0.67), cairo_move_to(cr, 0.67, 0.33),
        cairo_line_to(cr, 0.33, 0.67);
    stroke(cr, kWhite, 0.07);
  });
  icon("closesmall", 28, 28, [&](cairo_t* cr) {
    disc(cr, panel);
    cairo_move_to(cr, 0.33, 0.33), cairo_line_to(cr, 0.67, 0.67), cairo_move_to(cr, 0.67, 0.33),
        cairo_line_to(cr, 0.33, 0.67);
    stroke(cr, kWhite, 0.09);
  });
  for (auto [name, size] : {std::pair{"plus", 44}, std::pair{"plus_small", 28}}) {
    icon(name, size, size, [&](cairo_t* cr) {
      disc(cr, panel);
      cairo_move_to(cr, 0.5, 0.28), cairo_line_to(cr, 0.5, 0.72), cairo_move_to(cr, 0.28, 0.5),
          cairo_line_to(cr, 0.72, 0.5);
      stroke(cr, kWhite, 0.08);
    });
  }
  icon("minus", 44, 44, [&](cairo_t* cr) {
    disc(cr, panel);
    cairo_move_to(cr, 0.28, 0.5), cairo_line_to(cr, 0.72, 0.5);
    stroke(cr, kWhite, 0.08);
  });
  icon("play", 44, 44, [&](cairo_t* cr) {
    disc(cr, ok);
    polygon(cr, {{0.40, 0.30}, {0.72, 0.5}, {0.40, 0.70}});
    source(cr, kWhite);
    cairo_fill(cr);
  });
  icon("pause", 44, 44, [&](cairo_t* cr) {
    disc(cr, ok);
    roundedRect(cr, 0.35, 0.3, 0.1, 0.4, 0.03), source(cr, kWhite), cairo_fill(cr);
    roundedRect(cr, 0.55, 0.3, 0.1, 0.4, 0.03), source(cr, kWhite), cairo_fill(cr);
  });
  for (int on = 0; on < 2; ++on)
    icon(on ? "rec_on" : "rec_off", 44, 44, [&](cairo_t* cr) {
      disc(cr, panel);
      cairo_new_path(cr);
      cairo_arc(cr, 0.5, 0.5, 0.18, 0, 2 * M_PI);
      source(cr, on ? accent : mix(accent, panel, 0.5));
      cairo_fill(cr);
    });
  for (int on = 0; on < 2; ++on)
    icon(on ? "lock_on" : "lock_off", 44, 44, [&](cairo_t* cr) {
      disc(cr, on ? accent : panel);
      roundedRect(cr, 0.32, 0.46, 0.36, 0.26, 0.04), source(cr, kWhite), cairo_fill(cr);
      cairo_new_path(cr);
      cairo_arc(cr, 0.5, 0.44, 0.11, M_PI, on ? 2 * M_PI : 1.75 * M_PI);
      stroke(cr, kWhite, 0.06);
    });
  for (int on = 0; on < 2; ++on)
    icon(on ? "toggle_on" : "toggle_off", 60, 30, [&](cairo_t* cr) {
      roundedRect(cr, 0.02, 0.04, 0.96, 0.92, 0.2);
      source(cr, on ? ok : hex(0x5A6170));
      cairo_fill(cr);
      cairo_save(cr);
      cairo_scale(cr, 0.5, 1);
      cairo_new_path(cr);
      cairo_arc(cr, on ? 1.5 : 0.5, 0.5, 0.38, 0, 2 * M_PI);
      cairo_restore(cr);
      source(cr, kWhite);
      cairo_fill(cr);
    });
  icon("back", 44, 44, [&](cairo_t* cr) {
    disc(cr, panel);
    arrow(cr, 0, kWhite, 0.08);
  });
  // The tutorial's "next step" mark, shown in the middle of the screen.
  icon("tutorial_next", 120, 120, [&](cairo_t* cr) {
    disc(cr, accent);
    arrow(cr, M_PI, kWhite, 0.06);
  });
  // The command bar's ground, stretched over the bar: a light card, lit from
  // above, with a darker rim at the bottom; the kit-set titles read on it.
  icon("command_bg", 590, 50, [&](cairo_t* cr) {
    const RGB cream = hex(0xDBCAB5), top = mix(cream, kWhite, 0.25), bottom = mix(cream, kInk, 0.12);
    cairo_pattern_t* p = cairo_pattern_create_linear(0, 0, 0, 1);
    cairo_pattern_add_color_stop_rgb(p, 0, top.r, top.g, top.b);
    cairo_pattern_add_color_stop_rgb(p, 1, bottom.r, bottom.g, bottom.b);
    cairo_rectangle(cr, 0, 0, 1, 1);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
    cairo_rectangle(cr, 0, 0.94, 1, 0.06);
    source(cr, mix(cream, kInk, 0.45));
    cairo_fill(cr);
  });
  icon("arrow_left_light", 32, 32, [&](cairo_t* cr) { arrow(cr, 0, kWhite, 0.1); });
  icon("arrow_right_light", 32, 32, [&](cairo_t* cr) { arrow(cr, M_PI, kWhite, 0.1); });
  icon("arrow_up", 32, 32, [&](cairo_t* cr) { arrow(cr, M_PI / 2, kWhite, 0.1); });
  icon("arrow_down", 32, 32, [&](cairo_t* cr) { arrow(cr, -M_PI / 2, kWhite, 0.1); });
  icon("arrow_left_small", 20, 20, [&](cairo_t* cr) { arrow(cr, 0, kWhite, 0.12); });
  icon("arrow_right_small", 20, 20, [&](cairo_t* cr) { arrow(cr, M_PI, kWhite, 0.12); });
  icon("arrow_left_small_black", 20, 20, [&](cairo_t* cr) { arrow(cr, 0, kInk, 0.12); });
  icon("arrow_right_small_black", 20, 20, [&](cairo_t* cr) { arrow(cr, M_PI, kInk, 0.12); });
  for (int close = 0; close < 2; ++close)
    icon(close ? "fullscreenclose" : "fullscreen", 44, 44, [&](cairo_t* cr) {
      disc(cr, panel);
      double in = close ? 0.24 : 0.12, out = close ? 0.12 : 0.24;  // offsets from the centre
      for (int q = 0; q < 4; ++q) {
        double sx = q % 2 ? 1 : -1, sy = q / 2 ? 1 : -1;
        double corner = out, tip = in;
        cairo_move_to(cr, 0.5 + sx * tip, 0.5 + sy * corner);
        cairo_line_to(cr, 0.5 + sx * corner, 0.5 + sy * corner);
        cairo_line_to(cr, 0.5 + sx * corner, 0.5 + sy * tip);
      }
      stroke(cr, kWhite, 0.06);
    });
  for (auto [name, size] : {std::pair{"edit", 44}, std::pair{"editsmall", 28}})
    icon(name, size, size, [&](cairo_t* cr) {
      disc(cr, panel);
      cairo_move_to(cr, 0.32, 0.68), cairo_line_to(cr, 0.66, 0.34);
      stroke(cr, kWhite, 0.1);
      cairo_move_to(cr, 0.28, 0.72), cairo_line_to(cr, 0.33, 0.6), cairo_line_to(cr, 0.4, 0.67),
          cairo_close_path(cr);
      source(cr, kWhite);
      cairo_fill(cr);
    });
  icon("rubber", 44, 44, [&](cairo_t* cr) {
    disc(cr, panel);
    cairo_save(cr);
    cairo_translate(cr, 0.5, 0.5);
    cairo_rotate(cr, -M_PI / 4);
    roundedRect(cr, -0.22, -0.1, 0.44, 0.2, 0.04);
    cairo_restore(cr);
    source(cr, hex(0xF2A7B0));
    cairo_fill(cr);
  });
  icon("knob", 60, 60, [&](cairo_t* cr) {
    disc(cr, hex(0x3A4152));
    cairo_new_path(cr);
    cairo_arc(cr, 0.5, 0.5, 0.36, 0, 2 * M_PI);
    source(cr, hex(0x50586B));
    cairo_fill(cr);
    cairo_move_to(cr, 0.5, 0.5), cairo_line_to(cr, 0.5, 0.2);
    stroke(cr, kWhite, 0.06);
  });
  icon("mixer", 44, 44, [&](cairo_t* cr) {
    disc(cr, panel);
    for (int i = 0; i < 3; ++i) {
      double x = 0.34 + 0.16 * i, y = 0.38 + 0.12 * ((i * 2) % 3);
      cairo_move_to(cr, x, 0.3), cairo_line_to(cr, x, 0.7);
      stroke(cr, hex(0x9AA3B5), 0.04);
      cairo_new_path(cr), cairo_arc(cr, x, y, 0.05, 0, 2 * M_PI), source(cr, kWhite), cairo_fill(cr);
    }
  });
  icon("settings", 44, 44, [&](cairo_t* cr) {
    disc(cr, panel);
    for (int i = 0; i < 8; ++i) {
      double a = i * M_PI / 4;
      cairo_move_to(cr, 0.5 + 0.16 * std::cos(a), 0.5 + 0.16 * std::sin(a));
      cairo_line_to(cr, 0.5 + 0.27 * std::cos(a), 0.5 + 0.27 * std::sin(a));
    }
    stroke(cr, kWhite, 0.08);
    cairo_new_path(cr), cairo_arc(cr, 0.5, 0.5, 0.17, 0, 2 * M_PI), stroke(cr, kWhite, 0.07);
  });
  // Palette pictograms of the shape families, plain and black-and-white.
  const Shape shapes[] = {Shape::Circle, Shape::Square, Shape::Triangle, Shape::Rectangle};
  const char* shapeNames[] = {"circle", "square", "triangle", "rectangle"};
  for (int i = 0; i < 4; ++i) {
    Shape s = shapes[i];
    icon(std::string("shapespicto_") + shapeNames[i], 60, 60, [&](cairo_t* cr) { ball(cr, s); });
    picture(
        std::string("bw_shapespicto_") + shapeNames[i], 60, 60, [&](cairo_t* cr) { ball(cr, s); }, true);
    picture(
        std::string("bw_shapespicto_") + shapeNames[i] + "@2x", 120, 120, [&](cairo_t* cr) { ball(cr, s); },
        true);
    icon(std::string("shapespicto_repeater_") + shapeNames[i], 60, 60, [&](cairo_t* cr) { repeater(cr, s); });
    icon(std::string("mixer_") + shapeNames[i], 44, 44, [&](cairo_t* cr) { ball(cr, s); });
  }
  icon("shapespicto_blackhole", 60, 60, eraser);
  icon("shapespicto_planet", 60, 60, planet);
  icon("shapespicto_bumper", 60, 60, [](cairo_t* cr) { bumper(cr); });
  icon("shapespicto_cross", 60, 60, cross);
  icon("shapespicto_scale", 60, 60, scale);
  icon("shapespicto_lfo_saw", 60, 60, [](cairo_t* cr) { lfo(cr, 0); });
  icon("shapespicto_lfo_square", 60, 60, [](cairo_t* cr) { lfo(cr, 1); });
  icon("shapespicto_lfo_sin", 60, 60, [](cairo_t* cr) { lfo(cr, 2); });
  // The car: a body seen from the side (its wheels are drawn on their own).
  icon("carbody", 50, 40, [](cairo_t* cr) {
    roundedRect(cr, 0.04, 0.42, 0.92, 0.36, 0.08);
    source(cr, kCircle);
    cairo_fill(cr);
    roundedRect(cr, 0.22, 0.16, 0.5, 0.32, 0.1);
    source(cr, kCircle);
    cairo_fill(cr);
    roundedRect(cr, 0.29, 0.22, 0.16, 0.2, 0.04);
    roundedRect(cr, 0.5, 0.22, 0.16, 0.2, 0.04);
    source(cr, kWhite, 0.85);
    cairo_fill(cr);
    roundedRect(cr, 0.04, 0.42, 0.92, 0.36, 0.08);
    cairo_set_line_width(cr, 0.03);
    source(cr, kInk, 0.5);
    cairo_stroke(cr);
  });
  icon("carwheel", 14, 14, [](cairo_t* cr) {
    cairo_arc(cr, 0.5, 0.5, 0.48, 0, 2 * M_PI);
    source(cr, kInk);
    cairo_fill(cr);
    cairo_arc(cr, 0.5, 0.5, 0.2, 0, 2 * M_PI);
    source(cr, kWhite, 0.8);
    cairo_fill(cr);
  });
  icon("shapespicto_fx1", 60, 60, [](cairo_t* cr) { fx(cr, 1); });
  icon("shapespicto_fx2", 60, 60, [](cairo_t* cr) { fx(cr, 2); });
  icon("shapesline", 60, 60, [](cairo_t* cr) {
    cairo_move_to(cr, 0.15, 0.7), cairo_line_to(cr, 0.85, 0.3);
    stroke(cr, kWhite, 0.1);
  });
}

// The selection frame's corner marks: a white L with a dark rim, its corner
// just outside the framed object's corner and its arms along the frame's
// edges. The stage centres each 39-point picture at (-7, -2), (w + 7, -2),
// (w + 7, h + 10) or (-7, h + 10) of a w x h frame, which puts the framed
// corner at (fx, fy) of the picture; (ox, oy) points away from the frame.
// The motion-path REC button of the selected-object toolbar: the REC dot at
// the end of a dotted trail, lit while recording.
void basicbarIcons() {
  const RGB panel = hex(0x2B3140), accent = hex(0xE8505B);
  for (int on = 0; on < 2; ++on)
    icon(on ? "autopath_rec_on" : "autopath_rec_off", 44, 44, [&](cairo_t* cr) {
      disc(cr, panel);
      const double dots[][2] = {{0.24, 0.66}, {0.32, 0.56}, {0.42, 0.50}};
      for (const auto& d : dots) {
        cairo_new_path(cr);
        cairo_arc(cr, d[0], d[1], 0.035, 0, 2 * M_PI);
        source(cr, kWhite, 0.7);
        cairo_fill(cr);
      }
      cairo_new_path(cr);
      cairo_arc(cr, 0.6, 0.44, 0.15, 0, 2 * M_PI);
      source(cr, on ? accent : mix(accent, panel, 0.5));
      cairo_fill(cr);
    });
}

void selectionCorner(cairo_t* cr, double fx, double fy, int ox, int oy) {
  const double u = 1 / 39.0, gap = 6.5 * u, arm = 15 * u;
  const double vx = fx + ox * gap, vy = fy + oy * gap;
  cairo_new_path(cr);
  cairo_move_to(cr, vx - ox * arm, vy);
  cairo_line_to(cr, vx, vy);
  cairo_line_to(cr, vx, vy - oy * arm);
  cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  cairo_set_line_width(cr, 6.5 * u);
  source(cr, kInk, 0.55);
  cairo_stroke_preserve(cr);
  cairo_set_line_width(cr, 3.5 * u);
  source(cr, kWhite);
  cairo_stroke(cr);
}

// The selected-object toolbar's ground, stretched over the panels it stacks:
// the dark bar colour, a lighter edge along the top.
void toolbarGround() {
  icon("shape_bg", 600, 50, [&](cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, 1, 1);
    source(cr, hex(0x111516));
    cairo_fill(cr);
    cairo_rectangle(cr, 0, 0, 1, 0.04);
    source(cr, hex(0x324247));
    cairo_fill(cr);
  });
}

void selectionCorners() {
  const double u = 1 / 39.0;
  struct Corner {
    const char* name;
    double fx, fy;
    int ox, oy;
  } corners[] = {{"topleft", 26.5 * u, 21.5 * u, -1, -1},
                 {"topright", 12.5 * u, 21.5 * u, 1, -1},
                 {"bottomright", 12.5 * u, 9.5 * u, 1, 1},
                 {"bottomleft", 26.5 * u, 9.5 * u, -1, 1}};
  for (const Corner& c : corners) {
    const Draw draw = [c](cairo_t* cr) { selectionCorner(cr, c.fx, c.fy, c.ox, c.oy); };
    const std::string name = std::string("stage_selection_") + c.name;
    icon(name, 39, 39, draw);
    picture("bw_" + name, 39, 39, draw, true);
    picture("bw_" + name + "@2x", 78, 78, draw, true);
  }
}

// A dark rectangle (x, y, width, height in points) on a clear picture of
// w x h points, blurred by `blur` points, at 1x and @2x.
void blurredSilhouette(const std::string& name, int w, int h, const std::array<int, 4>& rect, double alpha,
                       int blur) {
  for (int scale : {1, 2}) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
    cairo_t* cr = cairo_create(s);
    cairo_rectangle(cr, rect[0] * scale, rect[1] * scale, rect[2] * scale, rect[3] * scale);
    cairo_set_source_rgba(cr, 0, 0, 0, alpha);
    cairo_fill(cr);
    cairo_destroy(cr);
    blurAlpha(s, blur * scale);
    savePNG(s, scale == 1 ? name : name + "@2x");
    cairo_surface_destroy(s);
  }
}

// The shapes palette's drop shadow, laid under the column of buttons and
// reaching 30 points beyond its left edge and 20 above and below it: the
// column's silhouette, a little larger and touching the right edge, blurred.
void paletteIcons() {
  blurredSilhouette("shapes_bg", 80, 490, {24, 16, 56, 458}, 0.85, 6);
}

// The drop shadow of a rectangular popup panel (the scale editor, the
// settings), stretched to reach 10 points beyond it on every side: the
// panel's silhouette, blurred.
void popupRectangleShadow() {
  blurredSilhouette("uishadow_rectangle", 320, 170, {6, 6, 308, 158}, 0.8, 5);
}

// The effect XY pad's cursor: a light ring with a dot at the point, on a soft
// halo so it reads over the dark pad.
void fxPopupIcons() {
  icon("fx_touch", 43, 43, [](cairo_t* cr) {
    const RGB cream = hex(0xDBCAB5);
    cairo_arc(cr, 0.5, 0.5, 0.48, 0, 2 * M_PI);
    source(cr, cream, 0.15);
    cairo_fill(cr);
    cairo_arc(cr, 0.5, 0.5, 0.36, 0, 2 * M_PI);
    cairo_set_line_width(cr, 0.07);
    source(cr, cream, 0.95);
    cairo_stroke(cr);
    cairo_arc(cr, 0.5, 0.5, 0.09, 0, 2 * M_PI);
    cairo_fill(cr);
  });
}

// The MIDI-learn screen's two buttons, 90 x 40 points: close (a cross) and
// reset (a turning arrow), each plain and pressed (lighter ground, orange mark).
void midiLearnButtons() {
  const RGB ground = hex(0x212B2E), pressed = hex(0x324247), cream = hex(0xDBCAB5), orange = hex(0xFEAE29);
  auto button = [&](const std::string& name, bool on, const std::function<void(cairo_t*)>& mark) {
    icon(name, 90, 40, [&](cairo_t* cr) {
      cairo_scale(cr, 1.0 / 90, 1.0 / 40);
      roundedRect(cr, 1, 1, 88, 38, 5);
      source(cr, on ? pressed : ground, 0.95);
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 1.5);
      source(cr, on ? orange : cream, 0.6);
      cairo_stroke(cr);
      source(cr, on ? orange : cream, 1);
      cairo_set_line_width(cr, 3);
      cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
      mark(cr);
    });
  };
  auto cross = [](cairo_t* cr) {
    cairo_move_to(cr, 36, 11);
    cairo_line_to(cr, 54, 29);
    cairo_move_to(cr, 54, 11);
    cairo_line_to(cr, 36, 29);
    cairo_stroke(cr);
  };
  auto turn = [](cairo_t* cr) {
    cairo_new_path(cr);
    cairo_arc(cr, 45, 20, 9, -M_PI * 0.35, M_PI * 1.45);
    cairo_stroke(cr);
    polygon(cr, {{51.5, 6.5}, {57, 14.5}, {47.5, 15.5}});
    cairo_fill(cr);
  };
  button("TIPS_CLOSE_BUTTON_OFF", false, cross);
  button("TIPS_CLOSE_BUTTON_ON", true, cross);
  button("MIDI_LEARN_RESET_OFF", false, turn);
  button("MIDI_LEARN_RESET_ON", true, turn);
}

}  // namespace

// The tutorial overlay's pictures: a cream hand whose fingertip is the
// picture's centre (one, two or three fingers up, and pinching), the touch
// marks drawn under the fingertips, the ring over a tool and the end mark.
void tutorialFinger(cairo_t* cr, double x, double top, double w) {
  roundedRect(cr, x - w / 2, top, w, 0.82 - top, w / 2);
}

void tutorialHand(cairo_t* cr, int fingers) {
  const RGB cream = hex(0xDBCAB5), rim = mix(cream, kInk, 0.55);
  cairo_set_line_width(cr, 0.018);
  cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
  // Fingers first (the index's tip at the centre), then the palm and thumb over their roots.
  const double xs[3] = {0.5, 0.62, 0.74};
  const double tops[3] = {0.45, 0.5, 0.56};
  for (int i = fingers - 1; i >= 0; --i) {
    tutorialFinger(cr, xs[i], tops[i], 0.11);
    source(cr, cream);
    cairo_fill_preserve(cr);
    source(cr, rim);
    cairo_stroke(cr);
  }
  for (int i = fingers; i < 3; ++i) {  // folded fingers
    roundedRect(cr, xs[i] - 0.055, 0.66, 0.11, 0.12, 0.05);
    source(cr, cream);
    cairo_fill_preserve(cr);
    source(cr, rim);
    cairo_stroke(cr);
  }
  roundedRect(cr, 0.42, 0.7, 0.42, 0.3, 0.1);
  source(cr, cream);
  cairo_fill_preserve(cr);
  source(cr, rim);
  cairo_stroke(cr);
  cairo_save(cr);
  cairo_translate(cr, 0.42, 0.78);
  cairo_rotate(cr, -0.6);
  roundedRect(cr, -0.05, -0.12, 0.1, 0.2, 0.05);
  cairo_restore(cr);
  source(cr, cream);
  cairo_fill_preserve(cr);
  source(cr, rim);
  cairo_stroke(cr);
}

void tutorialPinch(cairo_t* cr, bool in) {
  const RGB cream = hex(0xDBCAB5), rim = mix(cream, kInk, 0.55);
  cairo_set_line_width(cr, 0.018);
  // Thumb and index meet around the centre: close together pinching in, apart pinching out.
  const double gap = in ? 0.05 : 0.16;
  cairo_save(cr);
  cairo_translate(cr, 0.5, 0.5);
  for (int side : {-1, 1}) {
    cairo_save(cr);
    cairo_translate(cr, side * gap, 0);
    cairo_rotate(cr, side * (in ? 0.35 : 0.6));
    roundedRect(cr, -0.05, 0, 0.1, 0.3, 0.05);
    cairo_restore(cr);
    source(cr, cream);
    cairo_fill_preserve(cr);
    source(cr, rim);
    cairo_stroke(cr);
  }
  roundedRect(cr, -0.18, 0.22, 0.36, 0.28, 0.1);
  source(cr, cream);
  cairo_fill_preserve(cr);
  source(cr, rim);
  cairo_stroke(cr);
  // Arrows along the pinch.
  for (int side : {-1, 1}) {
    const double from = side * (in ? 0.42 : 0.24), to = side * (in ? 0.26 : 0.42);
    cairo_move_to(cr, from, -0.12);
    cairo_line_to(cr, to, -0.12);
    cairo_move_to(cr, to - side * 0.05, -0.17);
    cairo_line_to(cr, to, -0.12);
    cairo_line_to(cr, to - side * 0.05, -0.07);
  }
  cairo_restore(cr);
  stroke(cr, cream, 0.03);
}

void tutorialTouch(cairo_t* cr, RGB c) {
  cairo_pattern_t* p = cairo_pattern_create_radial(0.5, 0.5, 0.05, 0.5, 0.5, 0.46);
  cairo_pattern_add_color_stop_rgba(p, 0, c.r, c.g, c.b, 0.85);
  cairo_pattern_add_color_stop_rgba(p, 0.6, c.r, c.g, c.b, 0.35);
  cairo_pattern_add_color_stop_rgba(p, 1, c.r, c.g, c.b, 0);
  cairo_arc(cr, 0.5, 0.5, 0.46, 0, 2 * M_PI);
  cairo_set_source(cr, p);
  cairo_fill(cr);
  cairo_pattern_destroy(p);
  cairo_arc(cr, 0.5, 0.5, 0.2, 0, 2 * M_PI);
  stroke(cr, c, 0.03);
}

void tutorialPictures() {
  const RGB cream = hex(0xDBCAB5), accent = hex(0xE8505B), ok = hex(0x14A098);
  icon("tutorial_hand", 150, 150, [](cairo_t* cr) { tutorialHand(cr, 1); });
  icon("tutorial_hand2", 150, 150, [](cairo_t* cr) { tutorialHand(cr, 2); });
  icon("tutorial_hand3", 150, 150, [](cairo_t* cr) { tutorialHand(cr, 3); });
  icon("tutorial_pinchin", 150, 150, [](cairo_t* cr) { tutorialPinch(cr, true); });
  icon("tutorial_pinchout", 150, 150, [](cairo_t* cr) { tutorialPinch(cr, false); });
  icon("tutorial_touch", 150, 150, [&](cairo_t* cr) { tutorialTouch(cr, cream); });
  icon("tutorial_touch2", 150, 150, [&](cairo_t* cr) { tutorialTouch(cr, mix(cream, accent, 0.35)); });
  icon("tutorial_touch3", 150, 150, [&](cairo_t* cr) { tutorialTouch(cr, mix(cream, ok, 0.35)); });
  icon("tutorial_highlight", 110, 110, [&](cairo_t* cr) {
    cairo_arc(cr, 0.5, 0.5, 0.4, 0, 2 * M_PI);
    stroke(cr, cream, 0.07);
    cairo_arc(cr, 0.5, 0.5, 0.47, 0, 2 * M_PI);
    cairo_set_line_width(cr, 0.03);
    source(cr, cream, 0.4);
    cairo_stroke(cr);
  });
  // The end of the last steps: a check mark on a green disc ("tutorial_next" is with the icons).
  icon("tutorial_end", 120, 120, [&](cairo_t* cr) {
    disc(cr, ok);
    cairo_move_to(cr, 0.3, 0.52);
    cairo_line_to(cr, 0.44, 0.66);
    cairo_line_to(cr, 0.7, 0.36);
    stroke(cr, kWhite, 0.07);
  });
}

// The user-kit import's pictures: the trim button's waveform with its two
// window handles, and the documents list's preview button, a cream play mark
// in a ring on a darker well that sits over the left end of a file row.
void userKitImportPictures() {
  const RGB cream = hex(0xDBCAB5), orange = hex(0xFEAE29), well = hex(0x212B2E);
  icon("userkit_waveform", 40, 40, [&](cairo_t* cr) {
    const double heights[] = {0.10, 0.22, 0.40, 0.62, 0.48, 0.70, 0.36, 0.54, 0.28, 0.16, 0.08};
    const int n = sizeof heights / sizeof heights[0];
    for (int i = 0; i < n; ++i) {
      const double x = 0.2 + 0.6 * i / (n - 1), h = heights[i] * 0.62;
      cairo_move_to(cr, x, 0.5 - h / 2), cairo_line_to(cr, x, 0.5 + h / 2);
    }
    stroke(cr, cream, 0.042);
    for (double x : {0.1, 0.9}) {
      cairo_move_to(cr, x, 0.22), cairo_line_to(cr, x, 0.78);
      stroke(cr, orange, 0.035);
    }
    polygon(cr, {{0.1, 0.16}, {0.17, 0.22}, {0.1, 0.28}});
    source(cr, orange), cairo_fill(cr);
    polygon(cr, {{0.9, 0.16}, {0.83, 0.22}, {0.9, 0.28}});
    source(cr, orange), cairo_fill(cr);
  });
  icon("previewplay", 60, 49, [&](cairo_t* cr) {
    roundedRect(cr, 0.0, 0.0, 0.92, 1.0, 0.0);
    source(cr, well, 0.85), cairo_fill(cr);
    cairo_move_to(cr, 0.92, 0.16), cairo_line_to(cr, 0.92, 0.84);
    cairo_set_line_width(cr, 0.02), source(cr, mix(well, cream, 0.35)), cairo_stroke(cr);
    // The ring and the mark keep their roundness in the wide picture.
    cairo_save(cr);
    cairo_translate(cr, 0.46, 0.5);
    cairo_scale(cr, 49.0 / 60.0, 1.0);
    cairo_new_path(cr);
    cairo_arc(cr, 0, 0, 0.3, 0, 2 * M_PI);
    cairo_restore(cr);
    cairo_set_line_width(cr, 0.035), source(cr, cream), cairo_stroke(cr);
    cairo_save(cr);
    cairo_translate(cr, 0.46, 0.5);
    cairo_scale(cr, 49.0 / 60.0, 1.0);
    polygon(cr, {{-0.08, -0.14}, {0.15, 0.0}, {-0.08, 0.14}});
    cairo_restore(cr);
    source(cr, cream), cairo_fill(cr);
  });
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
    return 2;
  }
  outDir = argv[1];
  const Shape shapes[] = {Shape::Circle, Shape::Square, Shape::Triangle, Shape::Rectangle};
  const char* shapeNames[] = {"circle", "square", "triangle", "rectangle"};

  struct Family {
    std::string name;
    Draw draw;
  };
  std::vector<Family> families;
  for (int i = 0; i < 4; ++i) {
    Shape s = shapes[i];
    families.push_back({std::string("shapes_") + shapeNames[i], [s](cairo_t* cr) { ball(cr, s); }});
    families.push_back({std::string("repeater_") + shapeNames[i], [s](cairo_t* cr) { repeater(cr, s); }});
  }
  families.push_back({"bumper", [](cairo_t* cr) { bumper(cr); }});
  families.push_back({"cross", cross});
  families.push_back({"eraser", eraser});
  families.push_back({"planet", planet});
  families.push_back({"wheel", wheel});
  families.push_back({"scale", scale});
  families.push_back({"lfo_saw", [](cairo_t* cr) { lfo(cr, 0); }});
  families.push_back({"lfo_square", [](cairo_t* cr) { lfo(cr, 1); }});
  families.push_back({"fx1", [](cairo_t* cr) { fx(cr, 1); }});
  families.push_back({"fx2", [](cairo_t* cr) { fx(cr, 2); }});

  for (int size : {800, 400, 200, 100, 50, 25, 10}) {
    std::string sz = std::to_string(size);
    for (auto& f : families) {
      picture(f.name + "_" + sz, size, size, f.draw);
      picture("bw_" + f.name + "_" + sz, size, size, f.draw, true);
    }
    for (int i = 0; i < 4; ++i) {
      Shape s = shapes[i];
      picture(std::string("shapes_") + shapeNames[i] + "_static_" + sz, size, size,
              [s](cairo_t* cr) { staticBall(cr, s); });
    }
  }
  // The sine LFO exists only as the large source picture.
  picture("lfo_sin_800", 800, 800, [](cairo_t* cr) { lfo(cr, 2); });
  picture(
      "bw_lfo_sin_800", 800, 800, [](cairo_t* cr) { lfo(cr, 2); }, true);

  // Home-page balls: lighter, without rim detail (seen small and dimmed).
  for (int i = 0; i < 4; ++i) {
    Shape s = shapes[i];
    picture(std::string("shapes_") + shapeNames[i] + "_home", 100, 100,
            [s](cairo_t* cr) { body(cr, s, mix(shapeColor(s), kWhite, 0.25)); });
    // Ball shadows: the shape, blurred, drawn under the ball by the stage.
    shadow(
        std::string("shapes_") + shapeNames[i] + "_shade", 128, 128,
        [s](cairo_t* cr) {
          cairo_translate(cr, 0.5, 0.5);
          cairo_scale(cr, 0.8, 0.8);
          cairo_translate(cr, -0.5, -0.5);
          shapePath(cr, s, 0.04);
          cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
          cairo_fill(cr);
        },
        0.06);
  }
  // Lines: a bar stretched along the line; the shade is the bar blurred in a
  // taller picture (the stage shows it 62 points high).
  auto bar = [](RGB c) {
    return [c](cairo_t* cr) {
      roundedRect(cr, 0.0, 0.2, 1.0, 0.6, 0.08);
      source(cr, c);
      cairo_fill_preserve(cr);
      cairo_set_line_width(cr, 0.04);
      source(cr, mix(c, kInk, 0.3));
      cairo_stroke(cr);
    };
  };
  picture("shapes_line", 64, 16, bar(hex(0xE9EDF2)));
  picture("bw_shapes_line", 64, 16, bar(hex(0xFFFFFF)));
  shadow(
      "shapes_line_shade", 64, 62,
      [](cairo_t* cr) {
        cairo_rectangle(cr, 0.0, 0.42, 1.0, 0.16);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
        cairo_fill(cr);
      },
      0.08);

  icons();
  toolbarGround();
  basicbarIcons();
  selectionCorners();
  paletteIcons();
  popupRectangleShadow();
  fxPopupIcons();
  midiLearnButtons();
  tutorialPictures();
  userKitImportPictures();

  // Backgrounds: the kit-set colours by picture number, then the home page.
  struct Bg {
    int n;
    unsigned color;
  } bgs[] = {
      {3, 0x8e111b}, {2, 0x12516c}, {4, 0x5e8900}, {11, 0x793b08}, {5, 0xaa2746},
      {9, 0x393a87}, {8, 0x79770b}, {1, 0x891c39}, {17, 0x725011}, {13, 0x34375d},
  };
  for (auto& b : bgs) background("bg_" + std::to_string(b.n), hex(b.color), 1024, 768, unsigned(b.n));
  // The other numbers up to 22, for sets that name them, in a neutral blue-grey.
  for (int n = 1; n <= 22; ++n) {
    bool done = false;
    for (auto& b : bgs) done = done || b.n == n;
    if (!done)
      background("bg_" + std::to_string(n), mix(hex(0x2B3140), hex(0x12516c), (n % 5) / 5.0), 1024, 768,
                 unsigned(n));
  }
  background("home_bg", hex(0x1E2430), 1024, 768, 99);
  background("screenshot_empty", hex(0x2B3140), 470, 353, 7);
  background("screenshot_empty_iphone", hex(0x2B3140), 470, 264, 7);
  std::printf("pictures: %d files\n", written);
  return 0;
}
