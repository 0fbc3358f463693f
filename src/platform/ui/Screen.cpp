// Main screen values, process-wide, main thread only.
#include "platform/ui/Screen.h"

namespace tarvo {
namespace {
double g_scale = 1;
Size g_bounds{1024, 768};
}  // namespace

double Screen::scale() {
  return g_scale;
}
void Screen::setScale(double scale) {
  g_scale = scale >= 2 ? 2 : 1;
}
Size Screen::bounds() {
  return g_bounds;
}
void Screen::setBounds(Size size) {
  g_bounds = size;
}

}  // namespace tarvo
