// A tool strip of the stage page, or a panel of the selected-object toolbar:
// its owner (the top bar, the toolbar container) shows and hides it (moving
// it on and off screen is the strip's own business) and fades it. `visible`
// is YES between show and hide.
#pragma once

#include "platform/ui/View.h"

class StageToolsStrip : public tarvo::View {
 public:
  using tarvo::View::View;
  virtual void show() { visible_ = true; }
  virtual void hide() { visible_ = false; }
  bool visible() const { return visible_; }
  void setVisible(bool v) { visible_ = v; }
  // The view of the strip that takes a press at p (the strip's points) just
  // outside the strip's bounds, where a pointer aiming at its edge lands; none by default.
  virtual std::shared_ptr<tarvo::View> reachhit(tarvo::Point) { return nullptr; }

 private:
  bool visible_ = false;
};
