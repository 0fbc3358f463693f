#include "tutorial/overlay/TutorialViewLayout.h"

TutorialViewLayout TutorialViewLayout::make(tarvo::Size screensize, float stageratio, bool notched,
                                            const std::string& language) {
  const double r = stageratio;
  TutorialViewLayout l;
  l.view = {0, 0, screensize.width, screensize.height};
  // The notched phone's overlay reaches past the safe area on both sides.
  double shift = 0;
  if (notched) {
    l.view = {0, 0, screensize.width + 125, 320};
    shift = 62.5;
  }
  const double mid = screensize.width / 2 + shift;
  // Below the command bar and the timeline strip at the top of the stage
  // page, and clear of the palette at the right edge and of the ring that
  // grows over its buttons.
  const double left = shift + 50 * r, right = shift + screensize.width - 120 * r;
  l.title = {left, 106 * r, right - left, 52 * r};
  l.text = {left, 160 * r, right - left, 84 * r};
  const double hand = 150 * r;
  l.hand = {312 * r - hand / 2, 550 * r - hand / 2, hand, hand};
  const double ring = 110 * r;
  l.highlight = {-ring, -ring, ring, ring};
  const double next = 120 * r;
  l.next = {mid - next / 2, screensize.height / 2 - next / 2, next, next};
  const bool ja = language == "ja";
  l.titlesize = (ja ? 30 : 40) * r;
  l.textsize = (ja ? 25 : 30) * r;
  l.top = 50 * r;
  l.margin = 10 * r;
  return l;
}

TutorialViewLayout::Texts TutorialViewLayout::clearof(const tarvo::Rect& popup) const {
  const double first = title.minY(), last = text.maxY();
  const tarvo::Rect block{text.minX(), first, text.size.width, last - first};
  if (popup.isEmpty() || !block.intersects(popup)) return {title, text};
  const double above = popup.minY() - margin - top, below = view.size.height - popup.maxY() - margin;
  // The band's edge the block keeps to: under the popup, or over it.
  const double y =
      below >= above ? popup.maxY() + margin : std::max(top, popup.minY() - margin - block.size.height);
  const double dy = y - first;
  return {title.offsetBy(0, dy), text.offsetBy(0, dy)};
}
