/*
 * Builds the handle once, in the constructor, from plain child views: a full-height line in the
 * middle, a rounded grip over it and two ridges placed in the grip's own coordinates.
 */
#include "importexport/trim/TrimHandleView.h"

#include "app/controls/ControlsLook.h"

using namespace tarvo;

namespace {
constexpr double kLine = 4, kGripWidth = 18, kGripHeight = 56, kRidge = 2, kRidgeHeight = 24;
}  // namespace

TrimHandleView::TrimHandleView(double height, Side selection) : View(Rect{0, 0, kWidth, height}) {
  setUserInteractionEnabled(false);
  const double mid = kWidth / 2;
  line_ = std::make_shared<View>(Rect{mid - kLine / 2, 0, kLine, height});
  line_->setBackgroundColor(ControlsLook::winehigh);
  addSubview(line_);
  // The grip leans on the line from the selection's side, half way up.
  const double gx = selection == Side::Right ? mid - kLine / 2 : mid + kLine / 2 - kGripWidth;
  // With the line at 20 to 24, the grip covers 20 to 38 for Right and 6 to 24 for Left, so it
  // overlaps the whole line either way.
  grip_ = std::make_shared<View>(Rect{gx, (height - kGripHeight) / 2, kGripWidth, kGripHeight});
  grip_->setBackgroundColor(ControlsLook::winehigh);
  grip_->layer().setCornerRadius(4);
  addSubview(grip_);
  for (double dx : {-3.0, 3.0}) {
    auto ridge = std::make_shared<View>(
        Rect{kGripWidth / 2 + dx - kRidge / 2, (kGripHeight - kRidgeHeight) / 2, kRidge, kRidgeHeight});
    ridge->setBackgroundColor(ControlsLook::cream);
    grip_->addSubview(ridge);
  }
}
