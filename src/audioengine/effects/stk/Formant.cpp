// stk::Formant: all-pole vowel filter with interpolated vowel rows.
#include "audioengine/effects/stk/Formant.h"

#include <algorithm>
#include <cmath>

namespace stk {

// Filters the signal through ten feedback terms whose weights are blended from neighbouring table
// rows. Each row holds the input gain, then the weights for the outputs 1 to 10 samples back.
// setParam1 writes the blended set that tick reads, and tick keeps its past outputs in memory_,
// newest first. onSwitchedOn just raises a flag, which processMono answers by zeroing memory_.
const double Formant::kVowelTable[5][kOrder + 1] = {
    {8.11044e-06, 8.943665402, -36.83889529, 92.01697887, -154.337906, 181.6233289, -151.8651235, 89.09614114,
     -35.10298511, 8.388101016, -0.923313471},
    {4.36215e-06, 8.90438318, -36.55179099, 91.05750846, -152.422234, 179.1170248, -149.6496211, 87.78352223,
     -34.60687431, 8.282228154, -0.914150747},
    {3.33819e-06, 8.893102966, -36.49532826, 90.96543286, -152.4545478, 179.4835618, -150.315433, 88.43409371,
     -34.98612086, 8.407803364, -0.932568035},
    {1.13572e-06, 8.994734087, -37.2084849, 93.22900521, -156.6929844, 184.596544, -154.3755513, 90.49663749,
     -35.58964535, 8.478996281, -0.929252233},
    {4.09431e-07, 8.997322763, -37.20218544, 93.11385476, -156.2530937, 183.7080141, -153.2631681,
     89.59539726, -35.12454591, 8.338655623, -0.910251753},
};

Formant::Formant() {
  effectName = "Formant";
  param1Name = "Vowel";
  param2Name = "";
  std::copy(&kVowelTable[0][0], &kVowelTable[0][0] + 5 * (kOrder + 1), &vowelTable_[0][0]);
  for (int i = 0; i <= kOrder; ++i) coefficients_[i] = vowelTable_[0][i];
  watchRate(this);
}

Formant::~Formant() {
  unwatchRate(this);
}

void Formant::setParam1(float x) {
  // Outside 0..1 the blend would extrapolate past the vowel rows into
  // unstable filters.
  if (!(x > 0.0f)) x = 0.0f;
  if (x > 1.0f) x = 1.0f;
  const double v = 4.0 * x;
  // The cap at 3 keeps row b + 1 inside the table: x = 1 gives v = 4, hence row 3 at weight 0 and
  // row 4 at weight 1.
  const int b = std::clamp(static_cast<int>(std::floor(v)), 0, 3);
  // For x = 0.6, v is 2.4, so row 2 weighs 0.6 and row 3 weighs 0.4.
  const double w = 1.0 - (v - b);
  for (int i = 0; i <= kOrder; ++i)
    coefficients_[i] = w * vowelTable_[b][i] + (1.0 - w) * vowelTable_[b + 1][i];
}

float Formant::tick(float s) {
  double y = coefficients_[0].load() * s;
  for (int i = 0; i < kOrder; ++i) y += coefficients_[i + 1].load() * memory_[i];
  // Shifts from the oldest end, so no output is overwritten before it is copied.
  for (int i = kOrder - 1; i > 0; --i) memory_[i] = memory_[i - 1];
  memory_[0] = y;
  return static_cast<float>(y);
}

void Formant::processMono(float* buffer, int32_t frames) {
  // The exchange takes a request once; acquire pairs with the release store in onSwitchedOn.
  if (clearRequested_.exchange(false, std::memory_order_acquire)) std::fill(memory_, memory_ + kOrder, 0.0);
  for (int32_t i = 0; i < frames; ++i) buffer[i] = Formant::tick(buffer[i]);
}

}  // namespace stk
