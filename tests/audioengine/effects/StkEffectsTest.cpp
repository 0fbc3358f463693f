/*
 * Tests the stk effects through the same CFX calls the other effects use. Many tests set a
 * parameter and read back the derived value, such as a step per sample, a comb gain or a filter
 * coefficient. Others run an impulse, noise or silence and check the output, for the reverb
 * against an all-pass chain rebuilt in the test. The order of parameter calls matters for
 * FormSwep, where one setter stores a value that takes effect with the other. Because runMono
 * works on its own copy, one input vector can serve two effects.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EffectTestSupport.h"
#include "audioengine/effects/DenormalFlush.h"
#include "audioengine/effects/EaseCurve.h"
#include "audioengine/effects/stk/Chorus.h"
#include "audioengine/effects/stk/FormSwep.h"
#include "audioengine/effects/stk/Formant.h"
#include "audioengine/effects/stk/JCRev.h"
#include "audioengine/effects/stk/Phaser.h"
#include "audioengine/effects/stk/PitShift.h"

using effecttest::impulse;
using effecttest::runMono;

TEST(StkPitShift, DefaultMixOfTheTwoLines) {
  stk::PitShift fx;
  const auto out = runMono(fx, impulse(6000));
  for (size_t n = 0; n < out.size(); ++n) {
    double expected = 0.0;
    // The two weights add up to 1: 24/2512 is 0.00955, which leaves 0.99045 for the line that
    // answers first.
    if (n == 2512) expected = 1.0 - 24.0 / 2512.0;
    if (n == 5012) expected = 24.0 / 2512.0;
    ASSERT_NEAR(out[n], expected, 1e-6) << n;
  }
  EXPECT_NEAR(out[2512], 0.9904, 1e-4);
  EXPECT_NEAR(out[5012], 0.0096, 1e-4);
}

TEST(StkPitShift, ToneZeroFreezesTheReadPosition) {
  stk::PitShift fx;
  fx.setParam1(0.0f);  // ratio 0
  // The step is 1 minus the pitch ratio, so a ratio of 0 gives 1, and the ratio of 101 in the next
  // test gives -100.
  EXPECT_DOUBLE_EQ(fx.delayStep(), 1.0);
  // Each line's delay grows by one sample per sample, so it keeps reading the
  // same memory position: a constant input is held, an impulse stays silent
  // until a line wraps.
  const auto out = runMono(fx, impulse(2000));
  for (size_t n = 1; n < out.size(); ++n) ASSERT_EQ(out[n], 0.0f) << n;
}

TEST(StkPitShift, ParameterMapping) {
  stk::PitShift fx;
  fx.setParam2(1.0f);
  EXPECT_FLOAT_EQ(fx.rateScale(), 101.0f);
  fx.setParam1(1.0f);
  EXPECT_NEAR(fx.delayStep(), 1.0 - 101.0, 1e-9);
  // Even at full tone the curve is entered at 1/3, not at 1.
  EXPECT_NEAR(fx.toneCurve(), easeCurve(1.0f / 3.0f), 1e-7);
}

TEST(StkChorus, SpeedAndFeedbackMapping) {
  struct Case {
    float speed, feedback;
    double hz, depth;
  };
  // Speed adds up to 40 Hz to a floor of 0.1 Hz, and feedback adds up to 0.1 to a depth of 0.01.
  // The step counts entries of a 2,048-entry sine, about 0.0046 per sample at 0.1 Hz.
  for (const Case& c : {Case{0.0f, 1.0f, 0.1, 0.11}, Case{1.0f, 0.0f, 40.1, 0.01}}) {
    stk::Chorus fx(6000.0);
    EXPECT_EQ(fx.lineMemory(), 8487u);
    fx.setParam1(c.speed);
    fx.setParam2(c.feedback);
    EXPECT_NEAR(fx.sweepStep(), 2048.0 * c.hz / 44100.0, 1e-5);
    EXPECT_NEAR(fx.sweepDepth(), c.depth, 1e-6);
  }
}

TEST(StkChorus, OutputIsTheDelayedSignalAlone) {
  stk::Chorus fx(6000.0);
  const auto out = runMono(fx, impulse(8000));
  EXPECT_EQ(out[0], 0.0f);
  // The delay swings around 4,242 samples by at most 11 %.
  size_t peak = 0;
  for (size_t n = 1; n < out.size(); ++n)
    if (std::fabs(out[n]) > std::fabs(out[peak])) peak = n;
  // 4,242 less 11 % is 3,775 and 4,242 plus 11 % is 4,709, so the bounds leave a small margin on
  // both sides.
  EXPECT_GT(peak, 3700u);
  EXPECT_LT(peak, 4750u);
}

TEST(StkJCRev, CombGainsFollowTheDuration) {
  const double lengths[] = {1116, 1356, 1422, 1617};
  struct Case {
    float duration;  // parameter
    double seconds;
  };
  for (const Case& c : {Case{0.0f, 0.0}, Case{0.5f, easeCurve(0.5) * 10.0}, Case{1.0f, 10.0}}) {
    stk::JCRev fx;
    fx.setParam1(c.duration);
    for (int i = 0; i < 4; ++i) {
      // The gain lets a comb fall by 60 dB in the chosen time: its length / (seconds * 44100) is
      // the share of that time one pass takes. A time of 0 would divide by zero, so it stands for
      // a gain of 0.
      const double expected =
          c.seconds == 0.0 ? 0.0 : std::pow(10.0, -3.0 * lengths[i] / (c.seconds * 44100.0));
      EXPECT_NEAR(fx.combGain(i), expected, 1e-12) << c.duration << " comb " << i;
    }
  }
  // A new reverb decays in one second. For the longest comb the exponent is -3 * 1617 / 44100 =
  // -0.11, a gain of about 0.776.
  stk::JCRev fresh;
  EXPECT_NEAR(fresh.combGain(3), std::pow(10.0, -3.0 * 1617.0 / 44100.0), 1e-12);
}

TEST(StkJCRev, ResetReturnsTheDecayTimeToOneSecond) {
  stk::JCRev fx;
  fx.setParam1(1.0f);
  std::vector<float> buf = impulse(512);
  fx.processMono(buf.data(), 512);
  fx.reset();
  std::vector<float> silence(4096, 0.0f);
  // 4,096 samples outlast the longest comb, 1,617, so a line that was not cleared would be heard.
  fx.processMono(silence.data(), 4096);
  for (float v : silence) ASSERT_EQ(v, 0.0f);
  // The gain is back at the one-second value although the parameter was set to 1, so a caller that
  // wants the old duration must set it again after a reset.
  EXPECT_NEAR(fx.combGain(0), std::pow(10.0, -3.0 * 1116.0 / 44100.0), 1e-12);
}

TEST(StkJCRev, DurationZeroIsTheAllpassChainTimes2Point8) {
  DenormalFlush flush;
  stk::JCRev fx;
  fx.setParam1(0.0f);
  effecttest::Noise noise(9);
  std::vector<float> in(20000);
  for (float& v : in) v = noise.next(0.5f);
  const auto out = runMono(fx, in);
  // Reference all-pass chain (225, 341, 441, gain 0.7), delayed by 211. An
  // all-pass reads its line's last output, written length + 1 ticks ago.
  const size_t len[3] = {225, 341, 441};
  std::vector<double> written[3];
  for (auto& w : written) w.assign(in.size(), 0.0);
  std::vector<double> chain(in.size());
  for (size_t n = 0; n < in.size(); ++n) {
    double w = in[n];
    for (int j = 0; j < 3; ++j) {
      // The check on n also keeps the unsigned subtraction from wrapping. For the 225 line the
      // first value read is at n = 226.
      const double t = n >= len[j] + 1 ? written[j][n - len[j] - 1] : 0.0;
      const double v = 0.7 * t + w;
      // v is what goes into the line, and the output is built from v, so the order of these steps
      // is fixed. w then feeds the next all-pass.
      written[j][n] = v;
      w = t - 0.7 * v;
    }
    chain[n] = w;
  }
  // Skip the first samples, where the comb filters' start-up still rings.
  for (size_t n = 2000; n < in.size(); ++n) ASSERT_NEAR(out[n], 2.8 * chain[n - 211], 1e-4) << n;
}

TEST(StkFormant, VowelRows) {
  struct Case {
    float vowel;
    int rowA, rowB;  // expected = mean of rows A and B (equal rows: that row)
  };
  // The five rows lie a quarter apart, so the position is 4 * vowel. 0.125 gives 0.5, halfway
  // between rows 0 and 1.
  const Case cases[] = {{0.0f, 0, 0},  {0.25f, 1, 1}, {0.5f, 2, 2},
                        {0.75f, 3, 3}, {1.0f, 4, 4},  {0.125f, 0, 1}};
  for (const Case& c : cases) {
    stk::Formant fx;
    fx.setParam1(c.vowel);
    for (int i = 0; i <= 10; ++i) {
      const double expected =
          0.5 * (stk::Formant::kVowelTable[c.rowA][i] + stk::Formant::kVowelTable[c.rowB][i]);
      EXPECT_NEAR(fx.coefficient(i), expected, 1e-9 * std::max(1.0, std::fabs(expected)))
          << c.vowel << " " << i;
    }
  }
}

TEST(StkFormant, ImpulseResponseDecaysAcrossVowels) {
  DenormalFlush flush;
  // Steps of 1/16 visit the five rows and three blends between each pair of neighbours.
  for (int k = 0; k <= 16; ++k) {
    stk::Formant fx;
    fx.setParam1(static_cast<float>(k) / 16.0f);
    const auto out = runMono(fx, impulse(44100));
    double early = 0, late = 0;
    for (size_t n = 0; n < 4410; ++n) early = std::max(early, static_cast<double>(std::fabs(out[n])));
    for (size_t n = 40000; n < out.size(); ++n) late = std::max(late, static_cast<double>(std::fabs(out[n])));
    EXPECT_TRUE(std::isfinite(early)) << k;
    // The comparison is strict, so an effect that gave no sound at all would fail too.
    EXPECT_LT(late, early * 1e-3) << k;
  }
}

TEST(StkFormSwep, FrequencyAloneChangesNothingUntilResonance) {
  stk::FormSwep a, b;
  a.setParam2(0.0f);
  b.setParam2(0.0f);
  // The frequency waits until the next setParam2 call, so a and b still have the same coefficients
  // and must give identical output.
  b.setParam1(1.0f);  // stored only
  EXPECT_EQ(a.a1(), b.a1());
  effecttest::Noise n1(4), n2(4);
  std::vector<float> in(1000);
  for (float& v : in) v = n1.next(0.5f);
  EXPECT_EQ(runMono(a, in), runMono(b, in));
  // The same resonance value again is enough to bring the stored frequency into force.
  b.setParam2(0.0f);
  EXPECT_NE(a.a1(), b.a1());
  EXPECT_NEAR(b.frequency(), 10010.0, 1e-6);
  EXPECT_NEAR(b.radius(), 0.9, 1e-12);
  // b0 is 0.5 - 0.5 * radius squared, here 0.095.
  EXPECT_NEAR(b.b0(), 0.5 - 0.5 * 0.81, 1e-12);
}

TEST(StkFormSwep, SilentBeforeTheFirstResonance) {
  stk::FormSwep fx;
  fx.setParam1(0.3f);
  const auto out = runMono(fx, std::vector<float>(100, 0.5f));
  for (float v : out) EXPECT_EQ(v, 0.0f);
}

TEST(StkPhaser, ParameterMapping) {
  stk::Phaser fx;
  fx.setParam2(0.0f);
  EXPECT_FLOAT_EQ(fx.feedback(), 0.45f);
  fx.setParam2(1.0f);
  EXPECT_FLOAT_EQ(fx.feedback(), 0.9f);
  fx.setParam1(1.0f);
  // The sweep runs at 1.5 Hz at full speed, and the step is in radians per sample, about 0.000214.
  EXPECT_NEAR(fx.lfoStep(), 1.5 / 44100.0 * 6.28318530717958, 1e-9);
}

TEST(StkFormant, SwitchOnClearsTheMemoriesAtTheNextBuffer) {
  stk::Formant fx;
  std::vector<float> burst = impulse(64);
  fx.processMono(burst.data(), 64);
  // Switching on has to drop what the burst left in the filters. Exact zeros are expected, since
  // even a faint remainder would mean that a memory was kept.
  fx.onSwitchedOn();
  std::vector<float> silence(512, 0.0f);
  fx.processMono(silence.data(), 512);
  for (float v : silence) ASSERT_EQ(v, 0.0f);
}
