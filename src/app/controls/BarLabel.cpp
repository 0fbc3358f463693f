/*
 * Builds a value-bar label whose font size stays fixed whatever its text, so a value too wide for
 * the frame is cut at the edge.
 */
#include "app/controls/BarLabel.h"

using namespace tarvo;

std::shared_ptr<Label> BarLabel::make(const Rect& frame, const Color& color, TextAlignment align,
                                      const Font& font) {
  auto l = std::make_shared<Label>(frame);
  l->setTextColor(color);
  l->setTextAlignment(align);
  l->setBackgroundColor(Color::clear());
  l->setAdjustsFontSizeToFitWidth(false);
  l->setLineBreakMode(LineBreakMode::Clip);
  l->setClipsToBounds(true);
  l->setFont(font);
  l->setUserInteractionEnabled(false);
  return l;
}
