// stk::FormSwep: two-pole resonance (band-pass with zeros at DC and Nyquist)
// whose centre frequency and radius follow the two parameters. Frequency is
// only stored; the coefficients follow at the next Resonance setting.
#pragma once

#include "audioengine/effects/stk/Filter.h"

namespace stk {

class FormSwep final : public Filter {
 public:
  FormSwep();
  ~FormSwep() override;
  void setParam1(float frequency) override;
  void setParam2(float resonance) override;
  float tick(float sample) override;
  void processMono(float* buffer, int32_t frames) override;
  void sampleRateChanged(double, double) override {}

  double frequency() const { return frequency_; }
  double radius() const { return radius_; }
  double b0() const { return bCoefs[0]; }
  double a1() const { return aCoefs[1]; }
  double a2() const { return aCoefs[2]; }

 private:
  RelaxedAtomic<double> frequency_{20000.0};
  RelaxedAtomic<double> radius_{0.0};
};

}  // namespace stk
