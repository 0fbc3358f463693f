// Masked over: s = src * mask, then s + under * (255 - alpha of s), each
// product rounded as pixman rounds it, the sum saturated; two pixels per
// 128-bit register of 16-bit lanes with SSE2, four per 256-bit one with AVX2
// where the processor has it (the lanes' arithmetic is the same).
#include "platform/ui/MaskedOver.h"

#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>

#include "platform/ui/VectorUnits.h"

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

void compositeSse2(std::uint32_t* dst, const std::uint32_t* src, const std::uint32_t* under, int n,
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

TARVO_AVX2 inline __m256i mulUn8(__m256i x, __m256i a) {
  const __m256i t = _mm256_adds_epu16(_mm256_mullo_epi16(x, a), _mm256_set1_epi16(0x80));
  return _mm256_mulhi_epu16(t, _mm256_set1_epi16(0x0101));
}

TARVO_AVX2 inline __m256i inOver(__m256i src, __m256i under, __m256i mask) {
  const __m256i s = mulUn8(src, mask);
  const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s, 0xFF), 0xFF);
  return _mm256_adds_epu8(s, mulUn8(under, _mm256_xor_si256(alpha, _mm256_set1_epi16(0xFF))));
}

// Eight pixels a step; unpacking and packing work within each 128-bit half,
// so the pixels come back in their order. The rest go by the SSE2 loop.
TARVO_AVX2 void compositeAvx2(std::uint32_t* dst, const std::uint32_t* src, const std::uint32_t* under, int n,
                              std::uint8_t mask) {
  const __m256i zero = _mm256_setzero_si256(), m = _mm256_set1_epi16(mask);
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    const __m256i u = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(under + i));
    if (_mm256_testz_si256(s, s)) {  // clear: what lies under shows
      if (under != dst) _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), u);
      continue;
    }
    const __m256i lo = inOver(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(u, zero), m);
    const __m256i hi = inOver(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(u, zero), m);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
  }
  if (i < n) compositeSse2(dst + i, src + i, under + i, n - i, mask);
}

}  // namespace

std::uint8_t MaskedOver::maskOf(double opacity) {
  // The colour's 16-bit alpha, of which pixman takes the high byte.
  return std::uint8_t(std::uint16_t(std::clamp(opacity, 0.0, 1.0) * 65535.0 + 0.5) >> 8);
}

void MaskedOver::composite(std::uint32_t* dst, const std::uint32_t* src, const std::uint32_t* under, int n,
                           std::uint8_t mask) {
  if (VectorUnits::width() == VectorUnits::Width::Avx2)
    compositeAvx2(dst, src, under, n, mask);
  else
    compositeSse2(dst, src, under, n, mask);
}

}  // namespace tarvo
