// Pixman's "over" through a solid mask, with its rounding: what Cairo gives
// painting an offscreen surface with an opacity (cairo_paint_with_alpha), for
// drawing that stands in for that paint and must give the same pixels.
#pragma once

#include <cstdint>

namespace tarvo {

class MaskedOver {
 public:
  // The mask byte Cairo paints with for an opacity.
  static std::uint8_t maskOf(double opacity);
  // dst[i] = src[i] through `mask`, over under[i]: n premultiplied ARGB
  // pixels, with the loops of VectorUnits::width(). `under` may be `dst`
  // (painting over it) and `src` may be `dst` too (a surface's pixels faded
  // onto others in place).
  static void composite(std::uint32_t* dst, const std::uint32_t* src, const std::uint32_t* under, int n,
                        std::uint8_t mask);
};

}  // namespace tarvo
