// stk::DelayL: linearly interpolated fractional delay line.
#include "audioengine/effects/stk/DelayL.h"

namespace stk {

// Ring buffer read at a position between samples. setDelay turns the delay into a whole read index
// and a fraction, and tick blends the two neighbouring samples by that fraction. With write index
// 10, a delay of 2.25 gives position 7.75: sample 7 weighs 0.25 and sample 8 weighs 0.75.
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

// Reports and clamps a delay outside 0 .. size - 1 (a NaN counts as too big).
void DelayL::setDelayOutOfRange(double delay) {
  const double size = static_cast<double>(inputs.size());
  if (delay < 0.0) {
    errorText << "DelayL::setDelay: argument (" << delay << ") less than zero ... setting to zero!";
    reportError(kWarning);
    delay_ = 0.0;
    // tick stores before it reads, so equal indices return the sample just written.
    setReadPosition(static_cast<double>(writeAt_));
    return;
  }
  errorText << "DelayL::setDelay: argument (" << delay << ") too big ... setting to maximum!";
  reportError(kWarning);
  delay_ = size - 1.0;
  // One past the write index is size - 1 behind it in the ring; setReadPosition turns a result
  // equal to size into 0.
  setReadPosition(static_cast<double>(writeAt_) + 1.0);
}

void DelayL::setMaximumDelay(uint64_t maxDelay) {
  if (maxDelay < inputs.size()) return;
  if (delay_ > static_cast<double>(maxDelay)) {
    errorText << "DelayL::setMaximumDelay: argument (" << maxDelay << ") less than current delay setting ("
              << delay_ << ")!\n";
    reportError(kWarning);
    return;
  }
  inputs.resize(maxDelay + 1, 1, 0.0);
}

}  // namespace stk
