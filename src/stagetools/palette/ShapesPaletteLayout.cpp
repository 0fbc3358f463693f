/*
 * Computes the palette's geometry afresh on each call from the interface ratio and the device
 * kind, so nothing here needs updating when those change.
 */
#include "stagetools/palette/ShapesPaletteLayout.h"

#include "app/shell/UIController.h"

using tarvo::Point;
using tarvo::Rect;
using tarvo::Size;

namespace ShapesPaletteLayout {

namespace {
bool phone() {
  return UIController::instance().plateform == 1;
}
double r() {
  return UIController::instance().uiratio;
}
}  // namespace

double button() {
  return 50 * r();
}

Size size() {
  return {button(), phone() ? 425 * r() : 450 * r()};
}

Point center() {
  const UIController& ui = UIController::instance();
  const double half = size().width / 2;
  const double x = ui.isiPhoneX() ? ui.screensize.width + 100 - half
                                  : (ui.screensize.width + ui.realscreensize.width) / 2 - half;
  return {x, ui.screensize.height / 2};
}

Rect scrollframe() {
  return {0, button(), button(), phone() ? 375 * r() : 350 * r()};
}

Size contentsize() {
  return {button(), phone() ? 750 * r() : 700 * r()};
}

// On the phone 700r is the row after fourteen buttons of 50r; on the tablet 400r is where the
// scroll view ends.
Rect moreframe() {
  return {0, phone() ? 700 * r() : 400 * r(), button(), button()};
}

// The width ends flush with the palette's right edge: -30r + 80r = 50r.
Rect shadowframe() {
  return {-30 * r(), -20 * r(), 30 * r() + button(), size().height + 40 * r()};
}

}  // namespace ShapesPaletteLayout
