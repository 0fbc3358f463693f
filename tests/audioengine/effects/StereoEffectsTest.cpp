/*
 * Tests the two effects that process left and right together, a phaser and a reverb. Signals go
 * through runStereo, which overwrites both channels in place, so a test that needs its input
 * afterwards copies it first. The phaser is compared sample by sample with a reference chain
 * computed in the test. The reverb is checked through its length and parameter getters, and then
 * by how the level of its tail falls. Reverb tests that run audio first create a DenormalFlush,
 * which stays in force while the tail fades to tiny values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "EffectTestSupport.h"
#include "audioengine/effects/DenormalFlush.h"
#include "audioengine/effects/TALPhaser.h"
#include "audioengine/effects/TALReverb.h"

namespace {
// The length of l drives the loop, so r must be at least as long. The last buffer may be shorter
// than 512 frames.
void runStereo(CFX& fx, std::vector<float>& l, std::vector<float>& r) {
  for (size_t i = 0; i < l.size(); i += 512) {
    const size_t n = std::min<size_t>(512, l.size() - i);
    fx.processStereo(l.data() + i, r.data() + i, static_cast<uint32_t>(n));
  }
}
}  // namespace

TEST(TALPhaser, DepthZeroMixesATenthOfTheChain) {
  TALPhaser fx;
  fx.setParam1(0.0f);  // frozen sweep at phase 0: m = mid-range
  fx.setParam2(0.0f);
  EXPECT_FLOAT_EQ(fx.feedback(), 0.0f);
  EXPECT_FLOAT_EQ(fx.wet(), 0.1f);
  effecttest::Noise noise(3);
  std::vector<float> l(2000), r(2000, 0.0f);
  for (float& v : l) v = noise.next(0.5f);
  const std::vector<float> in = l;
  runStereo(fx, l, r);
  // Frozen at phase 0 the coefficient source sits mid-range. The right
  // channel's silent samples run through the shared memories too, so the
  // reference chain is fed the left sample then a zero, frame after frame.
  const float m = 0.019954648f + (0.090702950f - 0.019954648f) * 0.5f;
  // One memory per all-pass stage, used for both channels as in the effect. With m at 0.05533 the
  // coefficient a is about 0.8951.
  float memory[6] = {};
  const float a = (1.0f - m) / (1.0f + m);
  for (size_t i = 0; i < in.size(); ++i) {
    // 0.000030517578 is 1/32768; the factor 32768 in the expected value undoes it.
    float u = in[i] * 0.000030517578f;
    for (float& mm : memory) {
      // The stage output needs the memory from the previous pass, so v is computed before mm is
      // overwritten. v then becomes the input of the next stage.
      const float v = mm - a * u;
      mm = u + a * v;
      u = v;
    }
    // With the feedback at 0 nothing returns from the last stage to the first, so the output is
    // the dry sample plus a tenth of the chain, times 1.5.
    const float expected = 1.5f * (in[i] + 0.1f * u * 32768.0f);
    ASSERT_NEAR(l[i], expected, 1e-4f) << i;
    // Stands for the silent right sample. Its result is not compared, but skipping the pass would
    // leave the memories wrong for the next left sample.
    float z = 0.0f;
    for (float& mm : memory) {
      const float v = mm - a * z;
      mm = z + a * v;
      z = v;
    }
  }
}

TEST(TALPhaser, SpeedZeroFreezesTheSweepAndRightHearsTheLeft) {
  TALPhaser fx;
  fx.setParam1(0.0f);
  EXPECT_FLOAT_EQ(fx.lfoStep(), 0.0f);
  std::vector<float> l = effecttest::impulse(256), r(256, 0.0f);
  runStereo(fx, l, r);
  float energy = 0.0f;
  // The right input is silent, so energy here can only have come across from the left impulse.
  for (float v : r) energy += v * v;
  EXPECT_GT(energy, 0.0f);
}

TEST(TALReverb, DelayLengthTable) {
  TALReverb fx;
  // The lengths in these four tables are all prime, which keeps the echoes of different lines from
  // falling together often.
  const int combA[] = {1889, 2003, 2141, 2269, 2437};
  const int combB[] = {1879, 2011, 2131, 2281, 2417};
  const int apA[] = {509, 541, 577, 613, 653, 701};
  const int apB[] = {541, 569, 607, 643, 691, 733};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(fx.combLengthA(i), combA[i]) << i;
    EXPECT_EQ(fx.combLengthB(i), combB[i]) << i;
  }
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(fx.allpassLengthA(i), apA[i]) << i;
    EXPECT_EQ(fx.allpassLengthB(i), apB[i]) << i;
  }
  EXPECT_EQ(fx.preDelayLength(), 44101);
  EXPECT_EQ(fx.diffuserLength(), 661);
  // Each time is about 1.065 times the one before, ending at 80. Read as milliseconds at 44.1 kHz,
  // 42.6016 is 1,878.7 samples, next to the first comb lengths of 1,889 and 1,879.
  const float times[] = {42.6016f, 45.3725f, 48.3236f, 51.4666f, 54.8140f, 58.3792f,
                         62.1762f, 66.2203f, 70.5273f, 75.1145f, 80.0f};
  for (int i = 0; i < 11; ++i) EXPECT_NEAR(fx.delayTime(i), times[i], 1e-3f);
}

TEST(TALReverb, ParameterMapping) {
  struct Case {
    float x;
    float room;
    float highCut;
  };
  // The high cut runs against its parameter: 0 gives 1 and 1 gives 0. The room size stops at 0.3
  // for a full parameter.
  for (const Case& c : {Case{0.0f, 0.0f, 1.0f}, Case{1.0f, 0.3f, 0.0f}}) {
    TALReverb fx;
    fx.setParam1(c.x);
    fx.setParam2(c.x);
    EXPECT_NEAR(fx.roomSize(), c.room, 1e-6f);
    EXPECT_NEAR(fx.highCut(), c.highCut, 1e-6f);
  }
}

TEST(TALReverb, TailDecaysAndDiffersBetweenSides) {
  DenormalFlush flush;
  TALReverb fx;
  fx.setParam1(1.0f);
  fx.setParam2(0.0f);
  effecttest::Noise noise(11);
  const size_t burst = 4410, total = 44100 * 4;
  std::vector<float> l(total, 0.0f), r(total, 0.0f);
  // Both sides get identical noise, so the difference measured at the end must arise inside the
  // reverb.
  for (size_t i = 0; i < burst; ++i) l[i] = r[i] = noise.next(0.5f);
  runStereo(fx, l, r);
  auto rms = [](const std::vector<float>& v, size_t from, size_t to) {
    double s = 0;
    for (size_t i = from; i < to; ++i) s += static_cast<double>(v[i]) * v[i];
    return std::sqrt(s / static_cast<double>(to - from));
  };
  // Compares the 0.1 s right after the burst with the last 0.1 s of the four seconds. The lower
  // bound on early keeps a silent effect from passing.
  const double early = rms(l, burst, burst + 4410);
  const double late = rms(l, total - 4410, total);
  EXPECT_GT(early, 0.01);
  EXPECT_LT(late, early * 1e-2);
  double diff = 0;
  for (size_t i = burst; i < burst + 4410; ++i) diff += std::fabs(l[i] - r[i]);
  EXPECT_GT(diff, 0.0);
}

TEST(TALReverb, RoomZeroHasNoRecirculation) {
  DenormalFlush flush;
  TALReverb fx;
  fx.setParam1(0.0f);
  std::vector<float> l = effecttest::impulse(44100, 0.5f), r(44100, 0.0f);
  runStereo(fx, l, r);
  // With fb = 0 every comb passes its input once: after the longest comb, the
  // pre-delay, the diffuser and the all-pass chains have rung out the output
  // is down to the 1e-9 input noise.
  double peakLate = 0;
  for (size_t i = 30000; i < l.size(); ++i)
    peakLate = std::max(peakLate, static_cast<double>(std::fabs(l[i])));
  // The impulse was 0.5, so the limit allows 2 % of it.
  EXPECT_LT(peakLate, 1e-2);
}

TEST(TALReverb, ResetDuringSilenceGivesSilence) {
  DenormalFlush flush;
  TALReverb fx;
  fx.setParam1(1.0f);
  std::vector<float> l(8192), r(8192);
  effecttest::Noise noise(5);
  for (size_t i = 0; i < l.size(); ++i) l[i] = r[i] = noise.next(0.5f);
  runStereo(fx, l, r);
  // At the largest room size the noise would still be ringing here. The 4,096 frames that follow
  // are longer than the longest comb, 2,437, so samples left in one would come out.
  fx.reset();
  std::vector<float> sl(4096, 0.0f), sr(4096, 0.0f);
  runStereo(fx, sl, sr);
  // Only the 1e-9 input noise remains, scaled by the output gain.
  for (size_t i = 0; i < sl.size(); ++i) {
    ASSERT_LT(std::fabs(sl[i]), 2e-3f) << i;
    ASSERT_LT(std::fabs(sr[i]), 2e-3f) << i;
  }
}
