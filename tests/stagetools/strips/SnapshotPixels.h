// Pixel checks of the strips' and panels' snapshots.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/ui/Color.h"

namespace striptest {

// The largest difference of one channel (0..255) between a 0xRRGGBB pixel and a colour.
inline int colordistance(uint32_t px, const tarvo::Color& c) {
  const double rgb[] = {c.r, c.g, c.b};
  int d = 0;
  for (int i = 0; i < 3; ++i)
    d = std::max(d, std::abs(int((px >> (16 - 8 * i)) & 255) - int(std::lround(rgb[i] * 255))));
  return d;
}

}  // namespace striptest
