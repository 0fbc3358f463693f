// Masked over: s = src * mask, then s + under * (255 - alpha of s), each
// product rounded as pixman rounds it, the sum saturated; SSE2, two pixels
// per 128-bit register of 16-bit lanes.
#include "platform/ui/MaskedOver.h"

#include <emmintrin.h>

#include <algorithm>

namespace tarvo {
namespace {

// x * a / 255 on 16-bit lanes: (t + (t >> 8)) >> 8 with t = x * a + 128.
inline __m128i mulUn8(__m128i x, __m128i a) {
  const __m128i t = _mm_adds_epu16(_mm_mullo_epi16(x, a), _mm_set1_epi16(0x80));
  return _mm_mulhi_epu16(t, _mm_set1_epi16(0x0101));
}

inline __m128i inOver(__m128i src, __m128i under, __m128i mask) {
  const __m128i s = mulUn8(src, mask);
  const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0xFF), 0xFF);
  return _mm_adds_epu8(s, mulUn8(under, _mm_xor_si128(alpha, _mm_set1_epi16(0xFF))));
}

}  // namespace

std::uint8_t MaskedOver::maskOf(double opacity) {
  // The colour's 16-bit alpha, of which pixman takes the high byte.
  return std::uint8_t(std::uint16_t(std::clamp(opacity, 0.0, 1.0) * 65535.0 + 0.5) >> 8);
}

void MaskedOver::composite(std::uint32_t* dst, const std::uint32_t* src, const std::uint32_t* under, int n,
                           std::uint8_t mask) {
  const __m128i zero = _mm_setzero_si128(), m = _mm_set1_epi16(mask);
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(under + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(s, zero)) == 0xFFFF) {  // clear: what lies under shows
      if (under != dst) _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), u);
      continue;
    }
    const __m128i lo = inOver(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(u, zero), m);
    const __m128i hi = inOver(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(u, zero), m);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_packus_epi16(lo, hi));
  }
  for (; i < n; ++i) {
    const __m128i one = inOver(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(src[i])), zero),
                               _mm_unpacklo_epi8(_mm_cvtsi32_si128(int(under[i])), zero), m);
    dst[i] = std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(one, zero)));
  }
}

}  // namespace tarvo
