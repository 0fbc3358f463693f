#include "tutorial/help/HelpLayout.h"

using tarvo::Point;
using tarvo::Rect;

HelpLayout HelpLayout::make(double u, tarvo::Size screen, bool iPhoneX) {
  HelpLayout l;
  const double w = screen.width, h = screen.height;
  l.shift = iPhoneX ? 62.5 : 0;
  l.frame = iPhoneX ? Rect{0, 0, w + 125, 320} : Rect{0, 0, w, h};
  l.center = {w / 2, h / 2};
  l.button = {200 * u, 50 * u};
  l.fontsize = 26 * u;
  l.titlemargin = 16 * u;
  l.morehelpcenter = {l.shift + w / 2 - 100 * u, h / 2};
  l.tutorialcenter = {l.shift + w / 2 + 100 * u, h / 2};
  // The nib's parts, in the popup's own space (before the iPhone X shift).
  l.bgbutton = {0, 0, w + (iPhoneX ? 125 : 0), iPhoneX ? 320 : h};
  const double bw = 420 * u, bh = 70 * u;
  l.buttonsshadow = {l.shift + (w - bw) / 2, (h - bh) / 2, bw, bh};
  const Rect guide{w * 0.11, h * 0.06, w * 0.78, h * 0.88};
  // The placeholder keeps its origin and grows; the backdrops move with the shift.
  l.guide = {guide.minX(), guide.minY(), guide.size.width + (iPhoneX ? 100 : 0), guide.size.height};
  l.guideshadow = Rect{guide.minX() - 20 * u + l.shift, guide.minY() - 12 * u, guide.size.width + 40 * u,
                       guide.size.height + 24 * u};
  const double side = 50 * u;
  l.close = {l.guideshadow.maxX(), l.guideshadow.minY(), side, side};
  l.activity = {l.shift + w / 2, h / 2};
  return l;
}
