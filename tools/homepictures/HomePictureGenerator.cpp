// Draws the home page's pictures, deterministically, with Cairo: flat shapes
// in the app's palette, soft shadows made by stacking translucent rounded
// shapes (no blur filter, so the output does not depend on a library's
// filter). Each picture is written at 1x and @2x.
//
// Usage: tarvo_homepictures <output folder>
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

#include "../common/RoundedRect.h"

namespace {

std::string outDir;

struct RGB {
  double r, g, b;
};
RGB hex(unsigned v) {
  return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0};
}
void source(cairo_t* cr, RGB c, double a = 1) {
  cairo_set_source_rgba(cr, c.r, c.g, c.b, a);
}

const RGB kCircle = hex(0xE8505B), kSquare = hex(0x14A098), kTriangle = hex(0xF6C744),
          kRectangle = hex(0x3F72AF);
const RGB kCream = hex(0xDBCAB5), kDark = hex(0x111516), kSlate = hex(0x54666B), kWine = hex(0x62131C);

using Draw = std::function<void(cairo_t*, double w, double h)>;

bool failed = false;

// Writes name.png (w x h pixels) and name@2x.png (twice the pixels), drawn in points.
void picture(const std::string& name, int w, int h, const Draw& draw) {
  for (int scale : {1, 2}) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w * scale, h * scale);
    cairo_t* cr = cairo_create(s);
    cairo_scale(cr, scale, scale);
    draw(cr, w, h);
    cairo_destroy(cr);
    std::string path = outDir + "/" + name + (scale == 2 ? "@2x" : "") + ".png";
    if (cairo_surface_write_to_png(s, path.c_str()) != CAIRO_STATUS_SUCCESS) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      failed = true;
    }
    cairo_surface_destroy(s);
  }
}

// A soft shadow: rounded rectangles shrinking inwards, each faintly dark.
void softShadow(cairo_t* cr, double x, double y, double w, double h, double spread, double strength) {
  const int steps = 12;
  for (int i = 0; i < steps; ++i) {
    double inset = spread * i / steps;
    roundedRect(cr, x + inset, y + inset, w - 2 * inset, h - 2 * inset, spread);
    cairo_set_source_rgba(cr, 0, 0, 0, strength / steps);
    cairo_fill(cr);
  }
}

// The four sounding shapes in a row, each `size` high, centred on (cx, cy).
void shapesRow(cairo_t* cr, double cx, double cy, double size) {
  const double gap = size * 0.45, total = 4 * size + 3 * gap + size * 0.6;
  double x = cx - total / 2;
  source(cr, kCircle);
  cairo_arc(cr, x + size / 2, cy, size / 2, 0, 2 * M_PI);
  cairo_fill(cr);
  x += size + gap;
  source(cr, kSquare);
  cairo_rectangle(cr, x, cy - size / 2, size, size);
  cairo_fill(cr);
  x += size + gap;
  source(cr, kTriangle);
  cairo_move_to(cr, x + size / 2, cy - size / 2);
  cairo_line_to(cr, x + size, cy + size / 2);
  cairo_line_to(cr, x, cy + size / 2);
  cairo_close_path(cr);
  cairo_fill(cr);
  x += size + gap;
  source(cr, kRectangle);
  cairo_rectangle(cr, x, cy - size * 0.3, size * 1.6, size * 0.6);
  cairo_fill(cr);
}

void text(cairo_t* cr, const char* s, double cx, double cy, double size, RGB c, bool bold) {
  cairo_select_font_face(cr, "DejaVu Sans Condensed", CAIRO_FONT_SLANT_NORMAL,
                         bold ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
  cairo_set_font_size(cr, size);
  cairo_text_extents_t e;
  cairo_text_extents(cr, s, &e);
  cairo_move_to(cr, cx - e.width / 2 - e.x_bearing, cy - e.height / 2 - e.y_bearing);
  source(cr, c);
  cairo_show_text(cr, s);
}

void plusSign(cairo_t* cr, double cx, double cy, double arm, double width, RGB c) {
  source(cr, c);
  cairo_rectangle(cr, cx - arm, cy - width / 2, 2 * arm, width);
  cairo_rectangle(cr, cx - width / 2, cy - arm, width, 2 * arm);
  cairo_fill(cr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tarvo_homepictures <output folder>\n");
    return 2;
  }
  outDir = argv[1];

  // Logo: the shapes over the name, on a clear ground.
  picture("home_logo", 400, 100, [](cairo_t* cr, double w, double) {
    shapesRow(cr, w / 2, 24, 26);
    text(cr, "TARVO", w / 2, 72, 44, kCream, true);
  });
  // Overlay: a vignette darkening the page's edges.
  picture("home_overlay", 1024, 768, [](cairo_t* cr, double w, double h) {
    cairo_pattern_t* p = cairo_pattern_create_radial(w / 2, h / 2, h * 0.3, w / 2, h / 2, w * 0.7);
    cairo_pattern_add_color_stop_rgba(p, 0, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgba(p, 1, 0, 0, 0, 1);
    cairo_set_source(cr, p);
    cairo_paint(cr);
    cairo_pattern_destroy(p);
  });
  // The button bar's (and the intro title's) background: a soft drop shadow.
  picture("home_buttonsbg", 348, 59,
          [](cairo_t* cr, double w, double h) { softShadow(cr, 0, 3, w, h - 3, 6, 0.8); });
  picture("home_new", 24, 24,
          [](cairo_t* cr, double w, double h) { plusSign(cr, w / 2, h / 2, 9, 4, kCream); });
  // The tile's shadow under its lower edge.
  picture("home_songshadow", 462, 44,
          [](cairo_t* cr, double w, double h) { softShadow(cr, 6, 0, w - 12, h, 14, 0.9); });
  // Menu button: a plus in a dark disc; lock: a padlock on a wine disc.
  picture("home_plus", 50, 50, [](cairo_t* cr, double w, double h) {
    source(cr, kDark, 0.85);
    cairo_arc(cr, w / 2, h / 2, 18, 0, 2 * M_PI);
    cairo_fill(cr);
    plusSign(cr, w / 2, h / 2, 9, 4, kCream);
  });
  picture("home_lock", 50, 50, [](cairo_t* cr, double w, double h) {
    source(cr, kWine);
    cairo_arc(cr, w / 2, h / 2, 18, 0, 2 * M_PI);
    cairo_fill(cr);
    source(cr, kCream);
    cairo_set_line_width(cr, 3);
    cairo_arc(cr, w / 2, h / 2 - 3, 6, M_PI, 0);
    cairo_stroke(cr);
    roundedRect(cr, w / 2 - 9, h / 2 - 3, 18, 13, 2);
    cairo_fill(cr);
  });
  // The about popup's picture: the shapes and the name line.
  picture("home_aboutapps", 400, 90, [](cairo_t* cr, double w, double) {
    shapesRow(cr, w / 2, 30, 34);
    text(cr, "SHAPES THAT PLAY", w / 2, 76, 18, kSlate, true);
  });
  picture("home_aboutapps_iphone", 260, 44,
          [](cairo_t* cr, double w, double h) { shapesRow(cr, w / 2, h / 2, 24); });
  // A popup panel's shadow.
  picture("uishadow_square", 570, 120,
          [](cairo_t* cr, double w, double h) { softShadow(cr, 0, 0, w, h, 10, 0.7); });
  return failed ? 1 : 0;
}
