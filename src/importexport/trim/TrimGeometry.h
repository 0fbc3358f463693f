// The trim editor's selection on its waveform strip, as plain arithmetic.
//
// W is the strip's width in points, D the source's duration in seconds; a
// time t lies at x = t·W/D. The selection runs from the in handle to the out
// handle and never spans more than `trimduration` seconds (3 s, or the whole
// sample when shorter). The handle under the finger goes where the finger is
// and the other follows; the in handle stops at W − 1 and the out handle at 1,
// so the out handle always lies right of the in handle, inside the strip.
#pragma once

#include <utility>

namespace tarvo {

class TrimGeometry {
 public:
  static constexpr float kLongestSelection = 3.0f;

  // min(3, duration), in single precision.
  static float trimDurationFor(double duration);

  TrimGeometry() = default;
  TrimGeometry(float width, float duration);

  // The selection a new waveform starts with: in at 1 point, out after
  // trimduration; a strip wider than the scroller whose band would take more
  // than a third of it starts with a third of trimduration.
  void layout(float scrollerWidth);

  void moveIn(float x);
  void moveOut(float x);
  // Moves the band so that its centre is at x, pinned inside the strip.
  void moveBand(float centerX);
  // Double tap: the band starts at x (pinned inside the strip), same width.
  void placeBand(float x);

  float xForTime(float t) const;
  float timeForX(float x) const;

  float width() const { return width_; }
  float duration() const { return duration_; }
  float trimduration() const { return trimduration_; }
  float in() const { return in_; }
  float out() const { return out_; }
  float bandWidth() const { return out_ - in_; }
  float bandCenter() const { return in_ + bandWidth() / 2; }

  // Save needs a strip and a duration; its times are x·D/W of the handles.
  bool canSave() const { return width_ > 0 && duration_ > 0; }
  std::pair<float, float> selectionTimes() const { return {timeForX(in_), timeForX(out_)}; }

 private:
  float width_ = 0;
  float duration_ = 0;
  float trimduration_ = 0;
  float in_ = 0;
  float out_ = 0;
};

}  // namespace tarvo
