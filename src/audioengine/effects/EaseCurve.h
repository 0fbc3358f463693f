// The eased curve E(u) = sin((90u + 270) degrees) + 1 that shapes 0..1 effect
// parameters: 0 -> 0, 1 -> 1, zero slope at 0. The angle is formed in single
// precision and pi is the 14-digit value, so repeated use (E(E(u))) matches the
// values the effect designs were tuned with.
#pragma once

#include <cmath>

inline double easeCurve(double u) {
  const float degrees = 90.0f * static_cast<float>(u) + 270.0f;
  return std::sin(static_cast<double>(degrees) * 3.1415926535897 / 180.0) + 1.0;
}
