// One handle of the trim strip: a line where the selection ends, and a grip
// on the line's selection side, so that the handle shows at the strip's very
// edges too. The view is as wide as the area a finger or the mouse takes it
// by, centred on the line; it takes no touches itself (the strip does).
#pragma once

#include <memory>

#include "platform/ui/View.h"

class TrimHandleView : public tarvo::View {
 public:
  // A finger's width: the area that takes the handle, centred on its line.
  static constexpr double kWidth = 44;
  enum class Side { Right, Left };  // where the selection lies, seen from the line

  TrimHandleView(double height, Side selection);

 private:
  std::shared_ptr<tarvo::View> line_, grip_;
};
