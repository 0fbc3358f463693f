// Recognizes a finger held still: begins once the touch has lasted the minimum
// duration (0 begins at once) without moving further than the allowed
// movement, then reports moves as Changed and the lift as Ended.
#pragma once

#include "platform/ui/Animator.h"
#include "platform/ui/GestureRecognizer.h"

namespace tarvo {

class LongPressRecognizer : public GestureRecognizer {
 public:
  explicit LongPressRecognizer(Action action = {}) : GestureRecognizer(std::move(action)) {}
  ~LongPressRecognizer() override { stopTicker(); }

  double minimumPressDuration = 0.5;
  double allowableMovement = 10;

 protected:
  void began(const Touch& t) override;
  void moved(const Touch& t) override;
  void ended(const Touch& t) override;
  void cancelled(const Touch& t) override;
  void resetState() override { stopTicker(); }

 private:
  void stopTicker();
  Point start_;
  double startTime_ = 0;
  Animator::TickerId ticker_ = 0;
};

}  // namespace tarvo
