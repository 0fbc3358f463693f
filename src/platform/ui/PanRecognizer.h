// Recognizes a drag: begins when the finger has moved further than the
// threshold from where it went down; reports translation (from the start) and
// velocity (points per second over the last moves) in a view's space.
#pragma once

#include "platform/ui/GestureRecognizer.h"

namespace tarvo {

class PanRecognizer : public GestureRecognizer {
 public:
  explicit PanRecognizer(Action action = {}) : GestureRecognizer(std::move(action)) {}

  double threshold = 10;

  Point translationInView(const View* v) const;
  void setTranslation(Point t, const View* v);
  Point velocityInView(const View* v) const;

 protected:
  void began(const Touch& t) override;
  void moved(const Touch& t) override;
  void ended(const Touch& t) override;

 private:
  Point start_;     // window space
  Point velocity_;  // window space, points per second
  double lastTime_ = 0;
  Point last_;
};

}  // namespace tarvo
