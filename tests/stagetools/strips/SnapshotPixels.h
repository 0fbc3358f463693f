// For the pictures the strip and toolbar tests draw: how far a rendered
// pixel (0xRRGGBB in its low bytes) is from a colour, as the largest
// difference of one channel (0..255).
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "platform/ui/Color.h"

namespace striptest {

inline int distance(uint32_t px, const tarvo::Color& c) {
  const int rgb[3] = {int(c.r * 255 + 0.5), int(c.g * 255 + 0.5), int(c.b * 255 + 0.5)};
  int d = 0;
  for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int((px >> (16 - 8 * k)) & 255) - rgb[k]));
  return d;
}

}  // namespace striptest
