// Long press: a UI-clock ticker waits out the minimum duration.
#include "platform/ui/LongPressRecognizer.h"

namespace tarvo {

// Arms a ticker on touch down that compares the UI clock with the touch's timestamp, so a still
// finger is recognized without further touch events. Moving too far or lifting early removes the
// ticker and fails the gesture; once it has begun, distance no longer matters.
void LongPressRecognizer::began(const Touch& t) {
  if (state() != State::Possible || numberOfTouches() > 1) return;
  start_ = t.windowLocation;
  startTime_ = t.timestamp;
  if (minimumPressDuration <= 0) {
    setState(State::Began);
    return;
  }
  stopTicker();
  ticker_ = Animator::shared().addTicker([this](double now, double) {
    // The 1e-9 slack keeps rounding in the subtraction from delaying recognition by another tick.
    if (state() == State::Possible && now - startTime_ >= minimumPressDuration - 1e-9) {
      stopTicker();
      setState(State::Began);
    }
  });
}

void LongPressRecognizer::moved(const Touch& t) {
  if (state() == State::Possible) {
    if ((t.windowLocation - start_).length() > allowableMovement) {
      stopTicker();
      setState(State::Failed);
    }
  } else if (isActive()) {
    setState(State::Changed);
  }
}

void LongPressRecognizer::ended(const Touch&) {
  stopTicker();
  if (isActive())
    setState(State::Ended);
  else
    setState(State::Failed);
}

void LongPressRecognizer::cancelled(const Touch& t) {
  stopTicker();
  GestureRecognizer::cancelled(t);
}

void LongPressRecognizer::stopTicker() {
  if (ticker_) Animator::shared().removeTicker(ticker_);
  ticker_ = 0;
}

}  // namespace tarvo
