// stk::OnePole: one-pole filter y = b0 * x - a1 * y[n-1], with b0 normalised so
// the peak gain is 1 (b0 = 1 - |pole|).
#pragma once

#include "audioengine/effects/stk/Filter.h"

namespace stk {

class OnePole : public Filter {
 public:
  explicit OnePole(double pole = 0.9);
  void setPole(double pole);
  void clear() override;

  double tick(double x) {
    inputs[0] = x * static_cast<double>(gain);
    const double y = bCoefs[0].load() * inputs[0] - aCoefs[1].load() * outputs[1];
    outputs[1] = y;
    lastOutput[0] = y;
    return y;
  }

  double b0() const { return bCoefs[0]; }
  double a1() const { return aCoefs[1]; }
};

}  // namespace stk
