// The main screen: its logical size in points and its scale (1 or 2 pixels per
// point). The window sets them; pictures pick their "@2x" form by the scale.
#pragma once

#include "platform/ui/Geometry.h"

namespace tarvo {

class Screen {
 public:
  static double scale();
  static void setScale(double scale);
  static Size bounds();
  static void setBounds(Size size);
};

}  // namespace tarvo
