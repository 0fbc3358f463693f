// stk::JCRev: Schroeder-style reverb of all-passes, combs and an output delay.
#include "audioengine/effects/stk/JCRev.h"

#include <cmath>

#include "audioengine/effects/EaseCurve.h"

namespace stk {

namespace {
// Sends each sample through three all-passes in series, then four combs side by side, whose sum
// leaves through one more delay. setup sets the line lengths first, because setDecayTime derives
// the comb gains from them. A reset waits for the next processMono, which calls clear before its
// samples.
constexpr uint64_t kCombLengths[JCRev::kCombs] = {1116, 1356, 1422, 1617};
constexpr uint64_t kAllpassLengths[JCRev::kAllpasses] = {225, 341, 441};
constexpr uint64_t kOutLength = 211;
}  // namespace

JCRev::JCRev(double decayTime) {
  effectName = "Reverb";
  param1Name = "Duration";
  param2Name = "";
  setup(decayTime);
  clear();
}

void JCRev::setup(double decayTime) {
  lastOutput[0] = 0.0;
  for (int i = 0; i < kAllpasses; ++i) {
    allpass_[i].setMaximumDelay(kAllpassLengths[i]);
    allpass_[i].setDelay(kAllpassLengths[i]);
  }
  for (int i = 0; i < kCombs; ++i) {
    comb_[i].setMaximumDelay(kCombLengths[i]);
    comb_[i].setDelay(kCombLengths[i]);
    // The filter has gain 1 at DC and less above it, so high frequencies die away faster than the
    // set decay.
    combFilter_[i].setPole(0.2);
  }
  outDelay_.setMaximumDelay(kOutLength);
  outDelay_.setDelay(kOutLength);
  setDecayTime(decayTime);
  allpassGain_ = 0.7;
}

void JCRev::setDecayTime(double seconds) {
  for (int i = 0; i < kCombs; ++i) {
    // Each trip round the comb loses its share of 60 dB: at 44,100 Hz and 1 s, 1,116 samples give
    // a gain of about 0.84. Zero seconds turns the feedback off.
    combGains_[i] =
        seconds == 0.0
            ? 0.0
            : std::pow(10.0, -3.0 * static_cast<double>(comb_[i].getDelay()) / (seconds * sampleRate()));
  }
}

void JCRev::setParam1(float x) {
  setDecayTime(easeCurve(x) * 10.0);
}

void JCRev::clear() {
  for (Delay& d : allpass_) d.clear();
  for (Delay& d : comb_) d.clear();
  for (OnePole& f : combFilter_) f.clear();
  outDelay_.clear();
  lastOutput[0] = 0.0;
  // Has to follow the clears: Delay::clear moves the write index to 0 but not the read index, and
  // setDelay restores the distance.
  setup(1.0);
}

float JCRev::tick(float sample) {
  double w = sample;
  for (Delay& ap : allpass_) {
    // This is the previous tick's output, so the loop is one sample longer than the set delay: 226
    // for 225.
    const double t = ap.lastOut();
    const double v = allpassGain_ * t + w;
    ap.tick(v);
    w = t - allpassGain_ * v;
  }
  double c[kCombs];
  for (int i = 0; i < kCombs; ++i) c[i] = w + combFilter_[i].tick(combGains_[i].load() * comb_[i].lastOut());
  for (int i = 0; i < kCombs; ++i) comb_[i].tick(c[i]);
  const double o = outDelay_.tick(c[0] + c[1] + c[2] + c[3]);
  lastOutput[0] = o;
  return static_cast<float>(0.7 * o);
}

void JCRev::processMono(float* buffer, int32_t frames) {
  if (resetRequested_.exchange(false, std::memory_order_acquire)) clear();
  for (int32_t i = 0; i < frames; ++i) buffer[i] = JCRev::tick(buffer[i]);
}

}  // namespace stk
