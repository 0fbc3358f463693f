// Line layer geometry.
#include "app/controls/MUtils.h"

#include <cmath>

// Lays a layer over a segment: (0, 0) to (30, 40) at width 4 gives a 54 by 4 bar centred on (15,
// 20).
void MUtils::setLayerToLineFromAToB(tarvo::Layer& layer, tarvo::Point a, tarvo::Point b, double lineWidth) {
  double d = std::hypot(b.x - a.x, b.y - a.y);
  layer.setPosition({(a.x + b.x) / 2, (a.y + b.y) / 2});
  layer.setBounds({0, 0, d + lineWidth, lineWidth});
  layer.setTransform(tarvo::AffineTransform::rotation(std::atan2(a.y - b.y, a.x - b.x)));
}
