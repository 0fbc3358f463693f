/*
 * Filters typed text into a kit name in one pass over its bytes: decode() checks one UTF-8
 * sequence at a time, and clean() drops it, copies it or stops there.
 */
#include "importexport/import/KitName.h"

namespace KitName {

namespace {

// Length of the UTF-8 sequence at s[i] and its code point; 0 when invalid.
size_t decode(const std::string& s, size_t i, char32_t& cp) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[i + k]); };
  const unsigned char c = b(0);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (n == 0 || i + n > s.size()) return 0;
  cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
  for (size_t k = 1; k < n; ++k) {
    if ((b(k) & 0xc0) != 0x80) return 0;
    cp = (cp << 6) | (b(k) & 0x3f);
  }
  const char32_t min[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Refuses overlong forms, surrogates and values past U+10FFFF: C0 80 decodes to 0, below the
  // 0x80 minimum for two bytes.
  if (cp < min[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return n;
}

}  // namespace

std::string clean(const std::string& typed) {
  std::string out;
  size_t units = 0;
  for (size_t i = 0; i < typed.size();) {
    char32_t cp = 0;
    const size_t n = decode(typed, i, cp);
    if (n == 0) {
      ++i;
      continue;
    }
    if (cp != U'-') {
      const size_t w = cp >= 0x10000 ? 2 : 1;
      // Stops rather than skips: after 12 units an emoji ends the name, even if a one-unit
      // character follows.
      if (units + w > kMaxUnits) break;
      units += w;
      out.append(typed, i, n);
    }
    i += n;
  }
  return out;
}

}  // namespace KitName
