/*
 * Tests the stk building blocks on their own: two delay lines, a one-pole filter, a sine
 * oscillator and a sample buffer. The delay lines and the filter are driven tick by tick with an
 * impulse or a constant, so their response can be read straight from the output. Bad arguments
 * take two paths: a constructor throws StkError, while setDelay writes a warning to stderr and
 * clamps the value. Tests of either path capture stderr around the call, and each capture must be
 * ended before the next one starts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "audioengine/effects/stk/Delay.h"
#include "audioengine/effects/stk/DelayL.h"
#include "audioengine/effects/stk/OnePole.h"
#include "audioengine/effects/stk/SampleFrames.h"
#include "audioengine/effects/stk/SineWave.h"
#include "audioengine/effects/stk/StkError.h"

TEST(StkDelay, ImpulseComesOutAfterTheDelay) {
  stk::Delay delay(0, 4095);
  delay.setDelay(225);
  // The impulse goes in at tick 10 and must come out at 10 + 225 = 235. A whole-number delay needs
  // no interpolation, so the comparison is exact.
  for (int n = 0; n < 600; ++n) {
    const double out = delay.tick(n == 10 ? 1.0 : 0.0);
    ASSERT_EQ(out, n == 235 ? 1.0 : 0.0) << n;
  }
}

TEST(StkDelay, InvalidArgumentsThrowType5) {
  struct Case {
    uint64_t delay, max;
    const char* message;
  };
  // A delay of 5 with a maximum of 0 breaks both rules. The message expected is the one about the
  // maximum, so that check has to come first.
  const Case cases[] = {{5, 0, "Delay::Delay: maxDelay must be > 0!\n"},
                        {10, 5, "Delay::Delay: maxDelay must be > than delay argument!\n"}};
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    try {
      stk::Delay d(c.delay, c.max);
      // Reached only if the constructor accepted the arguments. The failure is not fatal, so the
      // capture below is still ended.
      ADD_FAILURE() << "no throw";
    } catch (const stk::StkError& e) {
      EXPECT_EQ(e.errorType(), 5);
      EXPECT_EQ(e.errorMessage(), c.message);
    }
    testing::internal::GetCapturedStderr();
  }
}

TEST(StkDelay, TooBigDelayWarnsAndClamps) {
  stk::Delay delay(0, 4095);
  testing::internal::CaptureStderr();
  delay.setDelay(5000);
  const std::string err = testing::internal::GetCapturedStderr();
  // The text is compared in full, line breaks included: Delay ends its warning with three, DelayL
  // in the test further down with two.
  EXPECT_EQ(err, "\nDelay::setDelay: argument (5000) too big ... setting to maximum!\n\n\n");
  EXPECT_EQ(delay.getDelay(), 4095u);
}

TEST(StkDelayL, FractionalDelays) {
  struct Case {
    double delay;
    int whole;          // taps x[n - whole] ...
    double nearWeight;  // ... with this weight, and x[n - whole - 1] with the rest
  };
  // A delay of 2.25 puts 0.75 of the impulse at n = 2 and 0.25 at n = 3. The last row reaches
  // sample 4,095, the maximum the line was built for.
  const Case cases[] = {{2.25, 2, 0.75}, {0.0, 0, 1.0}, {10.5, 10, 0.5}, {4094.75, 4094, 0.25}};
  for (const Case& c : cases) {
    stk::DelayL line(0.0, 4095);
    line.setDelay(c.delay);
    std::vector<double> out;
    // 4,200 ticks are more than one lap of the 4,096-sample memory, so an impulse that was not
    // overwritten would show up again.
    for (int n = 0; n < 4200; ++n) out.push_back(line.tick(n == 0 ? 1.0 : 0.0));
    for (int n = 0; n < 4200; ++n) {
      double expected = 0.0;
      if (n == c.whole) expected = c.nearWeight;
      if (n == c.whole + 1 && c.nearWeight < 1.0) expected = 1.0 - c.nearWeight;
      ASSERT_NEAR(out[static_cast<size_t>(n)], expected, 1e-12) << "delay " << c.delay << " n " << n;
    }
  }
}

TEST(StkDelayL, OutOfRangeDelaysWarnAndClamp) {
  struct Case {
    double delay;
    std::string warning;
    double clamped;
  };
  const Case cases[] = {
      {5000.0, "\nDelayL::setDelay: argument (5000) too big ... setting to maximum!\n\n", 4095.0},
      {-2.0, "\nDelayL::setDelay: argument (-2) less than zero ... setting to zero!\n\n", 0.0},
  };
  for (const Case& c : cases) {
    stk::DelayL line(0.0, 4095);
    // One sample more than the maximum delay.
    EXPECT_EQ(line.memorySize(), 4096u);
    testing::internal::CaptureStderr();
    line.setDelay(c.delay);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.warning);
    EXPECT_EQ(line.getDelay(), c.clamped);
    for (int n = 0; n < 5000; ++n) ASSERT_TRUE(std::isfinite(line.tick(1.0)));
  }
}

TEST(StkDelayL, InvalidArgumentsThrow) {
  testing::internal::CaptureStderr();
  // Three separate reasons to refuse: a negative delay, a delay above the maximum, and a maximum
  // of 0.
  EXPECT_THROW(stk::DelayL(-1.0, 10), stk::StkError);
  EXPECT_THROW(stk::DelayL(20.0, 10), stk::StkError);
  EXPECT_THROW(stk::DelayL(0.0, 0), stk::StkError);
  testing::internal::GetCapturedStderr();
}

TEST(StkOnePole, Coefficients) {
  struct Case {
    double pole, b0, a1;
  };
  // b0 is 1 - |pole| and a1 is -pole, so the gain at b0 / (1 - |pole|) stays 1 for either sign.
  for (const Case& c : {Case{0.2, 0.8, -0.2}, Case{-0.3, 0.7, 0.3}, Case{0.9, 0.1, -0.9}}) {
    stk::OnePole f(c.pole);
    EXPECT_NEAR(f.b0(), c.b0, 1e-15) << c.pole;
    EXPECT_NEAR(f.a1(), c.a1, 1e-15) << c.pole;
  }
  stk::OnePole f(0.2);
  // The first tick gives b0 * 1 = 0.8; the second has no input left and gives 0.2 * 0.8 = 0.16.
  EXPECT_NEAR(f.tick(1.0), 0.8, 1e-15);
  EXPECT_NEAR(f.tick(0.0), 0.16, 1e-15);
}

TEST(StkSineWave, StepAndPeriod) {
  stk::SineWave sine;
  sine.setFrequency(441.0);
  // The table has 2,048 entries per period, so the step is 2048 * 441 / 44100 = 20.48. One period
  // takes 100 ticks, and tick 25 sits at entry 512, the top of the sine.
  EXPECT_NEAR(sine.tableStep(), 20.48, 1e-12);
  std::vector<double> v;
  for (int i = 0; i < 200; ++i) v.push_back(sine.tick());
  EXPECT_NEAR(v[0], 0.0, 1e-9);
  EXPECT_NEAR(v[25], 1.0, 1e-6);
  for (int i = 0; i < 100; ++i) EXPECT_NEAR(v[static_cast<size_t>(i)], v[static_cast<size_t>(i + 100)], 1e-6);
}

TEST(StkSampleFrames, ResizeKeepsOrReplacesStorage) {
  stk::SampleFrames frames(4, 2);
  EXPECT_EQ(frames.size(), 8u);
  for (uint64_t i = 0; i < 8; ++i) frames[i] = static_cast<double>(i + 1);
  // Shrinking from 8 to 4 values keeps the storage and what is in it. Asking for 10 exceeds the
  // capacity of 8, so the storage grows.
  frames.resize(2, 2);
  EXPECT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames.capacity(), 8u);
  for (uint64_t i = 0; i < 4; ++i) EXPECT_EQ(frames[i], static_cast<double>(i + 1));
  frames.resize(10, 1);
  EXPECT_EQ(frames.capacity(), 10u);
  // The third argument fills the frames with a value, replacing what was there.
  frames.resize(3, 1, 0.25);
  for (uint64_t i = 0; i < 3; ++i) EXPECT_EQ(frames[i], 0.25);
  EXPECT_EQ(frames.dataRate(), 44100.0);
}

TEST(StkDelayL, ClampToMaximumAtTheLastWritePositionStaysInterpolated) {
  // With the write position on the last sample, "maximum" reads from exactly
  // one memory length back: sample 0 with no fractional part.
  stk::DelayL line(0.0, 4095);
  for (int n = 0; n < 4095; ++n) line.tick(0.0);
  testing::internal::CaptureStderr();
  line.setDelay(9000.0);
  testing::internal::GetCapturedStderr();
  // Blending two samples of +1 and -1 cannot exceed 1 while the weights lie between 0 and 1, so a
  // larger output would betray a bad fraction. 10,000 ticks cover more than two laps.
  for (int n = 0; n < 10000; ++n) ASSERT_LE(std::fabs(line.tick(n % 2 ? 1.0 : -1.0)), 1.0) << n;
}
