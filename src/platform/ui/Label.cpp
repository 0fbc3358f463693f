// Label drawing: one Pango layout per draw. Layouts for measuring use a
// shared Cairo context on a 1x1 surface, scaled as the window draws, so
// measuring needs no window.
#include "platform/ui/Label.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "platform/ui/Window.h"

namespace tarvo {
namespace {

cairo_t* measuringContext(double scale = 1) {
  static cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  static cairo_t* cr = cairo_create(s);
  cairo_identity_matrix(cr);
  cairo_scale(cr, scale, scale);
  return cr;
}

struct LayoutSpec {
  const std::string& text;
  const Font& font;
  double fontSize;
  double width;  // 0: unbounded
  TextAlignment align;
  LineBreakMode mode;
  int lines;
};

PangoLayout* makeLayout(cairo_t* cr, const LayoutSpec& s) {
  PangoLayout* layout = pango_cairo_create_layout(cr);
  PangoFontDescription* d = pango_font_description_copy(s.font.description());
  pango_font_description_set_absolute_size(d, s.fontSize * PANGO_SCALE);
  pango_layout_set_font_description(layout, d);
  pango_font_description_free(d);
  pango_layout_set_text(layout, s.text.c_str(), -1);
  if (s.width > 0) pango_layout_set_width(layout, int(s.width * PANGO_SCALE));
  pango_layout_set_alignment(layout, s.align == TextAlignment::Center  ? PANGO_ALIGN_CENTER
                                     : s.align == TextAlignment::Right ? PANGO_ALIGN_RIGHT
                                                                       : PANGO_ALIGN_LEFT);
  bool wrap = s.lines != 1 && s.width > 0;
  pango_layout_set_wrap(layout, s.mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
  if (s.mode == LineBreakMode::TruncateTail && s.width > 0) {
    pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    pango_layout_set_height(layout, s.lines > 0 ? -s.lines : -10000);
  } else if (!wrap && s.width > 0 && s.mode != LineBreakMode::CharWrap && s.mode != LineBreakMode::WordWrap) {
    pango_layout_set_width(layout, -1);  // one unwrapped line, clipped by the bounds
  }
  return layout;
}

double layoutHeight(PangoLayout* layout) {
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  return h;
}

}  // namespace

Label::Label() {
  setUserInteractionEnabled(false);
  // Drawn once it has text (setText).
  // The text is drawn from the label's own values, which ask for a redraw.
  layer().setDrawsOnlyOnRequest(true);
}

Label::Label(const Rect& frame) : Label() {
  setFrame(frame);
}

Size Label::textSize(double width) const {
  LayoutSpec spec{text_, font_, font_.pointSize(), width, align_, breakMode_, lines_};
  // Glyphs are hinted at the size they are drawn: measured at the window's
  // scale, words wrap where the drawing wraps them.
  const Window* shown = window() ? window() : Window::main();
  PangoLayout* layout = makeLayout(measuringContext(shown ? shown->scale() : 1), spec);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  g_object_unref(layout);
  return {double(w), double(h)};
}

double Label::effectiveFontSize() const {
  double size = font_.pointSize();
  if (!shrink_ || lines_ != 1 || text_.empty()) return size;
  const double avail = bounds().size.width;
  auto width = [&](double at) {
    LayoutSpec spec{text_, font_, at, 0, align_, LineBreakMode::Clip, 1};
    PangoLayout* layout = makeLayout(measuringContext(), spec);
    int w = 0, h = 0;
    pango_layout_get_size(layout, &w, &h);
    g_object_unref(layout);
    return double(w) / PANGO_SCALE;
  };
  const double w = width(size);
  if (w <= avail || w <= 0) return size;
  const double smallest = std::max(1.0, std::ceil(size * std::max(minScale_, 0.0) * 2) / 2);
  double fitted = std::max(smallest, std::floor(size * avail / w * 2) / 2);
  // Hinted glyph widths do not scale in proportion: step down until it fits.
  while (fitted > smallest && width(fitted) > avail) fitted -= 0.5;
  return fitted;
}

void Label::sizeToFit() {
  Size s = textSize(lines_ == 1 ? 0 : bounds().size.width);
  Rect f = frame();
  setFrame({f.origin, s});
}

void Label::drawRect(cairo_t* cr, const Rect& rect) {
  if (text_.empty()) return;
  double size = effectiveFontSize();
  LayoutSpec spec{text_, font_, size, rect.size.width, align_, breakMode_, lines_};
  PangoLayout* layout = makeLayout(cr, spec);
  // The frame's scale can hint the glyphs wider than the measuring did.
  const double smallest = std::max(1.0, font_.pointSize() * std::max(minScale_, 0.0));
  while (shrink_ && lines_ == 1 && pango_layout_is_ellipsized(layout) && size - 0.5 >= smallest) {
    g_object_unref(layout);
    size -= 0.5;
    spec.fontSize = size;
    layout = makeLayout(cr, spec);
  }
  // Drawn at a scale it was not measured for (the window was resized since),
  // wrapped text can take a line more: it is drawn a little smaller, whole.
  const double smallestWrapped = font_.pointSize() * kSmallestWrappedScale;
  while (lines_ == 0 && rect.size.height > 0 && size - 0.5 >= smallestWrapped &&
         layoutHeight(layout) > rect.size.height + 0.5) {
    g_object_unref(layout);
    size -= 0.5;
    spec.fontSize = size;
    layout = makeLayout(cr, spec);
  }
  drawnFontSize_ = size;
  truncatedWhenDrawn_ = pango_layout_is_ellipsized(layout);
  int w = 0, h = 0;
  pango_layout_get_pixel_size(layout, &w, &h);
  // Keep only the allowed number of lines when not truncating.
  int lineCount = pango_layout_get_line_count(layout);
  double shownH = h;
  if (lines_ > 0 && lineCount > lines_) {
    PangoRectangle ink, logical;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    for (int i = 0; i < lines_ - 1; ++i) pango_layout_iter_next_line(it);
    pango_layout_iter_get_line_extents(it, &ink, &logical);
    shownH = double(logical.y + logical.height) / PANGO_SCALE;
    pango_layout_iter_free(it);
  }
  // Wrapped lines past the top and bottom of the bounds are cut off.
  if (lines_ != 1 && shownH > rect.size.height + 0.5) truncatedWhenDrawn_ = true;
  double y = rect.origin.y + (rect.size.height - shownH) / 2;
  double x = rect.origin.x;
  if (pango_layout_get_width(layout) < 0) {  // unwrapped single line: align by hand
    if (align_ == TextAlignment::Center)
      x += (rect.size.width - w) / 2;
    else if (align_ == TextAlignment::Right)
      x += rect.size.width - w;
  }
  cairo_save(cr);
  cairo_rectangle(cr, rect.origin.x, y, rect.size.width, shownH);
  cairo_clip(cr);
  if (haloWidth_ > 0 && halo_.a > 0) {
    cairo_move_to(cr, x, y);
    pango_cairo_layout_path(cr, layout);
    cairo_set_source_rgba(cr, halo_.r, halo_.g, halo_.b, halo_.a);
    cairo_set_line_width(cr, 2 * haloWidth_);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
  }
  cairo_set_source_rgba(cr, color_.r, color_.g, color_.b, color_.a);
  cairo_move_to(cr, x, y);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
  g_object_unref(layout);
}

}  // namespace tarvo
