// stk::FormSwep: sweepable two-pole formant resonance.
#include "audioengine/effects/stk/FormSwep.h"

#include <cmath>

#include "audioengine/effects/EaseCurve.h"

namespace stk {

// Runs a two-pole, two-zero filter over a buffer in place. setParam1 stores the frequency,
// setParam2 turns it and a new radius into coefficients, and tick applies these to the recent
// inputs and outputs.
FormSwep::FormSwep() {
  effectName = "FormSwep";
  param1Name = "Frequency";
  param2Name = "Resonance";
  bCoefs.assign(3, RelaxedAtomic<double>(0.0));
  aCoefs.assign(3, RelaxedAtomic<double>(0.0));
  aCoefs[0] = 1.0;
  inputs.resize(3, 1, 0.0);
  outputs.resize(3, 1, 0.0);
  watchRate(this);
}

FormSwep::~FormSwep() {
  unwatchRate(this);
}

void FormSwep::setParam1(float x) {
  frequency_ = easeCurve(easeCurve(x)) * 10000.0 + 10.0;
}

void FormSwep::setParam2(float y) {
  // Eased values from 0 to 1 give radii from 0.9 down to 0, which keeps the poles inside the unit
  // circle.
  const double r = (1.0 - easeCurve(y)) * 0.9;
  radius_ = r;
  aCoefs[2] = r * r;
  aCoefs[1] = -2.0 * r * std::cos(6.28318530717958 * frequency_ / 44100.0);
  // Holds the peak gain at 1 whatever the radius: 0.9 gives 0.5 - 0.405 = 0.095.
  const double b0 = 0.5 - 0.5 * r * r;
  bCoefs[0] = b0;
  bCoefs[1] = 0.0;
  bCoefs[2] = -b0;
}

float FormSwep::tick(float s) {
  inputs[0] = static_cast<double>(gain) * s;
  const double y = bCoefs[0].load() * inputs[0] + bCoefs[1].load() * inputs[1] +
                   bCoefs[2].load() * inputs[2] -
                   (aCoefs[2].load() * outputs[2] + aCoefs[1].load() * outputs[1]);
  // Oldest first, or both slots would end up with the new sample.
  inputs[2] = inputs[1];
  inputs[1] = inputs[0];
  outputs[2] = outputs[1];
  outputs[1] = y;
  lastOutput[0] = y;
  return static_cast<float>(6.0 * y);
}

void FormSwep::processMono(float* buffer, int32_t frames) {
  for (int32_t i = 0; i < frames; ++i) buffer[i] = FormSwep::tick(buffer[i]);
}

}  // namespace stk
