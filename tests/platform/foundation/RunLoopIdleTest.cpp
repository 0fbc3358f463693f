// Idle frames on the real clock: with no observer wanting frames the loop
// steps none and sleeps until a timer, task or input; waking, it first steps
// one catch-up frame spanning the skipped steps. The manual clock steps every
// frame as before. No assertion depends on how long a sleep took.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace tarvo {
namespace {

class RunLoopIdleTest : public ::testing::Test {
 protected:
  void SetUp() override { loop.resetForTests(); }
  void TearDown() override { loop.resetForTests(); }
  // Runs iterations until `done` or the iteration budget is spent.
  template <class F>
  void runUntil(F done, int iterations = 200) {
    for (int i = 0; i < iterations && !done(); ++i) loop.runOnce(0.05);
  }
  RunLoop& loop = RunLoop::main();
};

TEST_F(RunLoopIdleTest, NoFramesWhileNobodyWantsThem) {
  std::vector<double> dts;
  bool wanted = false;
  loop.addFrameObserver([&](double dt) { dts.push_back(dt); }, [&] { return wanted; });
  // The first frame shows what was set up; then the frames pause.
  runUntil([&] { return loop.framesIdle(); });
  ASSERT_TRUE(loop.framesIdle());
  const size_t before = dts.size();
  EXPECT_LE(before, 1u);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(loop.runOnce(0.05));
  EXPECT_EQ(dts.size(), before);
  EXPECT_FALSE(loop.framesWanted());
}

TEST_F(RunLoopIdleTest, ATimerWakesTheLoopAfterOneCatchUpFrame) {
  std::vector<std::string> calls;
  std::vector<double> dts;
  loop.addFrameObserver(
      [&](double dt) {
        calls.push_back("frame");
        dts.push_back(dt);
      },
      [] { return false; });
  runUntil([&] { return loop.framesIdle(); });
  calls.clear();
  dts.clear();
  loop.performAfterDelay(0.1, [&] { calls.push_back("timer"); });
  runUntil([&] { return !calls.empty(); });
  // One iteration runs the catch-up frame and the timer, and, when the
  // process was held up past the next step of the frame grid meanwhile (a
  // loaded machine), the frame after them too.
  ASSERT_GE(calls.size(), 2u);
  ASSERT_LE(calls.size(), 3u);
  EXPECT_EQ(calls[0], "frame");
  EXPECT_EQ(calls[1], "timer");
  // The catch-up frame spans the whole frame steps slept through.
  EXPECT_GE(dts[0], RunLoop::kFrameInterval * 5 - 1e-9);
  const double steps = dts[0] / RunLoop::kFrameInterval;
  EXPECT_NEAR(steps, std::round(steps), 1e-6);
  // The timer's work is shown by the next frame, then the frames pause again.
  runUntil([&] { return calls.size() > 2; });
  ASSERT_EQ(calls.size(), 3u);
  EXPECT_DOUBLE_EQ(dts[1], RunLoop::kFrameInterval);
  runUntil([&] { return loop.framesIdle(); });
  EXPECT_TRUE(loop.framesIdle());
}

TEST_F(RunLoopIdleTest, ATaskWakesTheLoopAndDemandKeepsFramesComing) {
  int frames = 0;
  bool wanted = false;
  loop.addFrameObserver([&](double) { ++frames; }, [&] { return wanted; });
  runUntil([&] { return loop.framesIdle(); });
  const int before = frames;
  loop.performOnMain([&] { wanted = true; });
  runUntil([&] { return frames >= before + 10; });
  EXPECT_GE(frames, before + 10);
  EXPECT_FALSE(loop.framesIdle());
  wanted = false;
  runUntil([&] { return loop.framesIdle(); });
  EXPECT_TRUE(loop.framesIdle());
}

TEST_F(RunLoopIdleTest, AnObserverWithoutDemandKeepsEveryFrame) {
  int frames = 0;
  loop.addFrameObserver([&](double) { ++frames; }, [] { return false; });
  loop.addFrameObserver([](double) {});
  runUntil([&] { return frames >= 5; });
  EXPECT_GE(frames, 5);
  EXPECT_FALSE(loop.framesIdle());
}

// Frames stepped after a timer fires on a loop whose frames are paused: a
// normal timer's work is shown (the catch-up frame, then the frame after the
// work), a background timer's is not.
struct TimerKindCase {
  const char* name;
  bool background;
  size_t framesAfterFire;
};

class RunLoopIdleTimerKinds : public RunLoopIdleTest, public ::testing::WithParamInterface<TimerKindCase> {};

TEST_P(RunLoopIdleTimerKinds, FramesAfterAFireOnAPausedLoop) {
  std::vector<double> dts;
  loop.addFrameObserver([&](double dt) { dts.push_back(dt); }, [] { return false; });
  runUntil([&] { return loop.framesIdle(); });
  ASSERT_TRUE(loop.framesIdle());
  dts.clear();
  int fires = 0;
  const auto fire = [&] { ++fires; };
  if (GetParam().background)
    loop.scheduleBackgroundTimer(0.05, true, fire);
  else
    loop.scheduleTimer(0.05, false, fire);
  runUntil([&] { return fires >= 1; });
  ASSERT_GE(fires, 1);
  runUntil([&] { return loop.framesIdle(); });
  EXPECT_TRUE(loop.framesIdle());
  EXPECT_EQ(dts.size(), GetParam().framesAfterFire);
  if (GetParam().background) {
    // Fire after fire, the frames stay paused.
    runUntil([&] { return fires >= 3; });
    EXPECT_GE(fires, 3);
    EXPECT_TRUE(dts.empty());
    EXPECT_TRUE(loop.framesIdle());
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, RunLoopIdleTimerKinds,
                         ::testing::Values(TimerKindCase{"Normal", false, 2},
                                           TimerKindCase{"Background", true, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// A background timer that does change something shown still gets that change
// drawn: the observer's demand asks for the frame, which comes after the work.
TEST_F(RunLoopIdleTest, WhatABackgroundTimerChangesGetsItsFrame) {
  int changed = 0, shown = 0;
  std::vector<double> dts;
  loop.addFrameObserver(
      [&](double dt) {
        shown = changed;
        dts.push_back(dt);
      },
      [&] { return shown != changed; });
  runUntil([&] { return loop.framesIdle(); });
  ASSERT_TRUE(loop.framesIdle());
  dts.clear();
  loop.scheduleBackgroundTimer(0.1, false, [&] { ++changed; });
  runUntil([&] { return changed == 1 && loop.framesIdle(); });
  EXPECT_EQ(shown, 1);
  // One frame, stepped after the change; it spans the frame steps slept through.
  ASSERT_EQ(dts.size(), 1u);
  EXPECT_GE(dts[0], RunLoop::kFrameInterval * 5 - 1e-9);
  EXPECT_TRUE(loop.framesIdle());
}

TEST_F(RunLoopIdleTest, TheManualClockStepsEveryFrame) {
  loop.useManualClock(true);
  int frames = 0;
  loop.addFrameObserver([&](double) { ++frames; }, [] { return false; });
  loop.advance(0.5);
  EXPECT_EQ(frames, 30);
  EXPECT_FALSE(loop.framesIdle());
}

}  // namespace
}  // namespace tarvo
