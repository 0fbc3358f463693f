// The width every panel of the selected-object toolbar is laid out in: the
// basic row ends with its close button at 550 (tablet) or 498 (phone) points
// times the interface ratio, 50 of that ratio wide.
#pragma once

#include "app/shell/UIController.h"

namespace ShapeToolbarLayout {

inline double width() {
  const UIController& ui = UIController::instance();
  return (ui.plateform == 1 ? 548 : 600) * ui.uiratio;
}

}  // namespace ShapeToolbarLayout
