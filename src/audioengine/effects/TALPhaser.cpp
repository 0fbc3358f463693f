// TALPhaser: stereo phaser with a shared all-pass chain.
#include "audioengine/effects/TALPhaser.h"

#include <cmath>

TALPhaser::TALPhaser() {
  effectName = "Phaser";
  param1Name = "Speed";
  param2Name = "Depth";
  isStereo = true;
}

void TALPhaser::setParam1(float x) {
  lfoStep_ = (x / 44100.0f) * 6.2831852f;
}

// A depth of 0 gives feedback 0 and wet 0.1, a depth of 1 gives 0.9 and 1.0, so across 0..1 the
// feedback stays below unity.
void TALPhaser::setParam2(float y) {
  const float d = 0.9f * std::log2(y + 1.0f);
  feedback_ = d;
  wet_ = d + 0.1f;
}

float TALPhaser::runChain(float u, float a) {
  for (Stage& st : stages_) {
    st.coef = a;
    // The output must be taken from the old memory before the next line replaces it.
    const float v = st.memory - a * u;
    st.memory = u + a * v;
    u = v;
  }
  return u;
}

void TALPhaser::processStereo(float* left, float* right, uint32_t frames) {
  const float feedback = feedback_;
  const float wet = wet_;
  const float step = lfoStep_;
  for (uint32_t i = 0; i < frames; ++i) {
    const float m = minCoef_ + (maxCoef_ - minCoef_) * (std::sin(lfoPhase_) + 1.0f) * 0.5f;
    lfoPhase_ += step;
    // One subtraction is enough, since at 1 Hz the phase moves only 2 pi / 44,100 per frame.
    if (lfoPhase_ >= 6.2831852f) lfoPhase_ -= 6.2831852f;
    // As m sweeps from 0.020 to 0.091, a falls from about 0.96 to 0.83.
    const float a = (1.0f - m) / (1.0f + m);

    const float xl = left[i] * 0.000030517578f;
    lastLeft_ = runChain(xl + feedback * lastLeft_, a);
    left[i] = (xl + wet * lastLeft_) * 32768.0f * 1.5f;

    const float xr = right[i] * 0.000030517578f;
    lastRight_ = runChain(xr + feedback * lastRight_, a);
    right[i] = (xr + wet * lastRight_) * 32768.0f * 1.5f;
  }
}
