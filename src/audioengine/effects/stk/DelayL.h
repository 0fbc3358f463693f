// stk::DelayL: delay line with a fractional length, read by linear
// interpolation between the two nearest samples. The memory holds maximum
// delay + 1 samples; a delay outside 0 .. size - 1 is reported and clamped.
#pragma once

#include <cstdint>

#include "audioengine/effects/stk/Filter.h"

namespace stk {

class DelayL : public Filter {
 public:
  // Throws StkError (type 5) for a negative delay, a maximum of 0, or a delay
  // above the maximum.
  explicit DelayL(double delay = 0.0, uint64_t maxDelay = 4095);
  void setDelay(double delay) {
    const double size = static_cast<double>(inputs.size());
    if (!(delay >= 0.0) || delay + 1.0 > size) {
      setDelayOutOfRange(delay);
      return;
    }
    double position = static_cast<double>(writeAt_) - delay;
    while (position < 0.0) position += size;
    delay_ = delay;
    setReadPosition(position);
  }
  void setMaximumDelay(uint64_t maxDelay);
  double getDelay() const { return delay_; }
  uint64_t memorySize() const { return inputs.size(); }

  double tick(double x) {
    // Members are read into locals first: the stores into the sample memory
    // could otherwise alias them and force reloads.
    double* data = inputs.data();
    const uint64_t size = inputs.size();
    const double complement = complement_, fraction = fraction_;
    uint64_t w = writeAt_;
    const uint64_t r = readAt_;
    data[w] = x * static_cast<double>(gain);
    if (++w == size) w = 0;
    const uint64_t next = r + 1 == size ? 0 : r + 1;
    const double out = data[r] * complement + data[next] * fraction;
    writeAt_ = w;
    readAt_ = next;
    interpolatedOut_ = out;
    lastOutput[0] = out;
    return out;
  }

 private:
  void setDelayOutOfRange(double delay);
  // The fraction is taken before wrapping, so a position of exactly the memory
  // size reads sample 0 with fraction 0 rather than a fraction of the size.
  void setReadPosition(double position) {
    // position is never negative; the signed conversion is the cheap one on x86.
    readAt_ = static_cast<uint64_t>(static_cast<int64_t>(position));
    fraction_ = position - static_cast<double>(readAt_);
    complement_ = 1.0 - fraction_;
    if (readAt_ >= inputs.size()) readAt_ = 0;
  }

  uint64_t writeAt_ = 0;
  uint64_t readAt_ = 0;
  double delay_ = 0.0;
  double fraction_ = 0.0;
  double complement_ = 1.0;
  double interpolatedOut_ = 0.0;
  bool recompute_ = true;
};

}  // namespace stk
