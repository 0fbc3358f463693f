#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audioengine/effects/CFX.h"
#include "audioengine/effects/EaseCurve.h"

TEST(CFX, BaseClassPassesMonoAndStereoThrough) {
  CFX fx;
  std::vector<float> left = {0.5f, -0.25f, 1.0f, 0.0f};
  std::vector<float> right = {-1.0f, 0.75f, 0.1f, 0.2f};
  const auto l0 = left, r0 = right;
  EXPECT_FLOAT_EQ(fx.tick(0.3f), 0.3f);
  fx.processMono(left.data(), 4);
  EXPECT_EQ(left, l0);
  fx.processStereo(left.data(), right.data(), 4);
  EXPECT_EQ(left, l0);
  EXPECT_EQ(right, r0);
}

TEST(CFX, DefaultsAndParameterStore) {
  CFX fx;
  EXPECT_STREQ(fx.effectName, "CFX");
  EXPECT_FALSE(fx.isStereo);
  EXPECT_FLOAT_EQ(fx.gain, 1.0f);
  EXPECT_FLOAT_EQ(fx.param1, 0.5f);
  EXPECT_FLOAT_EQ(fx.param2, 0.5f);
  EXPECT_TRUE(fx.hasAnimation);
  fx.setParam1(0.25f);
  EXPECT_FLOAT_EQ(fx.param1, 0.25f);
  EXPECT_FLOAT_EQ(fx.param2, 0.5f);
  fx.switchOn();
  EXPECT_EQ(fx.on, 1);
  fx.switchOff();
  EXPECT_EQ(fx.on, 0);
}

TEST(EaseCurve, KnownValues) {
  struct Case {
    double value;
    double expected;
    double tolerance;
  };
  const Case cases[] = {
      {easeCurve(0.0), 0.0, 1e-12},
      {easeCurve(1.0), 1.0, 1e-12},
      {easeCurve(0.5), 0.2929, 5e-5},
      {easeCurve(easeCurve(0.5)), 0.1040, 5e-5},
  };
  for (const Case& c : cases) EXPECT_NEAR(c.value, c.expected, c.tolerance);
}
