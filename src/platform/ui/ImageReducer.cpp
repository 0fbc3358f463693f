// Sums in 64 bits: a block can be a whole 16,384-pixel side squared.
#include "platform/ui/ImageReducer.h"

#include <cairo.h>

#include <algorithm>

namespace tarvo {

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
  for (int x = 0; x < width_; ++x) {
    uint64_t* s = &sums_[size_t(x) * 4];
    const uint64_t n = uint64_t(columnCount_[size_t(x)]) * uint64_t(rowsSummed_);
    auto avg = [n](uint64_t v) { return uint32_t((v + n / 2) / n); };
    out[x] = (avg(s[0]) << 24) | (avg(s[1]) << 16) | (avg(s[2]) << 8) | avg(s[3]);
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
