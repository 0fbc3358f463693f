// An RGBA colour with components in 0..1 (not premultiplied).
#pragma once

#include <cstdint>

namespace tarvo {

// A plain value type whose helpers build colours at compile time; components are stored as given,
// without clamping to the range.
struct Color {
  double r = 0, g = 0, b = 0, a = 0;

  constexpr Color() = default;
  constexpr Color(double red, double green, double blue, double alpha = 1)
      : r(red), g(green), b(blue), a(alpha) {}
  static constexpr Color clear() { return {0, 0, 0, 0}; }
  static constexpr Color black() { return {0, 0, 0, 1}; }
  static constexpr Color white() { return {1, 1, 1, 1}; }
  static constexpr Color gray(double w, double alpha = 1) { return {w, w, w, alpha}; }
  // 0xRRGGBB with the given alpha.
  static constexpr Color rgb(uint32_t v, double alpha = 1) {
    // For example, 0xFF8000 gives r = 1, g = 128/255 (about 0.5) and b = 0; bits above the low 24
    // are ignored.
    return {((v >> 16) & 0xFF) / 255.0, ((v >> 8) & 0xFF) / 255.0, (v & 0xFF) / 255.0, alpha};
  }
  constexpr Color withAlpha(double alpha) const { return {r, g, b, alpha}; }
  // Looks at alpha alone, so a colour can be clear without being equal to clear().
  constexpr bool isClear() const { return a <= 0; }
  bool operator==(const Color&) const = default;
};

}  // namespace tarvo
