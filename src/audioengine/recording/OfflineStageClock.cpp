// Offline stage clock: see OfflineStageClock.h.
#include "audioengine/recording/OfflineStageClock.h"

#include <algorithm>

#include "platform/foundation/RunLoop.h"

OfflineStageClock& OfflineStageClock::shared() {
  static OfflineStageClock clock;
  return clock;
}

void OfflineStageClock::resetForTests() {
  steppers_.clear();
  driving_ = false;
  steps_ = 0;
}

void OfflineStageClock::join(OfflineStageStepper* s) {
  // Null and repeated joins are dropped, so a stepper gets one renderedStep() per step.
  if (s && std::find(steppers_.begin(), steppers_.end(), s) == steppers_.end()) steppers_.push_back(s);
}

void OfflineStageClock::leave(OfflineStageStepper* s) {
  steppers_.erase(std::remove(steppers_.begin(), steppers_.end(), s), steppers_.end());
}

void OfflineStageClock::begin() {
  // now() counts from here: after 90 steps it reads origin_ + 1.5 s.
  origin_ = tarvo::RunLoop::main().now();
  steps_ = 0;
  driving_ = true;
}

void OfflineStageClock::step() {
  if (!driving_) return;
  ++steps_;
  // Goes by index and reads the size again each time, because a stepper may join from inside the
  // call and make the vector reallocate.
  for (size_t i = 0; i < steppers_.size(); ++i) steppers_[i]->renderedStep();
}

void OfflineStageClock::end() {
  if (!driving_) return;
  // Cleared first, so driving() is already false inside renderEnded().
  driving_ = false;
  for (size_t i = 0; i < steppers_.size(); ++i) steppers_[i]->renderEnded();
}
