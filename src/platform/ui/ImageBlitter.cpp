// Transformed image blit: for each destination pixel centre inside the
// transformed rectangle (and the clip), the inverse transform gives a source
// position, sampled bilinearly in 16.16 fixed point with transparent texels
// outside the image (which also antialiases the edges), scaled by the opacity
// and composited with the premultiplied "over" operator, with SSE2 (a still
// picture's kept samples eight pixels a step with AVX2 where the processor
// has it; the blend loop itself gained nothing from AVX2: its texel fetches
// and addressing are the cost, and they stay one pixel at a time). Sources
// are read in place, never copied: the samples whose four texels lie inside
// the image (all of a row but its ends) read them with no bounds checks, and
// the few at its edges read transparent texels beyond them. Only the pixels
// whose samples reach the octagon around the image's visible texels (their
// box with the corners cut along the diagonals, found once and kept on the
// source surface, which is therefore taken as unchanging once drawn) are
// visited, and on a row that steps along the image's rows, not those whose
// four texels all lie in a long run of clear ones (a vignette's middle),
// where the blend would leave the pixel as it is. An RGB24 image (a decoded
// JPEG) is drawn as opaque, whatever its texels' unused byte holds. Each visited
// pixel takes the same arithmetic, without branches: a shaded picture turns
// from transparent to flat to blended texels and back every few pixels, and
// the mispredicted branches of special cases cost more than the arithmetic
// they saved (the arithmetic gives those cases' pixels exactly). An image placed 1:1 on
// whole pixels is composited row by row without sampling, four texels at a
// time, its rows' clear runs not read. Rectangle fills
// write whole pixels directly, blend the partly covered edge pixels, and
// compute each row's colours once per coverage.
#include "platform/ui/ImageBlitter.h"

#include <cairo.h>
#include <emmintrin.h>
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/ui/VectorUnits.h"

namespace tarvo {
namespace {

inline uint32_t scale(uint32_t c, uint32_t w) {  // w in 0..256
  return ((((c & 0xFF00FFu) * w) >> 8) & 0xFF00FFu) | ((((c >> 8) & 0xFF00FFu) * w) & 0xFF00FF00u);
}

inline uint32_t over(uint32_t src, uint32_t dst, uint32_t alpha256) {
  if (alpha256 < 256) src = scale(src, alpha256);
  uint32_t sa = src >> 24;
  if (sa == 0) return dst;
  if (sa == 255) return src;
  return src + scale(dst, 256 - (sa + (sa >> 7)));
}

// Weight pairs for the SSE2 sampler: row w holds 256 - w in lanes 0..3 and w
// in lanes 4..7 (w in 0..256), so one load gives the horizontal weights and
// two shuffles the vertical ones.
struct WeightTable {
  alignas(16) int16_t lanes[257][8];
  WeightTable() {
    for (int w = 0; w <= 256; ++w)
      for (int i = 0; i < 8; ++i) lanes[w][i] = int16_t(i < 4 ? 256 - w : w);
  }
};
const WeightTable kWeights;

inline __m128i weightPair(uint32_t w) {
  return _mm_load_si128(reinterpret_cast<const __m128i*>(kWeights.lanes[w]));
}

// The bilinear sample of the 2x2 texels, scaled by the opacity when kAlpha,
// in the low four 16-bit lanes (t0 = top-left and top-right, adjacent in the
// row, t1 = the pair below).
template <bool kAlpha>
inline __m128i sample(uint64_t t0, uint64_t t1, uint32_t wx, uint32_t wy, __m128i alpha) {
  const __m128i zero = _mm_setzero_si128();
  __m128i top = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(t0)), zero);
  __m128i bot = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(t1)), zero);
  __m128i wv = weightPair(wy);
  __m128i v = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, _mm_shuffle_epi32(wv, 0x00)),
                                           _mm_mullo_epi16(bot, _mm_shuffle_epi32(wv, 0xFF))),
                             8);
  __m128i m = _mm_mullo_epi16(v, weightPair(wx));
  __m128i h = _mm_srli_epi16(_mm_add_epi16(m, _mm_srli_si128(m, 8)), 8);
  if (kAlpha) h = _mm_srli_epi16(_mm_mullo_epi16(h, alpha), 8);
  return h;
}

// Premultiplied "over" of two samples (16-bit lanes, one pixel per half)
// onto two destination pixels. The colour never exceeds the alpha
// (premultiplied texels, the same rounding on every channel), so alpha 0
// keeps the destination as it is and alpha 255 replaces it, both exactly.
inline __m128i overLanes(__m128i h, __m128i d) {  // d: the destination pixels in 16-bit lanes
  const __m128i sa = _mm_shufflehi_epi16(_mm_shufflelo_epi16(h, 0xFF), 0xFF);
  const __m128i keep = _mm_sub_epi16(_mm_sub_epi16(_mm_set1_epi16(256), sa), _mm_srli_epi16(sa, 7));
  return _mm_add_epi16(h, _mm_srli_epi16(_mm_mullo_epi16(d, keep), 8));
}

// The same over four destination pixels: the samples of the first two in
// `lo`, of the last two in `hi`.
inline __m128i overFour(__m128i lo, __m128i hi, const uint32_t* dst) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst));
  return _mm_packus_epi16(overLanes(lo, _mm_unpacklo_epi8(d, zero)), overLanes(hi, _mm_unpackhi_epi8(d, zero)));
}

inline uint64_t overPair(__m128i h, uint64_t dst) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i d = _mm_unpacklo_epi8(_mm_cvtsi64_si128(int64_t(dst)), zero);
  return uint64_t(_mm_cvtsi128_si64(_mm_packus_epi16(overLanes(h, d), zero)));
}

struct Source {
  const uint8_t* data;  // the image's pixel (0, 0)
  int stride, w, h;
};

// An RGB24 source's texels with their unused byte made opaque alpha.
constexpr uint64_t kOpaqueTexels = 0xFF000000FF000000ull;

// The box of the image's visible texels, outside which nothing need be
// sampled, kept on the surface itself so that it lives exactly as long.
const cairo_user_data_key_t kVisibleKey{};

struct Visible {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // visible texels: [x0, x1) x [y0, y1), image pixels
  // The visible texels' extent along the diagonals: x + y in [sum0, sum1],
  // x - y in [diff0, diff1]. With the box it bounds an octagon, which cuts
  // the corners off a round picture's box.
  int sum0 = 0, sum1 = 0, diff0 = 0, diff1 = 0;
  // Per image row of an ARGB32 image, its longest run of clear texels
  // between visible ones ([first, second), empty when none; all the columns
  // when it has no visible texel): a vignette's clear middle, say.
  std::vector<std::pair<int, int>> clearRuns;
};

constexpr std::pair<int, int> kAllClear{INT32_MIN / 2, INT32_MAX / 2};

// Runs of clear texels shorter than this are not worth a row's extra work.
constexpr int kMinClearRun = 16;

const Visible* visibleTexels(cairo_surface_t* src) {
  if (auto* known = static_cast<const Visible*>(cairo_surface_get_user_data(src, &kVisibleKey))) return known;
  int w = cairo_image_surface_get_width(src), h = cairo_image_surface_get_height(src);
  auto visible = std::make_unique<Visible>();
  const uint8_t* sdata = cairo_image_surface_get_data(src);
  int sstride = cairo_image_surface_get_stride(src);
  int x0 = w, y0 = h, x1 = 0, y1 = 0;
  int sum0 = w + h, sum1 = -1, diff0 = w, diff1 = -h;
  const bool opaque = cairo_image_surface_get_format(src) == CAIRO_FORMAT_RGB24;
  if (opaque) {  // every texel shows, whatever its unused byte holds
    x0 = y0 = 0, x1 = w, y1 = h;
    sum0 = 0, sum1 = w + h - 2, diff0 = 1 - h, diff1 = w - 1;
  } else {
    visible->clearRuns.assign(size_t(h), {0, 0});
  }
  for (int y = 0; y < h && !opaque; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(sdata + size_t(y) * sstride);
    int first = 0, last = w;
    auto& run = visible->clearRuns[size_t(y)];
    while (first < w && row[first] == 0) ++first;
    if (first == w) {
      run = kAllClear;
      continue;
    }
    while (row[last - 1] == 0) --last;
    x0 = std::min(x0, first), x1 = std::max(x1, last), y0 = std::min(y0, y), y1 = y + 1;
    sum0 = std::min(sum0, first + y), sum1 = std::max(sum1, last - 1 + y);
    diff0 = std::min(diff0, first - y), diff1 = std::max(diff1, last - 1 - y);
    for (int x = first; x < last;) {
      if (row[x] != 0) {
        ++x;
        continue;
      }
      const int start = x;
      while (row[x] == 0) ++x;  // a visible texel ends the row
      if (x - start > run.second - run.first) run = {start, x};
    }
    if (run.second - run.first < kMinClearRun) run = {0, 0};
  }
  visible->x0 = x0, visible->y0 = y0, visible->x1 = x1, visible->y1 = y1;
  visible->sum0 = sum0, visible->sum1 = sum1, visible->diff0 = diff0, visible->diff1 = diff1;
  if (cairo_surface_set_user_data(src, &kVisibleKey, visible.get(),
                                  [](void* p) { delete static_cast<Visible*>(p); }) != CAIRO_STATUS_SUCCESS)
    return nullptr;
  return visible.release();
}

// One destination row from x to xend, the source position starting at
// (fx, fy) and stepping (dx, dy), all 16.16 fixed point; two pixels per step.
// kOpaqueSource: an RGB24 image, whose texels' unused byte is taken as opaque.
template <bool kAlpha, bool kOpaqueTarget, bool kOpaqueSource>
void blendRow(uint32_t* row, int x, int xend, int64_t fx, int64_t fy, int64_t dx, int64_t dy,
              const Source& src, uint32_t a256) {
  const __m128i alpha = _mm_set1_epi16(short(a256));
  const unsigned sw = unsigned(src.w), sh = unsigned(src.h);
  const size_t stride = size_t(src.stride);
  // A sample reads the texels (i, i + 1) x (j, j + 1) from its top-left one
  // (i, j): those that touch the image have i and j from -1 to its size
  // less one. The position moves in a straight line, so once both ends of
  // the span touch it, every pixel between does; and the pixels whose four
  // texels all lie inside it are a run between the row's ends.
  auto touches = [&](int64_t sx, int64_t sy) {
    return unsigned(int(sx >> 16) + 1) <= sw && unsigned(int(sy >> 16) + 1) <= sh;
  };
  auto inside = [&](int64_t sx, int64_t sy) {
    return unsigned(int(sx >> 16)) < sw - 1 && unsigned(int(sy >> 16)) < sh - 1;
  };
  for (; x < xend && !touches(fx, fy); ++x) fx += dx, fy += dy;
  while (xend > x && !touches(fx + dx * (xend - 1 - x), fy + dy * (xend - 1 - x))) --xend;
  auto texels = [&](int64_t sx, int64_t sy, uint64_t& t0, uint64_t& t1) {
    const uint8_t* p = src.data + size_t(int(sy >> 16)) * stride + size_t(int(sx >> 16)) * 4;
    std::memcpy(&t0, p, 8);
    std::memcpy(&t1, p + stride, 8);
    if (kOpaqueSource) t0 |= kOpaqueTexels, t1 |= kOpaqueTexels;
  };
  // At the image's edges: transparent beyond them (an opaque image's edge
  // texels repeated).
  auto edgeTexels = [&](int64_t sx, int64_t sy, uint64_t& t0, uint64_t& t1) {
    const int i = int(sx >> 16), j = int(sy >> 16);
    auto at = [&](int u, int v) -> uint64_t {
      if (kOpaqueSource)  // the edge texels repeat beyond the edges
        u = std::clamp(u, 0, int(sw) - 1), v = std::clamp(v, 0, int(sh) - 1);
      else if (unsigned(u) >= sw || unsigned(v) >= sh)
        return 0;
      uint32_t c;
      std::memcpy(&c, src.data + size_t(v) * stride + size_t(u) * 4, 4);
      return kOpaqueSource ? c | 0xFF000000u : c;
    };
    t0 = at(i, j) | at(i + 1, j) << 32;
    t1 = at(i, j + 1) | at(i + 1, j + 1) << 32;
  };
  auto weight = [](int64_t v) { return uint32_t((v >> 8) & 0xFF); };
  const uint64_t opaque = kOpaqueTarget ? 0xFF000000FF000000ull : 0;
  auto edgePixel = [&](int px, int64_t sx, int64_t sy) {
    uint64_t a0, a1;
    edgeTexels(sx, sy, a0, a1);
    row[px] = uint32_t(overPair(sample<kAlpha>(a0, a1, weight(sx), weight(sy), alpha), row[px]) | opaque);
  };
  int inEnd = xend;  // [x, inEnd): the run whose texels lie inside
  for (; x < xend && !inside(fx, fy); ++x, fx += dx, fy += dy) edgePixel(x, fx, fy);
  while (inEnd > x && !inside(fx + dx * (inEnd - 1 - x), fy + dy * (inEnd - 1 - x))) --inEnd;
  for (int k = inEnd; k < xend; ++k) edgePixel(k, fx + dx * (k - x), fy + dy * (k - x));
  xend = inEnd;
  for (; x + 2 <= xend; x += 2, fx += 2 * dx, fy += 2 * dy) {
    uint64_t a0, a1, b0, b1;
    texels(fx, fy, a0, a1);
    texels(fx + dx, fy + dy, b0, b1);
    const __m128i h = _mm_unpacklo_epi64(sample<kAlpha>(a0, a1, weight(fx), weight(fy), alpha),
                                         sample<kAlpha>(b0, b1, weight(fx + dx), weight(fy + dy), alpha));
    uint64_t dst;
    std::memcpy(&dst, row + x, 8);
    dst = overPair(h, dst) | opaque;
    std::memcpy(row + x, &dst, 8);
  }
  if (x < xend) {
    uint64_t a0, a1;
    texels(fx, fy, a0, a1);
    const uint32_t out =
        uint32_t(overPair(sample<kAlpha>(a0, a1, weight(fx), weight(fy), alpha), row[x]) | opaque);
    row[x] = out;
  }
}

// Four texels scaled by the opacity and laid "over" four destination pixels,
// with the arithmetic of over(): the picture's clear stretches pass by.
template <bool kOpaqueTarget, bool kOpaqueSource>
inline void overFourWithAlpha(uint32_t* dst, const uint32_t* texels, __m128i alpha) {
  const __m128i zero = _mm_setzero_si128();
  __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels));
  if (kOpaqueSource)
    c = _mm_or_si128(c, _mm_set1_epi32(int(0xFF000000u)));
  else if (_mm_movemask_epi8(_mm_cmpeq_epi32(c, zero)) == 0xFFFF)
    return;
  const __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(c, zero), alpha), 8);
  const __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(c, zero), alpha), 8);
  __m128i out = overFour(lo, hi, dst);
  if (kOpaqueTarget) out = _mm_or_si128(out, _mm_set1_epi32(int(0xFF000000u)));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), out);
}

// n texels over n destination pixels (whole-pixel placement at 1:1).
template <bool kAlpha, bool kOpaqueTarget, bool kOpaqueSource>
void overRow(uint32_t* dst, const uint32_t* texels, int n, uint32_t a256) {
  int i = 0;
  if (kAlpha) {  // a shadow or a faded picture: every texel blends
    const __m128i alpha = _mm_set1_epi16(short(a256));
    for (; i + 4 <= n; i += 4) overFourWithAlpha<kOpaqueTarget, kOpaqueSource>(dst + i, texels + i, alpha);
  }
  if (kOpaqueSource) {
    for (; i < n; ++i)
      dst[i] = kAlpha ? over(texels[i] | 0xFF000000u, dst[i], a256) | (kOpaqueTarget ? 0xFF000000u : 0u)
                      : texels[i] | 0xFF000000u;
    return;
  }
  if (!kAlpha) {  // four at a time where they are all clear or all opaque
    const __m128i opaque = _mm_set1_epi32(int(0xFF000000u));
    for (; i + 4 <= n; i += 4) {
      __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(texels + i));
      int alphas = _mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(c, opaque), opaque));
      if (alphas == 0xFFFF) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), c);
        continue;
      }
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(c, _mm_setzero_si128())) == 0xFFFF) continue;
      for (int j = i; j < i + 4; ++j)
        if (texels[j] != 0) dst[j] = over(texels[j], dst[j], 256) | (kOpaqueTarget ? 0xFF000000u : 0u);
    }
  }
  for (; i < n; ++i) {
    uint32_t c = texels[i];
    if (c == 0) continue;
    if (!kAlpha && (c >> 24) == 0xFF)
      dst[i] = c;
    else
      dst[i] = over(c, dst[i], kAlpha ? a256 : 256) | (kOpaqueTarget ? 0xFF000000u : 0u);
  }
}

// dst = src + dst * keep / 256 over a run of pixels, four at a time.
void blendRun(uint32_t* dst, int n, uint32_t src, uint32_t keep) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i k = _mm_set1_epi16(short(keep));
  const __m128i s4 = _mm_set1_epi32(int(src));
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
    __m128i lo = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), k), 8);
    __m128i hi = _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), k), 8);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_add_epi8(_mm_packus_epi16(lo, hi), s4));
  }
  for (; i < n; ++i) dst[i] = src + scale(dst[i], keep);
}

// std::floor for the values met here (far inside the 64-bit range), without
// the rounding sequence that x86-64 without SSE4.1 needs.
inline double floorOf(double v) {
  const double t = double(int64_t(v));
  return t > v ? t - 1 : t;
}

// 16.16 fixed point, rounded.
inline int64_t fixed(double v) {
  return int64_t(floorOf(v * 65536 + 0.5));
}

// On one source axis, the pixels k of row y whose sample position
// s = base + perRow * y + k * step lies in [lo, hi): solved once per draw as
// bounds linear in y, so a row costs no division.
class Slab {
 public:
  Slab(double base, double perRow, double step, double lo, double hi) {
    flat_ = std::fabs(step) < 1e-12;
    if (flat_) {  // the same position along the whole row
      base_ = base, perRow_ = perRow, lo_ = lo, hi_ = hi;
      return;
    }
    double inv = 1 / step;
    a0_ = (lo - base) * inv, b0_ = (hi - base) * inv, slope_ = -perRow * inv;
    if (inv < 0) std::swap(a0_, b0_);
  }
  void narrow(int y, double& kmin, double& kmax) const {
    if (flat_) {
      double s = base_ + perRow_ * y;
      if (s < lo_ || s >= hi_) kmax = -1;
      return;
    }
    double a = a0_ + slope_ * y, b = b0_ + slope_ * y;
    // Bounds beyond the row (a position step near zero) are clamped before
    // the whole-number conversion.
    a = std::clamp(a, -1e9, 1e9), b = std::clamp(b, -1e9, 1e9);
    kmin = std::max(kmin, floorOf(a)), kmax = std::min(kmax, -floorOf(-b) + 1);
  }

 private:
  bool flat_ = false;
  double a0_ = 0, b0_ = 0, slope_ = 0, base_ = 0, perRow_ = 0, lo_ = 0, hi_ = 0;
};

// The pixels [skipA, skipB) of the span [xbeg, xend) of a row whose samples
// step along an image row (source position fx + dx * (x - xbeg), dx > 0, at
// the fixed height fy) that read only clear texels: both texel columns of
// each within the clear runs of both texel rows. skipA = skipB = xend when
// there are too few.
void clearSpan(const Visible& v, int64_t fx, int64_t fy, int64_t dx, int xbeg, int xend, int& skipA,
               int& skipB) {
  const int rows = int(v.clearRuns.size());
  const int j = int(fy >> 16);
  // A texel row outside the image is clear throughout.
  auto runOf = [&](int r) { return r < 0 || r >= rows ? kAllClear : v.clearRuns[size_t(r)]; };
  const auto a = runOf(j), b = runOf(j + 1);
  const int64_t lo = std::max(a.first, b.first), hi = std::min(a.second, b.second);  // texel columns
  // A sample reads columns i and i + 1, i = fx >> 16: both clear for i in [lo, hi - 1).
  if (hi - 1 - lo < kMinClearRun) return;
  const int64_t first = lo * 65536, end = (hi - 1) * 65536;  // fx in [first, end)
  auto at = [&](int64_t k) { return fx + dx * k; };
  int64_t k0 = at(0) >= first ? 0 : (first - at(0) + dx - 1) / dx;
  int64_t k1 = at(0) >= end ? 0 : (end - at(0) + dx - 1) / dx;  // the first k with at(k) >= end
  k0 = std::min<int64_t>(k0, xend - xbeg), k1 = std::min<int64_t>(k1, xend - xbeg);
  if (k1 - k0 < kMinClearRun) return;
  skipA = xbeg + int(k0), skipB = xbeg + int(k1);
}

// A still picture's samples, kept for a picture drawn again and again in the
// same place over pixels that change (the home page's vignette over its
// drifting stage): what each pixel gets from the picture (its bilinear
// sample scaled by the opacity) does not depend on the pixel under it, nor
// on how the clip cuts the row, so it is computed once per block of device
// pixels, as the blend of the picture over a transparent block, and then
// composited by the same "over" as the blend itself: the same pixels. The
// samples are kept on the source surface for the placement they were made
// for (the transform to the target, the opacity and the target's size) and
// dropped when it draws elsewhere; all pictures' blocks together stay within
// kMaxKeptBytes (a picture at the bound lets its least recently used block
// go; one with none blends directly).
constexpr int kKeptBlock = 64;
constexpr size_t kKeptBlockBytes = size_t(kKeptBlock) * kKeptBlock * 4;
constexpr size_t kMaxKeptBytes = size_t(4) << 20;
std::atomic<size_t> keptBytes{0};  // freed with their pictures, perhaps on another thread

struct KeptSamples {
  struct Block {
    std::vector<uint32_t> samples;  // kKeptBlock x kKeptBlock
    uint64_t used = 0;              // the picture's draw that last used it
    bool clear = false;             // every sample is clear: nothing to composite
    // The samples from the block's row `row` and column `column` on.
    uint32_t* at(int column, int row) { return samples.data() + size_t(row) * kKeptBlock + size_t(column); }
  };
  double placement[9] = {};  // the transform to the target, the opacity and the target's size
  // The target's blocks row by row, null where none is made: found by
  // position, since a frame looks up every block its damage touches.
  std::vector<std::unique_ptr<Block>> blocks;
  int columns = 0, rows = 0;
  size_t made = 0;
  uint64_t draws = 0;
  ~KeptSamples() { keptBytes -= made * kKeptBlockBytes; }
  void clear() {
    keptBytes -= made * kKeptBlockBytes;
    blocks.clear();
    made = 0;
  }
  // Drops every block and takes the new placement, whose target size gives the grid.
  void place(const double (&p)[9]) {
    clear();
    std::copy(p, p + 9, placement);
    columns = int(std::ceil(p[7] / kKeptBlock)), rows = int(std::ceil(p[8] / kKeptBlock));
    blocks.resize(size_t(columns) * size_t(rows));
  }
  std::unique_ptr<Block>* slot(int column, int row) {
    if (column < 0 || row < 0 || column >= columns || row >= rows) return nullptr;
    return &blocks[size_t(row) * size_t(columns) + size_t(column)];
  }
  // Lets the least recently used block go; false when there is none.
  bool dropOldest() {
    std::unique_ptr<Block>* oldest = nullptr;
    for (auto& b : blocks)
      if (b && (!oldest || b->used < (*oldest)->used)) oldest = &b;
    if (!oldest) return false;
    oldest->reset();
    --made;
    keptBytes -= kKeptBlockBytes;
    return true;
  }
};

const cairo_user_data_key_t kKeptKey{};

// The picture's kept samples when it was last drawn in the same placement
// (anew, with none yet, when not: the placement is noted for the next draw).
KeptSamples* keptSamples(cairo_surface_t* src, const double (&placement)[9]) {
  auto* kept = static_cast<KeptSamples*>(cairo_surface_get_user_data(src, &kKeptKey));
  if (!kept) {
    auto made = std::make_unique<KeptSamples>();
    if (cairo_surface_set_user_data(src, &kKeptKey, made.get(),
                                    [](void* p) { delete static_cast<KeptSamples*>(p); }) != CAIRO_STATUS_SUCCESS)
      return nullptr;
    kept = made.release();
  }
  if (std::equal(placement, placement + 9, kept->placement)) {
    ++kept->draws;
    return kept;
  }
  kept->place(placement);
  return nullptr;
}

// Composites kept samples over n destination pixels, four at a time.
void overKept(uint32_t* dst, const uint32_t* samples, int n) {
  const __m128i zero = _mm_setzero_si128();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(h, zero)) == 0xFFFF) continue;  // nothing of the picture here
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i),
                     overFour(_mm_unpacklo_epi8(h, zero), _mm_unpackhi_epi8(h, zero), dst + i));
  }
  for (; i < n; ++i)
    if (samples[i] != 0)
      dst[i] = uint32_t(overPair(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(samples[i])), zero), dst[i]));
}

// overLanes() on twice the lanes.
TARVO_AVX2 inline __m256i overLanes(__m256i h, __m256i d) {
  const __m256i sa = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(h, 0xFF), 0xFF);
  const __m256i keep =
      _mm256_sub_epi16(_mm256_sub_epi16(_mm256_set1_epi16(256), sa), _mm256_srli_epi16(sa, 7));
  return _mm256_add_epi16(h, _mm256_srli_epi16(_mm256_mullo_epi16(d, keep), 8));
}

// overKept() eight pixels a step, with AVX2; unpacking and packing work within
// each 128-bit half, so the pixels come back in their order.
TARVO_AVX2 void overKeptAvx2(uint32_t* dst, const uint32_t* samples, int n) {
  const __m256i zero = _mm256_setzero_si256();
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    const __m256i h = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples + i));
    if (_mm256_testz_si256(h, h)) continue;  // nothing of the picture here
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
    const __m256i lo = overLanes(_mm256_unpacklo_epi8(h, zero), _mm256_unpacklo_epi8(d, zero));
    const __m256i hi = overLanes(_mm256_unpackhi_epi8(h, zero), _mm256_unpackhi_epi8(d, zero));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), _mm256_packus_epi16(lo, hi));
  }
  overKept(dst + i, samples + i, n - i);
}

// Frees a clip list fetched here (and not one the caller lent).
struct OwnedClip {
  cairo_rectangle_list_t* list = nullptr;
  ~OwnedClip() {
    if (list) cairo_rectangle_list_destroy(list);
  }
};

bool imageTarget(cairo_t* cr, cairo_surface_t** target) {
  *target = cairo_get_group_target(cr);
  if (cairo_surface_get_type(*target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  cairo_format_t tf = cairo_image_surface_get_format(*target);
  return (tf == CAIRO_FORMAT_ARGB32 || tf == CAIRO_FORMAT_RGB24) &&
         cairo_get_operator(cr) == CAIRO_OPERATOR_OVER;
}

}  // namespace

cairo_rectangle_list_t* ImageBlitter::copyDeviceClip(cairo_t* cr) {
  cairo_save(cr);
  cairo_identity_matrix(cr);
  cairo_rectangle_list_t* clips = cairo_copy_clip_rectangle_list(cr);
  cairo_restore(cr);
  if (clips->status != CAIRO_STATUS_SUCCESS) {
    cairo_rectangle_list_destroy(clips);
    return nullptr;
  }
  return clips;
}

bool ImageBlitter::draw(cairo_t* cr, cairo_surface_t* src, const Rect& dest, double alpha,
                        const cairo_rectangle_list_t* clip, bool keepSamples) {
  cairo_surface_t* target = nullptr;
  if (!imageTarget(cr, &target) || dest.isEmpty()) return false;
  if (cairo_surface_get_type(src) != CAIRO_SURFACE_TYPE_IMAGE) return false;
  const cairo_format_t sf = cairo_image_surface_get_format(src);
  if (sf != CAIRO_FORMAT_ARGB32 && sf != CAIRO_FORMAT_RGB24) return false;
  const bool opaqueSource = sf == CAIRO_FORMAT_RGB24;
  OwnedClip owned{clip ? nullptr : copyDeviceClip(cr)};
  const cairo_rectangle_list_t* clips = clip ? clip : owned.list;
  if (!clips) return false;

  int sw = cairo_image_surface_get_width(src), sh = cairo_image_surface_get_height(src);
  // Image pixels -> user -> device (and the group's pixel offset).
  cairo_matrix_t m, img, toDevice;
  cairo_get_matrix(cr, &m);
  cairo_matrix_init(&img, dest.size.width / sw, 0, 0, dest.size.height / sh, dest.origin.x, dest.origin.y);
  cairo_matrix_multiply(&toDevice, &img, &m);
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  toDevice.x0 += ox;
  toDevice.y0 += oy;
  cairo_matrix_t inv = toDevice;
  if (cairo_matrix_invert(&inv) != CAIRO_STATUS_SUCCESS) return true;  // a degenerate transform draws nothing

  int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
  // An opaque image is drawn as Cairo draws it clipped to its rectangle, its
  // edge texels repeated beyond the edges: the pixels whose centres lie in
  // the rectangle, each wholly. Only where the rectangle's edges fall on
  // whole pixels, or beyond the surface the context draws on (an opacity
  // group's surface lies within it), are those all the pixels it covers;
  // Cairo draws it elsewhere. The choice does not depend on the clip or on
  // the group being drawn, so that a frame drawn in parts has the pixels of
  // the whole frame.
  int rx0 = 0, ry0 = 0, rx1 = tw, ry1 = th;
  if (opaqueSource) {
    cairo_surface_t* frame = cairo_get_target(cr);
    if (std::fabs(toDevice.xy) > 1e-9 || std::fabs(toDevice.yx) > 1e-9 ||
        cairo_surface_get_type(frame) != CAIRO_SURFACE_TYPE_IMAGE)
      return false;
    const int fw = cairo_image_surface_get_width(frame), fh = cairo_image_surface_get_height(frame);
    double fox = 0, foy = 0;
    cairo_surface_get_device_offset(frame, &fox, &foy);
    // In the frame's pixels (toDevice has the group's offset added).
    const double ex[2] = {toDevice.x0 - ox + fox, toDevice.x0 - ox + fox + toDevice.xx * sw};
    const double ey[2] = {toDevice.y0 - oy + foy, toDevice.y0 - oy + foy + toDevice.yy * sh};
    auto whole = [](double e, int size) {
      return e <= 0 || e >= size || std::fabs(e - std::round(e)) < 1e-6;
    };
    for (int i = 0; i < 2; ++i)
      if (!whole(ex[i], fw) || !whole(ey[i], fh)) return false;
    auto pixel = [](double e, double offset, int size) {
      return int(std::clamp(std::round(e) + offset, 0.0, double(size)));
    };
    rx0 = pixel(std::min(ex[0], ex[1]), ox - fox, tw), rx1 = pixel(std::max(ex[0], ex[1]), ox - fox, tw);
    ry0 = pixel(std::min(ey[0], ey[1]), oy - foy, th), ry1 = pixel(std::max(ey[0], ey[1]), oy - foy, th);
  }
  const Visible* visible = visibleTexels(src);
  if (!visible) return false;
  if (visible->x1 <= visible->x0) return true;  // nothing visible
  // The device box of the visible texels (and the one beyond each side that
  // their edge samples reach).
  const double vx0 = std::max(0, visible->x0 - 1), vx1 = std::min(sw, visible->x1 + 1);
  const double vy0 = std::max(0, visible->y0 - 1), vy1 = std::min(sh, visible->y1 + 1);
  double xs[4] = {vx0, vx1, vx1, vx0}, ys[4] = {vy0, vy0, vy1, vy1};
  double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
  for (int i = 0; i < 4; ++i) {
    double x = xs[i], y = ys[i];
    cairo_matrix_transform_point(&toDevice, &x, &y);
    x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
  }
  cairo_surface_flush(target);
  cairo_surface_flush(src);
  uint8_t* tdata = cairo_image_surface_get_data(target);
  int tstride = cairo_image_surface_get_stride(target);
  uint32_t a256 = uint32_t(std::clamp(alpha, 0.0, 1.0) * 256 + 0.5);
  bool opaqueTarget = cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24;
  // The loops for this opacity, target and source.
  const int kind = (a256 < 256 ? 4 : 0) | (opaqueTarget ? 2 : 0) | (opaqueSource ? 1 : 0);
  using OverRow = void (*)(uint32_t*, const uint32_t*, int, uint32_t);
  static constexpr OverRow kOverRows[8] = {overRow<false, false, false>, overRow<false, false, true>,
                                           overRow<false, true, false>,  overRow<false, true, true>,
                                           overRow<true, false, false>,  overRow<true, false, true>,
                                           overRow<true, true, false>,   overRow<true, true, true>};
  using BlendRow = void (*)(uint32_t*, int, int, int64_t, int64_t, int64_t, int64_t, const Source&, uint32_t);
  static constexpr BlendRow kBlendRows[8] = {blendRow<false, false, false>, blendRow<false, false, true>,
                                             blendRow<false, true, false>,  blendRow<false, true, true>,
                                             blendRow<true, false, false>,  blendRow<true, false, true>,
                                             blendRow<true, true, false>,   blendRow<true, true, true>};
  const Source source{cairo_image_surface_get_data(src), cairo_image_surface_get_stride(src), sw, sh};
  // Placed on whole pixels at 1:1, every sample falls on one texel: the blend
  // is a plain "over" of the image rows, the same pixels as the bilinear loop
  // gives with its weights all zero.
  const double tx = std::round(toDevice.x0), ty = std::round(toDevice.y0);
  if (std::fabs(toDevice.xx - 1) < 1e-9 && std::fabs(toDevice.yy - 1) < 1e-9 &&
      std::fabs(toDevice.xy) < 1e-9 && std::fabs(toDevice.yx) < 1e-9 && std::fabs(toDevice.x0 - tx) < 1e-6 &&
      std::fabs(toDevice.y0 - ty) < 1e-6) {
    const int ix = int(tx), iy = int(ty);
    for (int r = 0; r < clips->num_rectangles; ++r) {
      const cairo_rectangle_t& c = clips->rectangles[r];
      int xa = std::max({0, ix + visible->x0, int(std::floor(c.x + ox))});
      int xb = std::min({tw, ix + visible->x1, int(std::ceil(c.x + ox + c.width))});
      int ya = std::max({0, iy + visible->y0, int(std::floor(c.y + oy))});
      int yb = std::min({th, iy + visible->y1, int(std::ceil(c.y + oy + c.height))});
      if (xa >= xb) continue;
      for (int y = ya; y < yb; ++y) {
        auto* dst = reinterpret_cast<uint32_t*>(tdata + size_t(y) * size_t(tstride));
        const auto* texels = reinterpret_cast<const uint32_t*>(source.data + size_t(y - iy) * source.stride);
        // The row's clear run (a vignette's middle) leaves its pixels as they
        // are: its texels are not read.
        int skipA = xb, skipB = xb;
        if (!visible->clearRuns.empty()) {
          const auto& run = visible->clearRuns[size_t(y - iy)];
          skipA = std::clamp(ix + run.first, xa, xb), skipB = std::clamp(ix + run.second, skipA, xb);
        }
        kOverRows[kind](dst + xa, texels + (xa - ix), skipA - xa, a256);
        kOverRows[kind](dst + skipB, texels + (skipB - ix), xb - skipB, a256);
      }
    }
    cairo_surface_mark_dirty(target);
    return true;
  }

  // Steps of the source position per destination pixel, 16.16 fixed point.
  const int64_t dxx = fixed(inv.xx), dyx = fixed(inv.yx);

  // Source position of row y's pixel xref + k: base + perRow * y + step * k
  // on each axis, from the picture's left edge whatever the clip, so that a
  // pixel's sample does not depend on how the clip cuts its row.
  const int xref = std::max(0, int(std::floor(x0)));
  const double baseX = inv.xx * (xref + 0.5) + inv.xy * 0.5 + inv.x0 - 0.5, perRowX = inv.xy;
  const double baseY = inv.yx * (xref + 0.5) + inv.yy * 0.5 + inv.y0 - 0.5, perRowY = inv.yy;
  const Slab slabX(baseX, perRowX, inv.xx, visible->x0 - 1, visible->x1);
  const Slab slabY(baseY, perRowY, inv.yx, visible->y0 - 1, visible->y1);
  // A sample at (sx, sy) reads the texels (i, j) with i - floor(sx) and
  // j - floor(sy) in {0, 1}: i + j lies within (sx + sy - 2, sx + sy + 2)
  // and i - j within (sx - sy - 2, sx - sy + 2). A quarter texel more on
  // each side covers the fixed-point stepping.
  const Slab slabSum(baseX + baseY, perRowX + perRowY, inv.xx + inv.yx, visible->sum0 - 2.25,
                     visible->sum1 + 2.25);
  const Slab slabDiff(baseX - baseY, perRowX - perRowY, inv.xx - inv.yx, visible->diff0 - 2.25,
                      visible->diff1 + 2.25);

  // Blends the pixels [cx0, cx1) of row y, `row` holding pixel x at row[x - shift].
  auto blendSpan = [&](uint32_t* row, int shift, int y, int cx0, int cx1, bool last) {
    // Only the pixels whose samples reach a visible texel.
    double kmin = cx0 - xref, kmax = cx1 - xref;
    slabX.narrow(y, kmin, kmax);
    slabY.narrow(y, kmin, kmax);
    slabSum.narrow(y, kmin, kmax);
    slabDiff.narrow(y, kmin, kmax);
    if (kmax <= kmin) return;
    int xbeg = xref + int(kmin), xend = std::min(cx1, xref + int(kmax));
    int64_t fx = fixed(baseX + perRowX * y) + dxx * int64_t(kmin);
    int64_t fy = fixed(baseY + perRowY * y) + dyx * int64_t(kmin);
    if (!last && shift == 0)  // the next row's span is close to this one's
      for (int px = xbeg; px < xend + 16; px += 16)
        _mm_prefetch(reinterpret_cast<const char*>(row + px) + tstride, _MM_HINT_T0);
    // Where a row samples only between two image rows' clear runs, it
    // would blend nothing: those pixels are passed over.
    int skipA = xend, skipB = xend;
    if (!visible->clearRuns.empty() && dyx == 0 && dxx > 0)
      clearSpan(*visible, fx, fy, dxx, xbeg, xend, skipA, skipB);
    kBlendRows[kind](row, xbeg - shift, skipA - shift, fx, fy, dxx, dyx, source, a256);
    if (skipB < xend)
      kBlendRows[kind](row, skipB - shift, xend - shift, fx + dxx * (skipB - xbeg), fy, dxx, dyx, source, a256);
  };
  // The pixels the picture may reach, within the target and the clip rectangle c.
  struct Area {
    int x0, y0, x1, y1;
  };
  auto areaOf = [&](double cx, double cy, double cw, double ch) {
    return Area{std::max({xref, rx0, int(std::floor(cx))}), std::max({ry0, int(std::floor(y0)), int(std::floor(cy))}),
                std::min({rx1, int(std::ceil(x1)), int(std::ceil(cx + cw))}),
                std::min({ry1, int(std::ceil(y1)), int(std::ceil(cy + ch))})};
  };
  KeptSamples* kept = nullptr;
  if (keepSamples && !opaqueTarget) {
    const double placement[9] = {toDevice.xx, toDevice.yx, toDevice.xy, toDevice.yy, toDevice.x0,
                                 toDevice.y0, double(a256),  double(tw),   double(th)};
    kept = keptSamples(src, placement);
  }
  const Area reach = areaOf(0, 0, tw, th);
  const bool wide = VectorUnits::width() == VectorUnits::Width::Avx2;
  for (int r = 0; r < clips->num_rectangles; ++r) {
    const cairo_rectangle_t& c = clips->rectangles[r];
    const Area a = areaOf(c.x + ox, c.y + oy, c.width, c.height);
    if (a.x1 <= a.x0 || a.y1 <= a.y0) continue;  // a clip rectangle away from the picture
    if (kept) {
      // Block by block, each made whole the first time it is needed.
      for (int by = a.y0 / kKeptBlock; by * kKeptBlock < a.y1; ++by)
        for (int bx = a.x0 / kKeptBlock; bx * kKeptBlock < a.x1; ++bx) {
          const Area b{std::max(a.x0, bx * kKeptBlock), std::max(a.y0, by * kKeptBlock),
                       std::min(a.x1, (bx + 1) * kKeptBlock), std::min(a.y1, (by + 1) * kKeptBlock)};
          std::unique_ptr<KeptSamples::Block>* slot = kept->slot(bx, by);
          if (slot && !*slot) {
            while (keptBytes + kKeptBlockBytes > kMaxKeptBytes && kept->dropOldest()) {
            }
            if (keptBytes + kKeptBlockBytes <= kMaxKeptBytes) {
              auto block = std::make_unique<KeptSamples::Block>();
              block->samples.assign(kKeptBlock * kKeptBlock, 0);
              keptBytes += kKeptBlockBytes;
              ++kept->made;
              const int x0b = std::max(reach.x0, bx * kKeptBlock), x1b = std::min(reach.x1, (bx + 1) * kKeptBlock);
              const int y0b = std::max(reach.y0, by * kKeptBlock), y1b = std::min(reach.y1, (by + 1) * kKeptBlock);
              for (int y = y0b; y < y1b && x1b > x0b; ++y)
                blendSpan(block->at(0, y - by * kKeptBlock), bx * kKeptBlock, y, x0b, x1b, true);
              const auto& made = block->samples;
              block->clear = std::all_of(made.begin(), made.end(), [](uint32_t v) { return v == 0; });
              *slot = std::move(block);
            }
          }
          if (!slot || !*slot) {  // others hold the memory: blend directly
            for (int y = b.y0; y < b.y1; ++y)
              blendSpan(reinterpret_cast<uint32_t*>(tdata + size_t(y) * size_t(tstride)), 0, y, b.x0, b.x1, true);
            continue;
          }
          KeptSamples::Block& block = **slot;
          block.used = kept->draws;
          for (int y = b.y0; y < b.y1 && !block.clear; ++y)
            (wide ? overKeptAvx2 : overKept)(reinterpret_cast<uint32_t*>(tdata + size_t(y) * size_t(tstride)) + b.x0,
                                             block.at(b.x0 - bx * kKeptBlock, y - by * kKeptBlock), b.x1 - b.x0);
        }
      continue;
    }
    for (int y = a.y0; y < a.y1; ++y)
      blendSpan(reinterpret_cast<uint32_t*>(tdata + static_cast<size_t>(y) * tstride), 0, y, a.x0, a.x1,
                y + 1 >= a.y1);
  }
  cairo_surface_mark_dirty(target);
  return true;
}

Rect ImageBlitter::reach(cairo_t* cr, cairo_surface_t* src, const Rect& dest) {
  const bool image = cairo_surface_get_type(src) == CAIRO_SURFACE_TYPE_IMAGE;
  const Visible* visible =
      image && cairo_image_surface_get_format(src) == CAIRO_FORMAT_ARGB32 ? visibleTexels(src) : nullptr;
  const int sw = image ? cairo_image_surface_get_width(src) : 0,
            sh = image ? cairo_image_surface_get_height(src) : 0;
  // A convex polygon: a box cut by the four diagonal bounds has at most
  // eight corners.
  struct Polygon {
    struct Point {
      double u, v;
    } at[8];
    int n = 0;
  } shape;
  auto box = [&shape](double u0, double v0, double u1, double v1) {
    shape.at[0] = {u0, v0}, shape.at[1] = {u1, v0}, shape.at[2] = {u1, v1}, shape.at[3] = {u0, v1};
    shape.n = 4;
  };
  if (visible && sw > 0 && sh > 0) {
    if (visible->x1 <= visible->x0) return {};
    // In image pixels, a texel (i, j) covering [i, i + 1) x [j, j + 1): a
    // bilinear sample at (u, v) reads it when u - i and v - j lie in
    // [-0.5, 1.5), so u + v - (i + j) in [-1, 3) and u - v - (i - j) in (-2, 2).
    box(visible->x0 - 0.5, visible->y0 - 0.5, visible->x1 + 0.5, visible->y1 + 0.5);
    // Keeps the part where ku * u + kv * v is at most (or, not `below`, at
    // least) `bound` (Sutherland-Hodgman).
    auto cut = [&shape](double ku, double kv, double bound, bool below) {
      Polygon out;
      auto inside = [&](const Polygon::Point& p) {
        const double t = ku * p.u + kv * p.v;
        return below ? t <= bound : t >= bound;
      };
      for (int i = 0; i < shape.n; ++i) {
        const Polygon::Point& a = shape.at[i];
        const Polygon::Point& b = shape.at[(i + 1) % shape.n];
        if (inside(a) && out.n < 8) out.at[out.n++] = a;
        if (inside(a) != inside(b) && out.n < 8) {
          const double ta = ku * a.u + kv * a.v, tb = ku * b.u + kv * b.v, f = (bound - ta) / (tb - ta);
          out.at[out.n++] = {a.u + (b.u - a.u) * f, a.v + (b.v - a.v) * f};
        }
      }
      shape = out;
    };
    cut(1, 1, visible->sum0 - 1, false);
    cut(1, 1, visible->sum1 + 3, true);
    cut(1, -1, visible->diff0 - 2, false);
    cut(1, -1, visible->diff1 + 2, true);
    if (shape.n == 0) return {};
    for (int i = 0; i < shape.n; ++i)  // into user space
      shape.at[i] = {dest.origin.x + shape.at[i].u * dest.size.width / sw,
                     dest.origin.y + shape.at[i].v * dest.size.height / sh};
  } else {  // an opaque picture, or one this loop cannot read: all of it, its filter's texel beyond
    const double tu = sw > 0 ? dest.size.width / sw : 0, tv = sh > 0 ? dest.size.height / sh : 0;
    box(dest.minX() - tu, dest.minY() - tv, dest.maxX() + tu, dest.maxY() + tv);
  }
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  for (int i = 0; i < shape.n; ++i) {
    double u = shape.at[i].u, v = shape.at[i].v;
    cairo_user_to_device(cr, &u, &v);
    x0 = std::min(x0, u), y0 = std::min(y0, v), x1 = std::max(x1, u), y1 = std::max(y1, v);
  }
  // A pixel whose centre lies within reaches half a pixel beyond.
  return Rect{x0, y0, x1 - x0, y1 - y0}.insetBy(-0.5, -0.5);
}

bool ImageBlitter::fill(cairo_t* cr, const Rect& rect, double r, double g, double b, double a,
                        const cairo_rectangle_list_t* clip) {
  cairo_surface_t* target = nullptr;
  if (!imageTarget(cr, &target)) return false;
  cairo_matrix_t m;
  cairo_get_matrix(cr, &m);
  if (m.xy != 0 || m.yx != 0) return false;
  OwnedClip owned{clip ? nullptr : copyDeviceClip(cr)};
  const cairo_rectangle_list_t* clips = clip ? clip : owned.list;
  if (!clips) return false;
  double ox = 0, oy = 0;
  cairo_surface_get_device_offset(target, &ox, &oy);
  double x0 = rect.minX(), y0 = rect.minY(), x1 = rect.maxX(), y1 = rect.maxY();
  cairo_matrix_transform_point(&m, &x0, &y0);
  cairo_matrix_transform_point(&m, &x1, &y1);
  if (x0 > x1) std::swap(x0, x1);
  if (y0 > y1) std::swap(y0, y1);
  int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
  int stride = cairo_image_surface_get_stride(target);
  cairo_surface_flush(target);
  uint8_t* data = cairo_image_surface_get_data(target);
  bool opaqueTarget = cairo_image_surface_get_format(target) == CAIRO_FORMAT_RGB24;
  auto byte = [](double v) { return uint32_t(std::clamp(v, 0.0, 1.0) * 255 + 0.5); };
  auto pixel = [&](double cov) {
    double k = a * cov;
    return (byte(k) << 24) | (byte(r * k) << 16) | (byte(g * k) << 8) | byte(b * k);
  };
  const uint32_t forceAlpha = opaqueTarget ? 0xFF000000u : 0u;
  for (int k = 0; k < clips->num_rectangles; ++k) {
    const cairo_rectangle_t& c = clips->rectangles[k];
    double fx0 = std::max({x0 + ox, c.x + ox, 0.0}), fy0 = std::max({y0 + oy, c.y + oy, 0.0});
    double fx1 = std::min({x1 + ox, c.x + ox + c.width, double(tw)});
    double fy1 = std::min({y1 + oy, c.y + oy + c.height, double(th)});
    if (fx1 <= fx0 || fy1 <= fy0) continue;
    int xa = int(std::floor(fx0)), xb = int(std::ceil(fx1));
    int ya = int(std::floor(fy0)), yb = int(std::ceil(fy1));
    // Columns: a partly covered left one, a run of full ones, a partly covered
    // right one (a single column carries both edges).
    bool single = xb - xa == 1;
    double covL = std::min(fx1, xa + 1.0) - fx0;
    double covR = single ? covL : fx1 - (xb - 1.0);
    bool leftEdge = covL < 1, rightEdge = !single && covR < 1;
    int runA = leftEdge ? xa + 1 : xa;
    int runB = single ? (leftEdge ? xa + 1 : xb) : (rightEdge ? xb - 1 : xb);
    // Rows share their colours: the first, the last, and every full one between.
    struct RowColours {
      uint32_t left, inner, right, keep;
    };
    auto coloursFor = [&](double cy) {
      RowColours c{pixel(covL * cy), pixel(cy), pixel(covR * cy), 0};
      uint32_t sa = c.inner >> 24;
      c.keep = 256 - (sa + (sa >> 7));
      return c;
    };
    auto paintRow = [&](int y, const RowColours& c) {
      auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
      if (leftEdge) row[xa] = over(c.left, row[xa], 256) | forceAlpha;
      if (rightEdge) row[xb - 1] = over(c.right, row[xb - 1], 256) | forceAlpha;
      if (c.keep == 0)
        std::fill_n(row + runA, std::max(0, runB - runA), c.inner);
      else if (c.keep < 256)
        blendRun(row + runA, runB - runA, c.inner | forceAlpha, c.keep);
    };
    int fullA = int(std::ceil(fy0)), fullB = int(std::floor(fy1));
    if (fullB <= fullA) {  // one row, or two partial ones
      for (int y = ya; y < yb; ++y)
        paintRow(y, coloursFor(std::min(fy1, y + 1.0) - std::max(fy0, double(y))));
      continue;
    }
    if (ya < fullA) paintRow(ya, coloursFor(fullA - fy0));
    const RowColours full = coloursFor(1);
    if (!leftEdge && !rightEdge && full.keep > 0 && full.keep < 256 && runB - runA < 4) {
      // A narrow translucent column (a vertical grid line): straight down.
      for (int y = fullA; y < fullB; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = runA; x < runB; ++x) row[x] = (full.inner + scale(row[x], full.keep)) | forceAlpha;
      }
    } else {
      for (int y = fullA; y < fullB; ++y) paintRow(y, full);
    }
    if (fullB < yb) paintRow(fullB, coloursFor(fy1 - fullB));
  }
  cairo_surface_mark_dirty(target);
  return true;
}

}  // namespace tarvo
