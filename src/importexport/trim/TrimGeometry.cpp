/*
 * Handle positions are kept in points and turned into seconds only through xForTime and timeForX,
 * which give 0 for a strip without duration or width. layout sets the first selection; each move
 * then clamps the dragged edge and pulls the other along, starting from the band that the call
 * before it left.
 */
#include "importexport/trim/TrimGeometry.h"

#include <algorithm>

namespace tarvo {

float TrimGeometry::trimDurationFor(double duration) {
  // Negated so that NaN gives 0 as well.
  if (!(duration > 0)) return 0;
  return duration < kLongestSelection ? static_cast<float>(duration) : kLongestSelection;
}

TrimGeometry::TrimGeometry(float width, float duration)
    : width_(width > 0 ? width : 0),
      duration_(duration > 0 ? duration : 0),
      trimduration_(trimDurationFor(duration_)) {}

float TrimGeometry::xForTime(float t) const {
  return duration_ > 0 ? t * width_ / duration_ : 0;
}

float TrimGeometry::timeForX(float x) const {
  return width_ > 0 ? x * duration_ / width_ : 0;
}

void TrimGeometry::layout(float scrollerWidth) {
  in_ = std::min(1.0f, std::max(0.0f, width_ - 1));
  out_ = std::max(in_, xForTime(trimduration_));
  // At W 1000, D 5 and a 320-point scroller, out is first 600; the band of 599 exceeds 333, so out
  // becomes 200.
  if (width_ > scrollerWidth && bandWidth() > width_ / 3) out_ = xForTime(trimduration_ / 3);
  // std::clamp needs a lower bound no higher than the upper one; for a strip under one point wide,
  // min makes both W.
  out_ = std::clamp(out_, std::min(in_ + 1, width_), width_);
}

void TrimGeometry::moveIn(float x) {
  in_ = std::clamp(x, 0.0f, std::max(0.0f, width_ - 1));
  if (in_ >= out_) {
    out_ = std::min(in_ + 1, width_);
  } else if (timeForX(out_) - timeForX(in_) > trimduration_) {
    // With W 1000, D 10 and out at 500, moving in to 100 would span 4 s, so out follows to 400.
    out_ = std::min(xForTime(timeForX(in_) + trimduration_), width_);
  }
}

void TrimGeometry::moveOut(float x) {
  out_ = std::clamp(x, std::min(1.0f, width_), width_);
  if (out_ <= in_) {
    in_ = std::max(out_ - 1, 0.0f);
  } else if (timeForX(out_) - timeForX(in_) > trimduration_) {
    in_ = std::max(xForTime(timeForX(out_) - trimduration_), 0.0f);
  }
}

void TrimGeometry::moveBand(float centerX) {
  const float w = bandWidth();
  const float left = centerX - w / 2, right = centerX + w / 2;
  if (left >= 0 && right <= width_) {
    in_ = left;
    out_ = right;
  } else if (left < 0) {
    in_ = 0;
    out_ = w;
  } else {
    in_ = width_ - w;
    out_ = width_;
  }
}

void TrimGeometry::placeBand(float x) {
  // The width must be read before in_ changes, since bandWidth is computed from both edges.
  const float w = bandWidth();
  in_ = x;
  out_ = x + w;
  moveBand(bandCenter());
}

}  // namespace tarvo
