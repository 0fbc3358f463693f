// The throw's speed: the same pointer speed gives the same throw at any event rate.
#include <gtest/gtest.h>

#include <cmath>

#include "stage/touch/FlickSpeed.h"

TEST(FlickSpeedTest, SteadyMotionAtAnyRateGivesItsMovePer60HzEvent) {
  struct Case {
    double rate;   // events per second
    double speed;  // points per second, along x; y goes the other way at half of it
  } cases[] = {{60, 600}, {20, 600}, {120, 600}, {12.5, 300}, {60, 0}};
  for (const Case& c : cases) {
    FlickSpeed f(0.1);
    f.start(3.0, cpv(100, 100));
    const int events = int(std::lround(0.4 * c.rate));
    for (int i = 1; i <= events; ++i) {
      const double t = i / c.rate;
      f.add(3.0 + t, cpv(100 + c.speed * t, 100 - c.speed / 2 * t));
    }
    const cpVect v = f.perEvent();
    EXPECT_NEAR(v.x, c.speed / 60, 1e-6) << c.rate;
    EXPECT_NEAR(v.y, -c.speed / 120, 1e-6) << c.rate;
  }
}

TEST(FlickSpeedTest, OnlyTheLastTenthOfASecondCounts) {
  FlickSpeed f(0.1);
  f.start(0, cpv(0, 0));
  // Fast at first, then 60 points a second for the last 0.2 s.
  f.add(0.1, cpv(500, 0));
  for (int i = 1; i <= 12; ++i) f.add(0.1 + i / 60.0, cpv(500 + i, 0));
  EXPECT_NEAR(f.perEvent().x, 1, 1e-6);
}

TEST(FlickSpeedTest, NothingToMeasureWithoutAMove) {
  FlickSpeed f(0.1);
  EXPECT_EQ(f.perEvent().x, 0);
  f.start(1, cpv(5, 5));
  EXPECT_EQ(f.perEvent().x, 0);
  EXPECT_EQ(f.perEvent().y, 0);
}
