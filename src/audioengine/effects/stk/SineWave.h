// stk::SineWave: sine oscillator reading a 2,049-entry table (one period plus
// the wrap sample) with linear interpolation.
#pragma once

#include <cstdint>

#include "audioengine/effects/RelaxedAtomic.h"
#include "audioengine/effects/stk/Generator.h"

namespace stk {

class SineWave : public Generator {
 public:
  static constexpr uint32_t kTableSize = 2048;

  SineWave();
  ~SineWave() override;
  void reset() override;
  void setFrequency(double frequency);
  double tableStep() const { return tableStep_; }
  SampleFrames& tickFrames(SampleFrames& frames, uint32_t channel) override;
  void sampleRateChanged(double newRate, double oldRate) override;

  double tick() {
    double pos = tablePos_;
    if (!(pos >= 0.0 && pos < 4.0e9)) pos = 0.0;  // not finite or far off: restart the cycle
    while (pos < 0.0) pos += kTableSize;
    while (pos >= kTableSize) pos -= kTableSize;
    tableIndex_ = static_cast<uint32_t>(pos);
    fraction_ = pos - tableIndex_;
    const double t0 = table_[tableIndex_];
    const double t1 = table_[tableIndex_ + 1];
    const double v = t0 + fraction_ * (t1 - t0);
    tablePos_ = pos + tableStep_.load();
    lastOutput[0] = v;
    return v;
  }

 private:
  double tablePos_ = 0.0;
  RelaxedAtomic<double> tableStep_{1.0};
  uint32_t tableIndex_ = 0;
  double fraction_ = 0.0;
  float table_[kTableSize + 1];
};

}  // namespace stk
