// Helpers of the snapshot tests: a window's picture written to the build
// folder for a person to look at, and colour distances to check its pixels.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ui/Color.h"
#include "platform/ui/Image.h"
#include "platform/ui/Window.h"

namespace snapshottest {

// The largest difference of one channel of a pixel (0xRRGGBB in the low bits) from a colour, 0..255.
inline int distance(uint32_t px, const tarvo::Color& c) {
  const double rgb[] = {c.r, c.g, c.b};
  int d = 0;
  for (int i = 0; i < 3; ++i)
    d = std::max(d, std::abs(int((px >> (16 - 8 * i)) & 255) - int(std::lround(rgb[i] * 255))));
  return d;
}

// A translucent colour as it shows over an opaque one.
inline tarvo::Color over(const tarvo::Color& c, const tarvo::Color& bg) {
  auto mix = [&](double a, double b) { return a * c.a + b * (1 - c.a); };
  return {mix(c.r, bg.r), mix(c.g, bg.g), mix(c.b, bg.b), 1};
}

// Writes the window to <build>/<name>_<scale>x.png and answers its picture.
inline tarvo::ImageRef shoot(tarvo::Window& window, const std::string& name, double scale) {
  const std::string path =
      std::string(TARVO_BINARY_DIR) + "/" + name + "_" + std::to_string(int(scale)) + "x.png";
  EXPECT_TRUE(window.snapshotPNG(path)) << path;
  return window.render();
}

}  // namespace snapshottest
