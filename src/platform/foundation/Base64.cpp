// Base64 decoding: see Base64.h.
#include "platform/foundation/Base64.h"

#include <cstdint>

namespace tarvo {

namespace {

// Turns base64 letters into bytes, gathering four 6-bit values into 24 bits and emitting three
// bytes per group. The -1 for a foreign character makes decode give up on the whole text. Padding
// may be left out, so "TQ" decodes like "TQ==", but when present it must complete the last group.
int value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

std::optional<std::string> Base64::decode(std::string_view text) {
  std::string out;
  out.reserve(text.size() / 4 * 3);
  uint32_t bits = 0;
  int count = 0;
  int padding = 0;
  for (char c : text) {
    if (c == ' ' || c == '\n' || c == '\r' || c == '\t') continue;
    if (c == '=') {
      ++padding;
      continue;
    }
    const int v = value(c);
    if (v < 0 || padding > 0) return std::nullopt;  // a letter after the padding
    // "TWFu" gives 19, 22, 5, 46, which pack to 0x4D616E: the bytes of "Man".
    bits = (bits << 6) | static_cast<uint32_t>(v);
    if (++count == 4) {
      out.push_back(static_cast<char>((bits >> 16) & 0xff));
      out.push_back(static_cast<char>((bits >> 8) & 0xff));
      out.push_back(static_cast<char>(bits & 0xff));
      bits = 0;
      count = 0;
    }
  }
  // What is left: 2 letters give one byte, 3 give two; 1 is not base64.
  if (count == 1 || padding > 2 || (padding > 0 && count + padding != 4)) return std::nullopt;
  // Two letters carry 12 bits, one byte and four spare bits: "TQ" packs to 1232, and 1232 >> 4 is
  // 77, 'M'.
  if (count == 2) out.push_back(static_cast<char>((bits >> 4) & 0xff));
  if (count == 3) {
    out.push_back(static_cast<char>((bits >> 10) & 0xff));
    out.push_back(static_cast<char>((bits >> 2) & 0xff));
  }
  return out;
}

}  // namespace tarvo
