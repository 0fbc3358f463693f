/*
 * Checks a tap delay, an overdrive, a compressor, a resonant filter and the Dalek effect against
 * expected numbers. A case builds a new effect, sets its parameters, sends a signal through
 * runMono, and compares the returned copy or the effect's own getters with those numbers. Building
 * a new object per case matters, because state such as the delay's ring carries over from one
 * buffer to the next. The tap delay tests share one global tempo, which reaches the effect through
 * the function installed in EffectTempo, so their fixture sets up both and takes the function out
 * again.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EffectTestSupport.h"
#include "audioengine/effects/CCompressor.h"
#include "audioengine/effects/CDalek.h"
#include "audioengine/effects/COverdrive.h"
#include "audioengine/effects/CResonantFilter.h"
#include "audioengine/effects/CTapDelay.h"
#include "audioengine/effects/DenormalFlush.h"
#include "audioengine/effects/EffectTempo.h"

using effecttest::impulse;
using effecttest::runMono;

namespace {
// testTempo reads this on each call, so a test changes the tempo by assigning here before it
// builds its delay.
float tempo = 120.0f;
float testTempo() {
  return tempo;
}

class TapDelayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // TempoIsHeldAtTenBpmOrMore leaves NAN in the global, so it has to be set again before each
    // test.
    tempo = 120.0f;
    EffectTempo::setSource(&testTempo);
  }
  // Without this the test tempo would stay installed for later tests in the same process.
  void TearDown() override { EffectTempo::setSource(nullptr); }
};
}  // namespace

TEST_F(TapDelayTest, ImpulseResponseAt120Bpm) {
  CTapDelay delay;
  delay.setParam1(0.5f);  // a quarter beat
  delay.setParam2(0.0f);  // two taps
  EXPECT_FLOAT_EQ(delay.tapInterval(), 5512.5f);
  EXPECT_FLOAT_EQ(delay.ringLength(), 11025.0f);
  const auto out = runMono(delay, impulse(30000));
  // At 120 BPM a beat is 22,050 samples at 44.1 kHz, so a quarter is 5,512.5. The first tap
  // answers one sample after the input. The second lands on 5,512, the fraction cut off, with 0.8
  // - 0.2667 = 0.5333. The run goes past two ring lengths of 11,025, so the zeros expected
  // elsewhere also show that the taps do not feed back.
  for (size_t n = 0; n < out.size(); ++n) {
    float expected = 0.0f;
    if (n == 0) expected = 1.0f;
    if (n == 1) expected = 0.8f;
    if (n == 5512) expected = 0.8f - 0.8f / 3.0f;
    ASSERT_NEAR(out[n], expected, 1e-6f) << "sample " << n;
  }
}

TEST_F(TapDelayTest, SpeedFactors) {
  struct Case {
    float speed;
    float factor;
  };
  // Speeds outside 0..1 give the factor of the nearer end, and NAN that of 0. The factor does not
  // rise steadily with speed: 0.9 gives 2/3 of a beat, more than the 1/2 at full speed.
  const Case cases[] = {{0.0f, 1.0f / 32},  {0.1f, 1.0f / 16}, {0.9f, 2.0f / 3}, {1.0f, 1.0f / 2},
                        {-3.0f, 1.0f / 32}, {7.0f, 1.0f / 2},  {NAN, 1.0f / 32}};
  for (const Case& c : cases) {
    CTapDelay delay;
    delay.setParam1(c.speed);
    EXPECT_FLOAT_EQ(delay.speedFactor(), c.factor) << c.speed;
  }
}

TEST_F(TapDelayTest, RepeatGivesTapCountsAndGainsAndIsClamped) {
  struct Case {
    float repeat;
    std::vector<float> gains;
  };
  // With n taps, gain i is 0.8 * (1 - i / (n + 1)); three taps give 0.8, 0.6 and 0.4. The count is
  // 2 + 4 * repeat after clamping, so 0.25 gives three.
  const Case cases[] = {
      {0.0f, {0.8f, 0.5333f}},
      {0.25f, {0.8f, 0.6f, 0.4f}},
      {0.5f, {0.8f, 0.64f, 0.48f, 0.32f}},
      {0.75f, {0.8f, 0.6667f, 0.5333f, 0.4f, 0.2667f}},
      {1.0f, {0.8f, 0.6857f, 0.5714f, 0.4571f, 0.3429f, 0.2286f}},
      {5.0f, {0.8f, 0.6857f, 0.5714f, 0.4571f, 0.3429f, 0.2286f}},  // clamped to 1
      {-0.75f, {0.8f, 0.5333f}},                                    // clamped to 0
  };
  for (const Case& c : cases) {
    CTapDelay delay;
    delay.setParam2(c.repeat);
    ASSERT_EQ(delay.tapCount(), static_cast<int32_t>(c.gains.size())) << c.repeat;
    for (size_t i = 0; i < c.gains.size(); ++i)
      EXPECT_NEAR(delay.tapGain(static_cast<int>(i)), c.gains[i], 1e-4f);
  }
}

TEST_F(TapDelayTest, TempoIsHeldAtTenBpmOrMore) {
  // A slower tempo needs a longer ring, and 0 would ask for an endless one. At 10 BPM a beat is
  // 264,600 samples, so six taps of 2/3 beat take 1,058,400.
  for (float bpm : {0.0f, -50.0f, 1.0f, NAN}) {
    tempo = bpm;
    CTapDelay delay;
    delay.setParam1(0.9f);  // 2/3 beat, the longest interval
    delay.setParam2(1.0f);  // six taps
    EXPECT_LE(delay.ringLength(), static_cast<float>(CTapDelay::kUsedSize)) << bpm;
    const auto out = runMono(delay, impulse(4096));  // must stay within the buffer
    EXPECT_FLOAT_EQ(out[0], 1.0f);
  }
}

TEST_F(TapDelayTest, ResetClearsTheRingAtTheNextBuffer) {
  CTapDelay delay;
  delay.setParam1(0.5f);
  delay.setParam2(0.0f);
  std::vector<float> first = impulse(100);
  delay.processMono(first.data(), 100);
  delay.reset();
  // The second tap of the impulse was still due about 5,512 samples in, so 20,000 samples of
  // silence would reveal it if the ring had kept its content.
  const auto out = runMono(delay, std::vector<float>(20000, 0.0f));
  for (float v : out) ASSERT_EQ(v, 0.0f);
}

TEST(Overdrive, HoldCounts) {
  struct Case {
    bool setCrush;
    float crush;
    int period;
  };
  // The period is the hold length of the next test rounded up: 8.0686 gives 9 and 59.619 gives 60.
  // An effect whose crush was never set starts at 65, which none of the listed crush values gives.
  const Case cases[] = {{false, 0.0f, 65}, {true, 0.0f, 2}, {true, 0.5f, 9}, {true, 1.0f, 60}};
  for (const Case& c : cases) {
    COverdrive fx;
    if (c.setCrush) fx.setParam2(c.crush);
    // A ramp input shows where a new sample is taken: the output changes.
    std::vector<float> ramp(400);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = 0.001f * static_cast<float>(i + 1);
    const auto out = runMono(fx, ramp);
    std::vector<size_t> takes = {0};
    for (size_t i = 1; i < out.size(); ++i)
      if (out[i] != out[i - 1]) takes.push_back(i);
    // Makes sure that there are at least two gaps to measure; an output that never changed would
    // otherwise pass the loop below unchecked.
    ASSERT_GE(takes.size(), 3u);
    for (size_t k = 1; k < takes.size(); ++k)
      EXPECT_EQ(static_cast<int>(takes[k] - takes[k - 1]), c.period) << "crush " << c.crush;
  }
}

TEST(Overdrive, HoldLengthAndDistortionValues) {
  struct Case {
    float crush;
    float holdLength;
  };
  for (const Case& c : {Case{0.0f, 1.0920f}, Case{0.5f, 8.0686f}, Case{1.0f, 59.619f}}) {
    COverdrive fx;
    fx.setParam2(c.crush);
    EXPECT_NEAR(fx.holdLength(), c.holdLength, 1e-3f);
  }
  COverdrive fx;
  fx.setParam1(0.0f);
  // A constant input takes the sample hold out of the result, so each output shows the distortion
  // curve at 0.5 alone.
  const auto out = runMono(fx, std::vector<float>(10, 0.5f));
  for (float v : out) EXPECT_NEAR(v, 0.9766f, 1e-4f);
}

TEST(Compressor, IdentityAndMakeupGain) {
  struct Case {
    bool set;
    float ratio, threshold;
    float gain;
  };
  // In the first row set is false, so its ratio and threshold are not applied and the gain is that
  // of a new compressor.
  const Case cases[] = {{false, 0.5f, 0.5f, 5.82f}, {true, 0.0f, 0.0f, 1.0f}, {true, 1.0f, 1.0f, 102.3f}};
  for (const Case& c : cases) {
    CCompressor fx;
    if (c.set) {
      fx.setParam1(c.ratio);
      fx.setParam2(c.threshold);
    }
    std::vector<float> in = {0.5f, -1.0f, 0.001f, 0.0f, 0.25f};
    const auto out = runMono(fx, in);
    // The tolerance is 0.2 % of the expected value, so the 0.0 input gets a tolerance of zero and
    // must come out as exactly 0.
    for (size_t i = 0; i < in.size(); ++i)
      EXPECT_NEAR(out[i], in[i] * c.gain, std::fabs(in[i] * c.gain) * 2e-3f);
  }
  CCompressor identity;
  identity.setParam1(0.0f);
  identity.setParam2(0.0f);
  // A make-up of 0 goes with a gain of 1, so it is not a plain factor. The samples must then come
  // back bit for bit.
  EXPECT_EQ(identity.makeup(), 0.0f);
  std::vector<float> in = {0.3f, -0.7f, 1.0f};
  EXPECT_EQ(runMono(identity, in), in);
}

TEST(ResonantFilter, PassesThroughUntilFrequencyIsSet) {
  CResonantFilter fx;
  std::vector<float> in = {0.1f, -0.5f, 1.0f, 0.0f, 0.3f};
  // Resonance alone must not end the pass-through; it takes the setParam1 call below, even with
  // the value 0.
  fx.setParam2(1.0f);
  EXPECT_EQ(runMono(fx, in), in);
  fx.setParam1(0.0f);
  EXPECT_NE(runMono(fx, in), in);
}

namespace {
// Steady-state gain of the filter for a sine of the given frequency.
float sineGain(float frequency, float x, float y) {
  CResonantFilter fx;
  fx.setParam1(x);
  fx.setParam2(y);
  std::vector<float> s(44100);
  for (size_t i = 0; i < s.size(); ++i) s[i] = 0.25f * std::sin(6.2831853f * frequency * i / 44100.0f);
  const auto out = runMono(fx, s);
  float peak = 0.0f;
  // The first half second is left out so that the start-up transient does not count as the peak.
  // The 22,050 samples that remain hold 100 periods of a 200 Hz sine.
  for (size_t i = 22050; i < out.size(); ++i) peak = std::max(peak, std::fabs(out[i]));
  return peak / 0.25f;
}
}  // namespace

TEST(ResonantFilter, LowPassCornerIsHeldByThePreFilter) {
  // Frequency 1 asks for 10,040 Hz, but the pre-filter's corner stops at 5,512.5 Hz.
  EXPECT_NEAR(sineGain(200.0f, 1.0f, 0.0f), 1.0f, 0.1f);
  EXPECT_LT(sineGain(5512.5f, 1.0f, 0.0f), 0.8f);
  EXPECT_LT(sineGain(15000.0f, 1.0f, 0.0f), 0.1f);
}

TEST(ResonantFilter, StableAtFullResonance) {
  DenormalFlush flush;
  for (float x : {0.0f, 0.3f, 0.7f, 1.0f}) {
    CResonantFilter fx;
    fx.setParam1(x);
    fx.setParam2(1.0f);
    effecttest::Noise noise(7);
    std::vector<float> in(44100 * 2);
    for (float& v : in) v = noise.next(0.5f);
    // One second of silence follows the two of noise, so the last output sample shows whether the
    // resonance has died away.
    in.resize(in.size() + 44100, 0.0f);
    const auto out = runMono(fx, in);
    float peak = 0.0f;
    for (float v : out) {
      ASSERT_TRUE(std::isfinite(v));
      peak = std::max(peak, std::fabs(v));
    }
    EXPECT_LT(peak, 10.0f) << x;
    EXPECT_LT(std::fabs(out.back()), 1e-6f) << x;
  }
}

TEST(Dalek, FrequencyMappingAndDepth) {
  struct Case {
    float x, y, h, v, depth;
  };
  const Case cases[] = {{0.0f, 0.0f, 2.4f, 1.2f, 1.0f}, {1.0f, 1.0f, 2400.0f, 1200.0f, 6.0f}};
  for (const Case& c : cases) {
    CDalek fx;
    fx.setParam1(c.x);
    fx.setParam2(c.y);
    EXPECT_NEAR(fx.hFreq(), c.h, 1e-3f);
    EXPECT_NEAR(fx.vFreq(), c.v, 1e-3f);
    EXPECT_FLOAT_EQ(fx.depth(), c.depth);
  }
  // At 2.4 Hz / 1.2 Hz and depth 1 a constant input follows sin(2pi 2.4 t) cos(2pi 1.2 t).
  CDalek fx;
  fx.setParam1(0.0f);
  fx.setParam2(0.0f);
  const auto out = runMono(fx, std::vector<float>(44100, 1.0f));
  // At n = 4410, t is 0.1 s: sin(2pi 0.24) = 0.998 times cos(2pi 0.12) = 0.729 gives about 0.728.
  // Both oscillators must therefore start at phase 0.
  for (size_t n : {0u, 1000u, 4410u, 20000u}) {
    const double t = n / 44100.0;
    EXPECT_NEAR(out[n], std::sin(6.283185307 * 2.4 * t) * std::cos(6.283185307 * 1.2 * t), 2e-3) << n;
  }
}
