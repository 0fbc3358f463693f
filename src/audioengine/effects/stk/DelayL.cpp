// stk::DelayL: linearly interpolated fractional delay line.
#include "audioengine/effects/stk/DelayL.h"

namespace stk {

DelayL::DelayL(double delay, uint64_t maxDelay) {
  if (delay < 0.0 || maxDelay == 0) {
    errorText << "DelayL::DelayL: delay must be >= 0.0, maxDelay must be > 0!";
    reportError(kFunctionArgument);
  }
  if (delay > static_cast<double>(maxDelay)) {
    errorText << "DelayL::DelayL: maxDelay must be > than delay argument!";
    reportError(kFunctionArgument);
  }
  if (inputs.size() < maxDelay + 1) inputs.resize(maxDelay + 1, 1, 0.0);
  writeAt_ = 0;
  setDelay(delay);
  recompute_ = true;
}

void DelayL::setDelay(double delay) {
  const double size = static_cast<double>(inputs.size());
  double position;
  if (delay + 1.0 > size) {
    errorText << "DelayL::setDelay: argument (" << delay << ") too big ... setting to maximum!";
    reportError(kWarning);
    position = static_cast<double>(writeAt_) + 1.0;
    delay_ = size - 1.0;
  } else if (delay < 0.0) {
    errorText << "DelayL::setDelay: argument (" << delay << ") less than zero ... setting to zero!";
    reportError(kWarning);
    position = static_cast<double>(writeAt_);
    delay_ = 0.0;
  } else {
    position = static_cast<double>(writeAt_) - delay;
    while (position < 0.0) position += size;
    delay_ = delay;
  }
  // The fraction is taken before wrapping, so a position of exactly `size`
  // reads sample 0 with fraction 0 rather than a fraction of `size`.
  readAt_ = static_cast<uint64_t>(position);
  fraction_ = position - static_cast<double>(readAt_);
  complement_ = 1.0 - fraction_;
  if (readAt_ >= inputs.size()) readAt_ = 0;
}

void DelayL::setMaximumDelay(uint64_t maxDelay) {
  if (maxDelay < inputs.size()) return;
  if (delay_ > static_cast<double>(maxDelay)) {
    errorText << "DelayL::setMaximumDelay: argument (" << maxDelay << ") less than current delay setting (" << delay_
              << ")!\n";
    reportError(kWarning);
    return;
  }
  inputs.resize(maxDelay + 1, 1, 0.0);
}

}  // namespace stk
