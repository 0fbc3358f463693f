// The numbered badge that marks a control on the guides' pictures, and the
// same badge before the words that explain it: one look for both.
#pragma once

#include <pango/pangocairo.h>

#include <string>

namespace markbadge {

constexpr double kRed = 1.0, kGreen = 0.52, kBlue = 0.08;

inline void setColor(cairo_t* cr) { cairo_set_source_rgb(cr, kRed, kGreen, kBlue); }

// A filled disc of `radius` centred on (x, y) with a white rim and the number in white.
inline void draw(cairo_t* cr, double x, double y, double radius, int number) {
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_arc(cr, x, y, radius, 0, 6.283185307179586);
  setColor(cr);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_set_line_width(cr, radius * 0.14);
  cairo_stroke(cr);
  PangoLayout* l = pango_cairo_create_layout(cr);
  PangoFontDescription* d = pango_font_description_from_string("DejaVu Sans Bold");
  pango_font_description_set_absolute_size(d, radius * 1.15 * PANGO_SCALE);
  pango_layout_set_font_description(l, d);
  pango_font_description_free(d);
  const std::string text = std::to_string(number);
  pango_layout_set_text(l, text.c_str(), -1);
  PangoRectangle ink{}, logical{};
  pango_layout_get_pixel_extents(l, &ink, &logical);
  cairo_move_to(cr, x - ink.x - ink.width / 2.0, y - ink.y - ink.height / 2.0);
  pango_cairo_show_layout(cr, l);
  g_object_unref(l);
  cairo_restore(cr);
}

}  // namespace markbadge
