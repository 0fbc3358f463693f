// stk::Formant: tenth-order all-pole vowel formant filter. Vowel interpolates
// between five published coefficient sets, one per vowel.
#pragma once

#include <atomic>

#include "audioengine/effects/stk/Filter.h"

namespace stk {

class Formant final : public Filter {
 public:
  static constexpr int kOrder = 10;
  static const double kVowelTable[5][kOrder + 1];

  Formant();
  ~Formant() override;
  void onSwitchedOn() override { clearRequested_.store(true, std::memory_order_release); }
  void setParam1(float vowel) override;
  float tick(float sample) override;
  void processMono(float* buffer, int32_t frames) override;
  void sampleRateChanged(double, double) override {}

  double coefficient(int i) const { return coefficients_[i]; }

 private:
  double vowelTable_[5][kOrder + 1];
  RelaxedAtomic<double> coefficients_[kOrder + 1];
  double memory_[kOrder] = {};
  std::atomic<bool> clearRequested_{false};
};

}  // namespace stk
