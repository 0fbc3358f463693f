// Master volume: the response curve, pause and resume, and ten-step fades.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

#include "audioengine/engine/MasterVolume.h"

namespace {

// Tests the volume logic against a host that records gains, keeps the stored volume and queues
// delayed calls instead of waiting. A test sets or fades the volume, calls runAll to play the
// queued steps at once, then checks the gains and delays. Stored values are control positions;
// what reaches the main group has gone through the gain curve.
struct FakeHost : MasterVolumeHost {
  std::vector<float> gains;
  float stored = 0.8f;
  int saveMarks = 0;
  std::deque<std::pair<double, std::function<void()>>> later;
  void setMainGroupVolume(float g) override { gains.push_back(g); }
  float sessionMasterVolume() const override { return stored; }
  void setSessionMasterVolume(float v) override { stored = v; }
  void markRecordForSaving() override { ++saveMarks; }
  void performAfterDelay(double s, std::function<void()> fn) override {
    later.emplace_back(s, std::move(fn));
  }
  // Runs the scheduled steps in order; returns their delays.
  std::vector<double> runAll() {
    std::vector<double> delays;
    // A step may queue the next one while it runs, so the loop tests the queue again each time,
    // and the entry is moved out and popped before its function is called.
    while (!later.empty()) {
      auto [d, fn] = std::move(later.front());
      later.pop_front();
      delays.push_back(d);
      fn();
    }
    return delays;
  }
};

TEST(MasterVolumeTest, CurveValues) {
  struct Case {
    float v;
    double gain;
    double tol;
  };
  for (const Case& c : {Case{1.0f, 0.125, 1e-7},
                        {0.0f, 0.0, 1e-7},
                        {0.5f, 0.01299, 5e-5},
                        {0.666f, 0.0365, 2e-4},
                        {0.9f, 0.0946, 2e-4}}) {
    EXPECT_NEAR(MasterVolume::gain(c.v), c.gain, c.tol) << c.v;
  }
  // Monotonic over the control range.
  float last = -1;
  // Starting from -1 lets the first gain of 0 pass; equal neighbours are allowed, a drop is not.
  for (int i = 0; i <= 100; ++i) {
    const float g = MasterVolume::gain(i / 100.0f);
    EXPECT_GE(g, last);
    last = g;
  }
}

TEST(MasterVolumeTest, SetAppliesTheCurveStoresAndMarksTheRecord) {
  FakeHost host;
  MasterVolume mv(host);
  mv.setMasterVolume(1.0f);
  ASSERT_EQ(host.gains.size(), 1u);
  EXPECT_FLOAT_EQ(host.gains.back(), 0.125f);
  EXPECT_FLOAT_EQ(host.stored, 1.0f);
  EXPECT_EQ(host.saveMarks, 1);
}

TEST(MasterVolumeTest, PauseOnlyStoresThenResumeAppliesTheCurve) {
  FakeHost host;
  MasterVolume mv(host);
  mv.pauseMasterVolume();
  EXPECT_FLOAT_EQ(host.gains.back(), 0.0f);
  mv.setMasterVolume(0.8f);
  EXPECT_EQ(host.gains.size(), 1u) << "nothing audible changes while paused";
  EXPECT_FLOAT_EQ(host.stored, 0.8f);
  // Changed behind the object's back, so the resumed gain shows that the value is read from the
  // host at that moment.
  host.stored = 1.2f;
  mv.resumeMasterVolume();
  EXPECT_FALSE(mv.masterVolumeIsDisabled());
  EXPECT_FLOAT_EQ(host.gains.back(), MasterVolume::gain(1.2f));
  EXPECT_LT(host.gains.back(), 0.19f) << "a stored value is never used raw as a gain";
}

TEST(MasterVolumeTest, FadeInFromPauseTakesTenStepsATenthOfTheDurationApart) {
  FakeHost host;
  MasterVolume mv(host);
  mv.pauseMasterVolume();
  // Drops the zero written by the pause, so that the count below covers the fade alone.
  host.gains.clear();
  mv.fadeInMasterVolumeWithDuration(1.0f);
  const std::vector<double> delays = host.runAll();
  ASSERT_EQ(host.gains.size(), 10u);
  // Ten gains but nine delays: the first step is applied at once.
  ASSERT_EQ(delays.size(), 9u);
  for (double d : delays) EXPECT_NEAR(d, 0.1, 1e-6);
  // The fade is even in control position, not in gain: with 0.8 stored, each step adds 0.08 before
  // the curve, so i = 4 gives gain(0.4).
  for (size_t i = 0; i < 10; ++i) EXPECT_NEAR(host.gains[i], MasterVolume::gain(0.08f * (i + 1)), 1e-5) << i;
  EXPECT_FLOAT_EQ(host.gains.back(), MasterVolume::gain(0.8f));
  EXPECT_FALSE(mv.isFadingMasterVolume());
  EXPECT_FALSE(mv.masterVolumeIsDisabled());
  mv.setMasterVolume(0.5f);
  EXPECT_FLOAT_EQ(host.gains.back(), MasterVolume::gain(0.5f)) << "set works again after the fade";
}

TEST(MasterVolumeTest, FadeOutTakesTenStepsAndLeavesTheVolumeDisabled) {
  FakeHost host;
  MasterVolume mv(host);
  mv.setMasterVolume(0.8f);
  host.gains.clear();
  mv.fadeOutMasterVolumeWithDuration(0.5f);
  const std::vector<double> delays = host.runAll();
  ASSERT_EQ(host.gains.size(), 10u);
  for (double d : delays) EXPECT_NEAR(d, 0.05, 1e-6);
  EXPECT_FLOAT_EQ(host.gains.back(), 0.0f);
  EXPECT_TRUE(mv.masterVolumeIsDisabled());
  EXPECT_FLOAT_EQ(host.stored, 0.8f) << "a fade does not change the stored value";
}

TEST(MasterVolumeTest, FadesWithoutDurationSetAtOnce) {
  FakeHost host;
  MasterVolume mv(host);
  mv.fadeOutMasterVolumeWithDuration(0.0f);
  EXPECT_FLOAT_EQ(host.stored, 0.0f);
  EXPECT_TRUE(host.later.empty());
  // The immediate fade-out stored 0, unlike a timed one, so a volume is put back before fading in.
  host.stored = 0.6f;
  mv.fadeInMasterVolumeWithDuration(-1.0f);
  EXPECT_FLOAT_EQ(host.gains.back(), MasterVolume::gain(0.6f));
}

TEST(MasterVolumeTest, FadeOutOfAZeroStoredVolumeEnds) {
  FakeHost host;
  MasterVolume mv(host);
  mv.setMasterVolume(0.5f);
  host.stored = 0.0f;
  mv.fadeOutMasterVolumeWithDuration(1.0f);
  // runAll returns only when the queue is empty, so a fade that kept rescheduling itself would
  // hang here.
  host.runAll();
  EXPECT_FALSE(mv.isFadingMasterVolume());
  EXPECT_FLOAT_EQ(host.gains.back(), 0.0f);
}

}  // namespace
