// A named layer of the root view: a transparent container spanning the window
// that holds other views but takes no touch itself. Hit testing looks through
// its empty parts to the views below, so a touch that misses its content still
// reaches the page underneath (the stage's touch handler on the stage page,
// the home page's controls on the home page).
#pragma once

#include "platform/ui/View.h"

class MountView : public tarvo::View {
 public:
  explicit MountView(const tarvo::Rect& frame) : View(frame) {}

  // The content under the point, or nothing when none is there.
  std::shared_ptr<tarvo::View> hitTest(tarvo::Point p) override;
  // The mount has no edge of its own: its content may lie anywhere.
  bool pointInside(tarvo::Point) const override { return true; }
};
