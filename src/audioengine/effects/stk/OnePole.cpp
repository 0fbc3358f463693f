// stk::OnePole: one-pole low-pass / high-pass filter.
#include "audioengine/effects/stk/OnePole.h"

namespace stk {

// Sets up one feedback pole with an input gain matched to it; the arrays are sized before setPole
// writes to them.
OnePole::OnePole(double pole) {
  bCoefs.resize(1, RelaxedAtomic<double>(0.0));
  aCoefs.resize(2, RelaxedAtomic<double>(0.0));
  aCoefs[0] = 1.0;
  inputs.resize(1, 1, 0.0);
  outputs.resize(2, 1, 0.0);
  setPole(pole);
}

void OnePole::setPole(double pole) {
  // Pole 0.9 gives 0.1, and -0.5 gives 0.5.
  bCoefs[0] = pole > 0.0 ? 1.0 - pole : 1.0 + pole;
  aCoefs[1] = -pole;
}

void OnePole::clear() {
  for (uint64_t i = 0; i < inputs.size(); ++i) inputs[i] = 0.0;
  for (uint64_t i = 0; i < outputs.size(); ++i) outputs[i] = 0.0;
}

}  // namespace stk
