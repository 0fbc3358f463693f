// Makes a smaller picture out of rows fed one at a time, so that a big
// picture never needs to be held whole: each pixel of the result is the
// average of the block of source pixels it covers (blocks of whole pixels,
// their edges rounded down). Rows are premultiplied ARGB32, top first.
#pragma once

#include <cstdint>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace tarvo {

class ImageReducer {
 public:
  // The result is made at once (ARGB32, or RGB24 when `opaque`); on failure
  // result() is nullptr and rows are ignored.
  ImageReducer(int sourceWidth, int sourceHeight, int width, int height, bool opaque);
  ~ImageReducer();
  ImageReducer(const ImageReducer&) = delete;
  ImageReducer& operator=(const ImageReducer&) = delete;

  void addRow(const uint32_t* row);
  // The result, given up by the reducer (nullptr when it could not be made).
  cairo_surface_t* takeResult();

 private:
  void emitRow();

  int sourceWidth_, sourceHeight_, width_, height_;
  cairo_surface_t* result_ = nullptr;
  std::vector<int> columnOf_;  // the result column of each source column
  std::vector<int> columnCount_;
  std::vector<uint64_t> sums_;  // four channels per result column
  int sourceRow_ = 0, row_ = 0, rowsSummed_ = 0;
};

}  // namespace tarvo
