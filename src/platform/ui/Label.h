// A text view drawn with Pango: UTF-8 text ("\n" and "\r" break lines), font,
// colour, left/centre/right alignment, a line limit (0: unlimited), word or
// character wrapping, clipping or tail truncation, and shrinking the font (down
// to a minimum scale) so that one line fits the width. The text block is
// centred vertically in the bounds.
#pragma once

#include <string>

#include "platform/ui/Font.h"
#include "platform/ui/View.h"

namespace tarvo {

enum class TextAlignment { Left, Center, Right };
enum class LineBreakMode { WordWrap, CharWrap, Clip, TruncateTail };

class Label : public View {
 public:
  Label();
  explicit Label(const Rect& frame);

  const std::string& text() const { return text_; }
  // An empty label draws nothing, so it has no drawing (nor a kept picture
  // of its bounds, as a titleless button's label would hold).
  void setText(const std::string& t) {
    if (t.empty() != text_.empty()) setDrawsContent(!t.empty());
    text_ = t;
    setNeedsDisplay();
  }
  const Font& font() const { return font_; }
  void setFont(const Font& f) {
    font_ = f;
    setNeedsDisplay();
  }
  Color textColor() const { return color_; }
  void setTextColor(const Color& c) {
    color_ = c;
    setNeedsDisplay();
  }
  TextAlignment textAlignment() const { return align_; }
  void setTextAlignment(TextAlignment a) {
    align_ = a;
    setNeedsDisplay();
  }
  int numberOfLines() const { return lines_; }
  void setNumberOfLines(int n) {
    lines_ = n < 0 ? 0 : n;
    setNeedsDisplay();
  }
  LineBreakMode lineBreakMode() const { return breakMode_; }
  void setLineBreakMode(LineBreakMode m) {
    breakMode_ = m;
    setNeedsDisplay();
  }
  bool adjustsFontSizeToFitWidth() const { return shrink_; }
  void setAdjustsFontSizeToFitWidth(bool s) {
    shrink_ = s;
    setNeedsDisplay();
  }
  // A rim of that colour and width (points) around the glyphs, drawn under
  // them: the text stays readable where it crosses a ground of its own colour.
  Color haloColor() const { return halo_; }
  double haloWidth() const { return haloWidth_; }
  void setHalo(const Color& c, double width) {
    halo_ = c;
    haloWidth_ = width;
    setNeedsDisplay();
  }
  double minimumScaleFactor() const { return minScale_; }
  void setMinimumScaleFactor(double s) {
    minScale_ = s;
    setNeedsDisplay();
  }

  // Size of the text laid out within `width` (0: unbounded), in points, as
  // its window's scale (else the main window's) draws it.
  Size textSize(double width = 0) const;
  // Wrapped text with no line limit that finds less room when drawn than it
  // was measured for is drawn smaller, down to this share of its font size.
  static constexpr double kSmallestWrappedScale = 0.8;
  // The font size drawing will use after shrink-to-fit.
  double effectiveFontSize() const;
  // Resizes the view to its text (one line, or wrapped at the current width).
  void sizeToFit();
  // The last drawing cut the text short with an ellipsis, or drew wrapped
  // lines past the bounds.
  bool truncatedWhenDrawn() const { return truncatedWhenDrawn_; }
  // The font size the last drawing used (0: not drawn yet).
  double drawnFontSize() const { return drawnFontSize_; }

  void drawRect(cairo_t* cr, const Rect& rect) override;

 private:
  std::string text_;
  Font font_ = Font::systemFont(17);
  Color color_ = Color::black();
  TextAlignment align_ = TextAlignment::Left;
  int lines_ = 1;
  LineBreakMode breakMode_ = LineBreakMode::TruncateTail;
  bool shrink_ = false;
  double minScale_ = 0;
  Color halo_ = Color::clear();
  double haloWidth_ = 0;
  bool truncatedWhenDrawn_ = false;
  double drawnFontSize_ = 0;
};

}  // namespace tarvo
