// stk::Delay: integer-length delay line. A sample written at one tick is read
// back `delay` ticks later. The memory holds maximum delay + 1 samples.
#pragma once

#include <cstdint>

#include "audioengine/effects/stk/Filter.h"

namespace stk {

class Delay : public Filter {
 public:
  // Throws StkError (type 5) for a maximum of 0 or a delay above the maximum.
  explicit Delay(uint64_t delay = 0, uint64_t maxDelay = 4095);
  void setDelay(uint64_t delay);
  void setMaximumDelay(uint64_t maxDelay);
  uint64_t getDelay() const { return delay_; }
  uint64_t memorySize() const { return inputs.size(); }
  void clear() override;

  double tick(double x) {
    const uint64_t size = inputs.size();
    inputs[writeAt_] = x * static_cast<double>(gain);
    if (++writeAt_ == size) writeAt_ = 0;
    const double y = inputs[readAt_];
    if (++readAt_ == size) readAt_ = 0;
    lastOutput[0] = y;
    return y;
  }

 private:
  uint64_t writeAt_ = 0;
  uint64_t readAt_ = 0;
  uint64_t delay_ = 0;
};

}  // namespace stk
