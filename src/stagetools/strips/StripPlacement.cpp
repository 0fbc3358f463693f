#include "stagetools/strips/StripPlacement.h"

#include "app/shell/UIController.h"

namespace StripPlacement {

double pagewidth() {
  const UIController& ui = UIController::instance();
  // The 812-point phones widen the page by 125 points beyond the layout width.
  return ui.isiPhoneX() ? ui.screensize.width + 125 : ui.screensize.width;
}

double centerx() {
  return pagewidth() / 2;
}

double bottom() {
  return UIController::instance().screensize.height;
}

}  // namespace StripPlacement
