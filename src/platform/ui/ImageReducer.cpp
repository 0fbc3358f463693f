// Sums in 64 bits: a block can be a whole 16,384-pixel side squared. Each
// result pixel is its sums divided by the block's pixel count, done as a
// multiplication by that count's reciprocal: a row's blocks have at most two
// counts, so a row costs two divisions, not four per pixel.
#include "platform/ui/ImageReducer.h"

#include <cairo.h>

#include <algorithm>

namespace tarvo {
namespace {

using Wide = unsigned __int128;

// Rounded division by n through a 64-bit reciprocal, exact for every sum of
// n channel values (below 256 n) while n is at most 2^28: with m = 2^64 / n
// rounded up and e = m n - 2^64 < n, x m / 2^64 exceeds x / n by x e / (n 2^64),
// less than 1 / n as x e < 256 n * n <= 2^64.
struct Divisor {
  explicit Divisor(uint64_t count) : n(count), half(count / 2), m(count > 1 ? ~uint64_t(0) / count + 1 : 0) {}
  uint32_t operator()(uint64_t v) const {
    const uint64_t x = v + half;
    return n == 1 ? uint32_t(x) : uint32_t((Wide(x) * m) >> 64);
  }
  uint64_t n, half, m;
};

}  // namespace

ImageReducer::ImageReducer(int sourceWidth, int sourceHeight, int width, int height, bool opaque)
    : sourceWidth_(sourceWidth), sourceHeight_(sourceHeight), width_(width), height_(height) {
  if (width < 1 || height < 1 || width > sourceWidth || height > sourceHeight) return;
  result_ = cairo_image_surface_create(opaque ? CAIRO_FORMAT_RGB24 : CAIRO_FORMAT_ARGB32, width, height);
  if (cairo_surface_status(result_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(result_);
    result_ = nullptr;
    return;
  }
  cairo_surface_flush(result_);
  columnOf_.resize(size_t(sourceWidth));
  columnCount_.assign(size_t(width), 0);
  for (int x = 0; x < sourceWidth; ++x) {
    columnOf_[size_t(x)] = int(int64_t(x) * width / sourceWidth);
    ++columnCount_[size_t(columnOf_[size_t(x)])];
  }
  sums_.assign(size_t(width) * 4, 0);
}

ImageReducer::~ImageReducer() {
  if (result_) cairo_surface_destroy(result_);
}

void ImageReducer::addRow(const uint32_t* row) {
  if (!result_ || sourceRow_ >= sourceHeight_) return;
  for (int x = 0; x < sourceWidth_; ++x) {
    const uint32_t p = row[x];
    uint64_t* s = &sums_[size_t(columnOf_[size_t(x)]) * 4];
    s[0] += p >> 24;
    s[1] += (p >> 16) & 0xFF;
    s[2] += (p >> 8) & 0xFF;
    s[3] += p & 0xFF;
  }
  ++sourceRow_;
  ++rowsSummed_;
  // Source row y falls in result row y * height / sourceHeight (rounded down).
  const int64_t next = (int64_t(row_) + 1) * sourceHeight_;
  if (int64_t(sourceRow_) * height_ >= next || sourceRow_ == sourceHeight_) emitRow();
}

void ImageReducer::emitRow() {
  unsigned char* data = cairo_image_surface_get_data(result_);
  auto* out = reinterpret_cast<uint32_t*>(data + size_t(row_) * size_t(cairo_image_surface_get_stride(result_)));
  // A column's block spans `narrow` source columns or one more.
  const int narrow = sourceWidth_ / width_;
  const Divisor divisors[2] = {Divisor(uint64_t(narrow) * uint64_t(rowsSummed_)),
                               Divisor(uint64_t(narrow + 1) * uint64_t(rowsSummed_))};
  for (int x = 0; x < width_; ++x) {
    const uint64_t* s = &sums_[size_t(x) * 4];
    const Divisor& d = divisors[columnCount_[size_t(x)] - narrow];
    out[x] = (d(s[0]) << 24) | (d(s[1]) << 16) | (d(s[2]) << 8) | d(s[3]);
  }
  std::fill(sums_.begin(), sums_.end(), 0);
  rowsSummed_ = 0;
  ++row_;
}

cairo_surface_t* ImageReducer::takeResult() {
  if (!result_ || row_ < height_) return nullptr;  // rows missing: kept (and freed) by the reducer
  cairo_surface_mark_dirty(result_);
  cairo_surface_t* s = result_;
  result_ = nullptr;
  return s;
}

}  // namespace tarvo
