// stk::Delay: integer-length delay line.
#include "audioengine/effects/stk/Delay.h"

namespace stk {

// Ring buffer whose read index trails the write index by the delay, modulo the memory size. Memory
// is grown before setDelay, which checks the delay against it; tick then advances both indices
// together and so keeps the distance.
Delay::Delay(uint64_t delay, uint64_t maxDelay) {
  if (maxDelay == 0) {
    errorText << "Delay::Delay: maxDelay must be > 0!\n";
    reportError(kFunctionArgument);
  }
  if (delay > maxDelay) {
    errorText << "Delay::Delay: maxDelay must be > than delay argument!\n";
    reportError(kFunctionArgument);
  }
  if (inputs.size() < maxDelay + 1) inputs.resize(maxDelay + 1, 1, 0.0);
  writeAt_ = 0;
  setDelay(delay);
}

void Delay::setDelay(uint64_t delay) {
  const uint64_t size = inputs.size();
  if (delay > size - 1) {
    errorText << "Delay::setDelay: argument (" << delay << ") too big ... setting to maximum!\n";
    reportError(kWarning);
    // Being size - 1 behind the write index is the same slot as being one ahead of it.
    readAt_ = writeAt_ + 1;
    if (readAt_ == size) readAt_ = 0;
    delay_ = size - 1;
  } else {
    // Write index 10, delay 225 and size 4,096 read from 3,881.
    readAt_ = writeAt_ < delay ? writeAt_ + size - delay : writeAt_ - delay;
    delay_ = delay;
  }
}

void Delay::setMaximumDelay(uint64_t maxDelay) {
  if (maxDelay < inputs.size()) return;
  if (maxDelay < delay_) {
    errorText << "Delay::setMaximumDelay: argument (" << maxDelay << ") less than current delay setting ("
              << delay_ << ")!\n";
    reportError(kWarning);
    return;
  }
  // Zeroes the stored samples. Set the delay again afterwards, because the read index was wrapped
  // at the old size.
  inputs.resize(maxDelay + 1, 1, 0.0);
}

void Delay::clear() {
  for (uint64_t i = 0; i < inputs.size(); ++i) inputs[i] = 0.0;
  writeAt_ = 0;
}

}  // namespace stk
