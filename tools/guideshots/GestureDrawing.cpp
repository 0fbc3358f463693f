/*
 * Paints each gesture from a table row into a small white PNG, moving a pen position from left to
 * right: first the key caps, then the mouse if a button is involved, then the motion sign. The
 * helpers draw in unscaled units and are centred on the middle of the height, so they line up
 * whatever a row contains. The table supplies the rows and write() turns one of them into a file.
 */
#include "GestureDrawing.h"

#include <pango/pangocairo.h>

#include <cmath>

#include "../common/RoundedRect.h"
#include "../guides/MarkBadge.h"

namespace {

// Everything is laid out in a 250 x 100 space; the scale of 2 makes the file 500 x 200 pixels.
constexpr double kScale = 2, kWidth = 250, kHeight = 100;

void ink(cairo_t* cr) { cairo_set_source_rgb(cr, 17 / 255.0, 21 / 255.0, 22 / 255.0); }

// A key cap with its name; returns its width.
double keyCap(cairo_t* cr, double x, double y, const std::string& label) {
  PangoLayout* l = pango_cairo_create_layout(cr);
  PangoFontDescription* d = pango_font_description_from_string("DejaVu Sans Bold 11");
  pango_layout_set_font_description(l, d);
  pango_font_description_free(d);
  pango_layout_set_text(l, label.c_str(), -1);
  int tw = 0, th = 0;
  pango_layout_get_pixel_size(l, &tw, &th);
  // Short names share a minimum width of 34, while longer ones get 7 units on each side: a 40 wide
  // text gives a cap of 54.
  const double w = std::max(34.0, tw + 14.0), h = 30;
  roundedRect(cr, x, y, w, h, 5);
  cairo_set_source_rgb(cr, 0.93, 0.94, 0.95);
  cairo_fill_preserve(cr);
  ink(cr);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
  cairo_move_to(cr, x + (w - tw) / 2, y + (h - th) / 2);
  pango_cairo_show_layout(cr, l);
  g_object_unref(l);
  return w;
}

void mouse(cairo_t* cr, double x, double y, bool left, bool right, bool middle) {
  const double w = 46, h = 70;
  // The pressed buttons, lit.
  cairo_save(cr);
  roundedRect(cr, x, y, w, h, 20);
  // The lit buttons are plain rectangles, so the clip to the body's outline gives them its round
  // corners. It is lifted again before the outline is stroked, or the outer half of that line
  // would be cut off.
  cairo_clip(cr);
  markbadge::setColor(cr);
  if (left) cairo_rectangle(cr, x, y, w / 2, 28), cairo_fill(cr);
  if (right) cairo_rectangle(cr, x + w / 2, y, w / 2, 28), cairo_fill(cr);
  cairo_restore(cr);
  ink(cr);
  cairo_set_line_width(cr, 2);
  roundedRect(cr, x, y, w, h, 20);
  cairo_stroke(cr);
  cairo_move_to(cr, x, y + 28);
  cairo_line_to(cr, x + w, y + 28);
  cairo_move_to(cr, x + w / 2, y);
  cairo_line_to(cr, x + w / 2, y + 28);
  cairo_stroke(cr);
  // The wheel between the two buttons, lit when it is pressed or turned.
  roundedRect(cr, x + w / 2 - 5, y + 6, 10, 16, 5);
  if (middle) {
    markbadge::setColor(cr);
    cairo_fill_preserve(cr);
  } else {
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
  }
  ink(cr);
  cairo_set_line_width(cr, 1.5);
  cairo_stroke(cr);
}

// The tip is at (x, y) and the two back corners lie 7 units behind it, 0.5 radians to either side.
// For angle 0 they are about 6.1 to the left and 3.4 above and below.
void arrowHead(cairo_t* cr, double x, double y, double angle) {
  const double s = 7;
  cairo_move_to(cr, x, y);
  cairo_line_to(cr, x - s * std::cos(angle - 0.5), y - s * std::sin(angle - 0.5));
  cairo_line_to(cr, x - s * std::cos(angle + 0.5), y - s * std::sin(angle + 0.5));
  cairo_close_path(cr);
  cairo_fill(cr);
}

void arrow(cairo_t* cr, double x0, double y0, double x1, double y1, bool both = false) {
  cairo_move_to(cr, x0, y0);
  cairo_line_to(cr, x1, y1);
  cairo_stroke(cr);
  // The head follows the line's own direction; a second head at the start is turned by half a
  // circle to point outwards.
  const double a = std::atan2(y1 - y0, x1 - x0);
  arrowHead(cr, x1, y1, a);
  if (both) arrowHead(cr, x0, y0, a + M_PI);
}

void drawMotion(cairo_t* cr, double cx, double cy, GestureDrawing::Motion m) {
  using M = GestureDrawing::Motion;
  ink(cr);
  cairo_set_line_width(cr, 2.5);
  switch (m) {
    case M::None:
      break;
    case M::Hold:  // a ring: press and keep pressing
    case M::Still:
      cairo_arc(cr, cx, cy, 14, 0, 2 * M_PI);
      cairo_stroke(cr);
      // Still adds two clock hands to the ring of Hold, 9 units up and 7 to the right.
      if (m == M::Still) {
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx, cy - 9);
        cairo_move_to(cr, cx, cy);
        cairo_line_to(cr, cx + 7, cy);
        cairo_stroke(cr);
      }
      break;
    case M::Drag:
      arrow(cr, cx - 22, cy + 16, cx + 22, cy - 16);
      break;
    case M::Pinch:
      // Both arrows start a little off the centre and point away from each other along one
      // diagonal.
      arrow(cr, cx - 6, cy + 6, cx - 24, cy + 24);
      arrow(cr, cx + 6, cy - 6, cx + 24, cy - 24);
      break;
    case M::Sideways:
      arrow(cr, cx - 26, cy, cx + 26, cy, true);
      break;
    case M::UpDown:
      arrow(cr, cx, cy - 24, cx, cy + 24, true);
      break;
  }
}

}  // namespace

const std::vector<GestureDrawing>& GestureDrawing::all() {
  using M = Motion;
  // The values follow the order of the struct's fields, so a sixth one is the middle button and a
  // seventh is `apart`. Rows that stop earlier keep false for both.
  static const std::vector<GestureDrawing> gestures = {
      {"click", {}, true, false, M::None},
      {"drag", {}, true, false, M::Drag},
      {"pinch", {"Ctrl"}, true, false, M::Pinch},
      {"speed", {"Ctrl", "Shift"}, true, false, M::Sideways},
      {"pan", {}, false, false, M::Drag, true},
      {"panright", {}, false, true, M::Drag},
      {"zoom", {}, false, false, M::UpDown, true},
      {"edit", {"Ctrl"}, true, true, M::Hold},
      {"third", {"Ctrl", "Shift"}, true, true, M::Still},
      {"escape", {"Esc"}, false, false, M::None},
      {"return", {"Return"}, false, false, M::None},
      {"undo", {"Ctrl", "Z"}, false, false, M::None},
      {"tilt", {"←", "→", "↑", "↓"}, false, false, M::None, false, true},
  };
  return gestures;
}

bool GestureDrawing::write(const std::string& dir) const {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_RGB24, int(kWidth * kScale), int(kHeight * kScale));
  cairo_t* cr = cairo_create(s);
  cairo_scale(cr, kScale, kScale);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  double x = 8;
  const bool mouseShown = left || right || middle;
  for (size_t i = 0; i < keys.size(); ++i) {
    if (i > 0 && !apart) {
      ink(cr);
      cairo_move_to(cr, x - 1, kHeight / 2 + 5);
      PangoLayout* l = pango_cairo_create_layout(cr);
      pango_layout_set_text(l, "+", -1);
      pango_cairo_show_layout(cr, l);
      g_object_unref(l);
      x += 10;
    }
    // The pen moves past the cap plus a gap of 6, where a plus sign or the mouse comes next.
    x += keyCap(cr, x, kHeight / 2 - 15, keys[i]) + 6;
  }
  if (mouseShown) {
    if (!keys.empty()) x += 6;
    mouse(cr, x, kHeight / 2 - 35, left, right, middle);
    x += 46 + 14;
  }
  // The sign is centred 30 units past the pen. For "drag" the mouse spans 8 to 54, the pen stands
  // at 68 and the arrow is centred on 98.
  drawMotion(cr, x + 30, kHeight / 2, motion);
  cairo_destroy(cr);
  const std::string path = dir + "/gesture_" + name + ".png";
  const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
  cairo_surface_destroy(s);
  return ok;
}
