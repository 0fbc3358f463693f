// Run loop: timers, frames and tasks on the manual clock; tasks from other
// threads; run()/stop(); poll sources and the event pump hook.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/foundation/RunLoop.h"

namespace tarvo {
namespace {

// Drives the one shared RunLoop through its public calls and checks what its callbacks recorded in
// locals captured by reference. The first fixture puts the loop on the manual clock, where time
// moves inside advance(), so fire times and frame counts can be compared with fixed numbers
// through elapsed(). The second stays on the real clock for what needs real waiting: stop(),
// catch-up frames and the event pump. Both reset the loop before and after each test, since
// RunLoop::main() outlives them.
class RunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    loop.resetForTests();
    // Chosen after the reset, which puts the loop back on the real clock; start is read last
    // because now() need not begin at zero.
    loop.useManualClock(true);
    start = loop.now();
  }
  // Drops callbacks still registered, whose captured locals are gone by now, before another test
  // runs the loop.
  void TearDown() override { loop.resetForTests(); }
  double elapsed() const { return loop.now() - start; }

  RunLoop& loop = RunLoop::main();
  double start = 0;
};

TEST_F(RunLoopTest, OneShotTimerFiresOnceAtItsDueTime) {
  std::vector<double> fired;
  auto id = loop.scheduleTimer(0.5, false, [&] { fired.push_back(elapsed()); });
  EXPECT_TRUE(loop.isTimerScheduled(id));
  loop.advance(0.49);
  EXPECT_TRUE(fired.empty());
  // The two advances together just reach the due time, so the timer has to fire at the boundary,
  // not only past it.
  loop.advance(0.01);
  ASSERT_EQ(fired.size(), 1u);
  EXPECT_NEAR(fired[0], 0.5, 1e-9);
  EXPECT_FALSE(loop.isTimerScheduled(id));
  loop.advance(5.0);
  EXPECT_EQ(fired.size(), 1u);
}

struct RepeatCase {
  double interval;
  int firesInOneSecond;
};

class RepeatingTimer : public RunLoopTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(RepeatingTimer, FiresExactlyOncePerIntervalWhetherAdvancedAtOnceOrInSteps) {
  const auto [interval, expected] = GetParam();
  int once = 0;
  auto a = loop.scheduleTimer(interval, true, [&] { ++once; });
  loop.advance(1.0);
  EXPECT_EQ(once, expected) << "interval " << interval;
  loop.cancelTimer(a);

  int stepped = 0;
  loop.scheduleTimer(interval, true, [&] { ++stepped; });
  // Summed from zero as doubles, ten steps of 0.1 come to just under 1.0; the fire due at 1.0 must
  // not be lost to that rounding.
  for (int i = 0; i < 10; ++i) loop.advance(0.1);
  EXPECT_EQ(stepped, expected) << "interval " << interval << " in steps of 0.1";
}

// The count is the number of whole intervals in one second: 0.3 fires at 0.3, 0.6 and 0.9, so 3,
// while 1.5 is not reached. The 10000 fires for zero, negative and NaN intervals put the shortest
// interval at 0.0001 s.
INSTANTIATE_TEST_SUITE_P(Intervals, RepeatingTimer,
                         ::testing::Values(RepeatCase{0.1, 10}, RepeatCase{0.25, 4}, RepeatCase{0.3, 3},
                                           RepeatCase{0.5, 2}, RepeatCase{0.7, 1}, RepeatCase{1.0, 1},
                                           RepeatCase{1.5, 0}, RepeatCase{1.0 / 60.0, 60},
                                           RepeatCase{0.0, 10000},  // raised to the shortest interval
                                           RepeatCase{-3.0, 10000}, RepeatCase{NAN, 10000}));

TEST_F(RunLoopTest, RepeatingTimerFiresAtMultiplesOfItsInterval) {
  std::vector<double> fired;
  loop.scheduleTimer(0.3, true, [&] { fired.push_back(elapsed()); });
  loop.advance(1.0);
  ASSERT_EQ(fired.size(), 3u);
  for (size_t i = 0; i < fired.size(); ++i) EXPECT_NEAR(fired[i], 0.3 * (i + 1), 1e-9);
}

TEST_F(RunLoopTest, TimerCancelledInsideItsOwnCallbackStops) {
  int fires = 0;
  RunLoop::TimerId id = 0;
  // The callback reads id by reference, because the id is known only once scheduleTimer returns. A
  // repeating timer still counts as scheduled during its own fire, so the cancel succeeds.
  id = loop.scheduleTimer(0.1, true, [&] {
    if (++fires == 3) {
      EXPECT_TRUE(loop.cancelTimer(id));
    }
  });
  loop.advance(1.0);
  EXPECT_EQ(fires, 3);
  EXPECT_FALSE(loop.isTimerScheduled(id));

  // A one-shot is no longer scheduled while it runs.
  bool cancelled = true;
  RunLoop::TimerId once = 0;
  // The flag starts true, so only a callback that ran and had its cancel refused can turn it
  // false.
  once = loop.scheduleTimer(0.1, false, [&] { cancelled = loop.cancelTimer(once); });
  loop.advance(1.0);
  EXPECT_FALSE(cancelled);
}

TEST_F(RunLoopTest, TimerMayCancelAnotherDueAtTheSameTime) {
  std::vector<std::string> calls;
  RunLoop::TimerId second = 0;
  loop.scheduleTimer(0.2, false, [&] {
    calls.push_back("first");
    // Both timers are already due here, so the loop may not collect the due timers first and then
    // run them regardless of a cancel.
    loop.cancelTimer(second);
  });
  second = loop.scheduleTimer(0.2, false, [&] { calls.push_back("second"); });
  loop.advance(1.0);
  EXPECT_EQ(calls, std::vector<std::string>{"first"});
}

TEST_F(RunLoopTest, TimersFireInTimeOrderThenCreationOrder) {
  std::vector<std::string> calls;
  auto note = [&](std::string s) { return [&calls, s] { calls.push_back(s); }; };
  loop.scheduleTimer(0.35, false, note("c"));
  loop.scheduleTimer(0.1, false, note("a"));
  auto r = loop.scheduleTimer(0.2, true, note("r"));
  loop.scheduleTimer(0.2, false, note("b"));
  loop.performAfterDelay(0.4, note("d"));
  loop.advance(0.45);
  loop.cancelTimer(r);
  // At 0.2 both r and b are due, and r was created first. At 0.4 the second fire of r meets d, and
  // r again goes first: a repeat keeps its place by creation. The next r, at 0.6, lies beyond the
  // advance.
  EXPECT_EQ(calls, (std::vector<std::string>{"a", "r", "b", "c", "r", "d"}));
}

TEST_F(RunLoopTest, TimerScheduledByATimerRunsAtItsOwnTime) {
  std::vector<double> fired;
  loop.scheduleTimer(0.25, false, [&] {
    fired.push_back(elapsed());
    // The delay counts from the fire at 0.25, giving 0.75. Counted from the end of the running
    // advance it would be due at 1.2, and the second advance, ending at 0.8, would miss it.
    loop.performAfterDelay(0.5, [&] { fired.push_back(elapsed()); });
  });
  loop.advance(0.7);
  EXPECT_EQ(fired.size(), 1u);
  loop.advance(0.1);
  ASSERT_EQ(fired.size(), 2u);
  EXPECT_NEAR(fired[1], 0.75, 1e-9);
}

TEST_F(RunLoopTest, SixtyFramesPerSecondWithFixedStep) {
  int frames = 0;
  bool fixedStep = true;
  loop.addFrameObserver([&](double dt) {
    ++frames;
    fixedStep &= dt == RunLoop::kFrameInterval;
  });
  loop.advance(1.0);
  EXPECT_EQ(frames, 60);
  EXPECT_TRUE(fixedStep);

  // Small uneven steps accumulate to the same count.
  frames = 0;
  // Each step is far shorter than a frame, so the loop has to carry the remainder from one advance
  // to the next.
  for (int i = 0; i < 1000; ++i) loop.advance(0.001);
  EXPECT_EQ(frames, 60);
  frames = 0;
  loop.advance(0.5);
  loop.advance(0.25);
  loop.advance(0.25);
  EXPECT_EQ(frames, 60);
}

TEST_F(RunLoopTest, FramesAndTimersInterleaveInTimeOrder) {
  int frames = 0;
  loop.addFrameObserver([&](double) { ++frames; });
  std::vector<int> framesSeen;
  loop.scheduleTimer(0.49, false, [&] { framesSeen.push_back(frames); });
  loop.scheduleTimer(0.51, false, [&] { framesSeen.push_back(frames); });
  loop.advance(1.0);
  // Frames fall at multiples of 1/60 s: 0.49 s is 29.4 steps, so 29 frames came before, and 0.51 s
  // is 30.6 steps, so 30.
  EXPECT_EQ(framesSeen, (std::vector<int>{29, 30}));
}

TEST_F(RunLoopTest, FrameObserversChangingDuringAFrame) {
  std::vector<std::string> calls;
  RunLoop::ObserverId self = 0, later = 0, added = 0;
  self = loop.addFrameObserver([&](double) {
    calls.push_back("self");
    // The lambda goes on using its captures after removing itself, so the loop must keep a running
    // callback alive until it returns.
    loop.removeFrameObserver(self);
    loop.removeFrameObserver(later);
    added = loop.addFrameObserver([&](double) { calls.push_back("added"); });
  });
  later = loop.addFrameObserver([&](double) { calls.push_back("later"); });
  loop.advance(2.0 / 60.0);
  // Two frames: in the first, later is removed before its turn and added has to wait; the second
  // runs added alone.
  EXPECT_EQ(calls, (std::vector<std::string>{"self", "added"}));
  EXPECT_TRUE(loop.removeFrameObserver(added));
  EXPECT_FALSE(loop.removeFrameObserver(added));
}

TEST_F(RunLoopTest, NoFramesWithoutObservers) {
  loop.advance(1.0);
  EXPECT_EQ(loop.frameCount(), 0u);
  auto id = loop.addFrameObserver([](double) {});
  loop.advance(0.5);
  // Only the half second with an observer counts; the second that passed without one is not made
  // up.
  EXPECT_EQ(loop.frameCount(), 30u);
  loop.removeFrameObserver(id);
  loop.advance(0.5);
  EXPECT_EQ(loop.frameCount(), 30u);
}

TEST_F(RunLoopTest, TasksRunInTheNextIterationInOrder) {
  std::vector<int> calls;
  loop.performOnMain([&] {
    calls.push_back(1);
    loop.performOnMain([&] { calls.push_back(3); });  // waits for the next iteration
  });
  loop.performOnMain([&] { calls.push_back(2); });
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(loop.runOnce());
  EXPECT_EQ(calls, (std::vector<int>{1, 2}));
  EXPECT_TRUE(loop.runOnce());
  EXPECT_EQ(calls, (std::vector<int>{1, 2, 3}));
  // The result tells whether the iteration did any work; here the queue is empty.
  EXPECT_FALSE(loop.runOnce());
}

TEST_F(RunLoopTest, TasksFromManyThreadsRunOnceEachInPerThreadOrder) {
  constexpr int kThreads = 4, kTasks = 2000;
  std::vector<std::vector<int>> seen(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      // The producers only queue; the pushes into seen happen inside runOnce on this thread, so
      // seen needs no lock.
      for (int i = 0; i < kTasks; ++i) loop.performOnMain([&seen, t, i] { seen[t].push_back(i); });
    });
  }
  // Drain while the producers are still at work, then once more at the end.
  for (int i = 0; i < 50; ++i) loop.runOnce();
  for (auto& th : threads) th.join();
  // After the joins no task can still arrive, so a single iteration must empty the queue.
  loop.runOnce();
  for (int t = 0; t < kThreads; ++t) {
    ASSERT_EQ(seen[t].size(), static_cast<size_t>(kTasks));
    for (int i = 0; i < kTasks; ++i) ASSERT_EQ(seen[t][i], i);
  }
}

TEST_F(RunLoopTest, PollSourcesRunEveryIterationAndEveryAdvanceStep) {
  int polls = 0;
  auto id = loop.addPollSource([&] { ++polls; });
  loop.runOnce();
  loop.runOnce();
  EXPECT_EQ(polls, 2);
  polls = 0;
  loop.scheduleTimer(0.25, true, [] {});
  loop.advance(1.0);
  EXPECT_GE(polls, 4);  // at least once before each of the four fires
  EXPECT_TRUE(loop.removePollSource(id));
  polls = 0;
  loop.runOnce();
  EXPECT_EQ(polls, 0);
}

TEST_F(RunLoopTest, PollSourceNewsBecomesTasksInTheSameAdvance) {
  // A poll source that turns news into a task: the task runs before time moves on.
  int news = 1;
  double deliveredAt = -1;
  loop.addPollSource([&] {
    if (news > 0 && elapsed() >= 0.2 - 1e-9) {
      --news;
      loop.performOnMain([&] { deliveredAt = elapsed(); });
    }
  });
  // This empty timer makes advance stop at 0.2, so that the poll source is asked at that moment
  // and not first at a later one.
  loop.scheduleTimer(0.2, false, [] {});
  loop.advance(1.0);
  EXPECT_NEAR(deliveredAt, 0.2, 1e-9);
}

TEST_F(RunLoopTest, BadAdvancesDoNothing) {
  int fires = 0;
  loop.scheduleTimer(0.1, true, [&] { ++fires; });
  const double before = loop.now();
  loop.advance(-1.0);
  loop.advance(NAN);
  loop.advance(-INFINITY);
  EXPECT_EQ(fires, 0);
  EXPECT_EQ(loop.now(), before);
}

TEST_F(RunLoopTest, AdvanceInsideAdvanceIsIgnored) {
  int fires = 0;
  // If the inner advance counted, the repeating timer would run on for ten more seconds; ignored,
  // it fires at 0.5 and 1.0 only.
  loop.scheduleTimer(0.1, false, [&] { loop.advance(10.0); });
  loop.scheduleTimer(0.5, true, [&] { ++fires; });
  loop.advance(1.0);
  EXPECT_EQ(fires, 2);
  EXPECT_NEAR(elapsed(), 1.0, 1e-9);
}

TEST_F(RunLoopTest, EmptyCallbacksAreHarmless) {
  loop.scheduleTimer(0.1, true, nullptr);
  loop.performAfterDelay(0.2, nullptr);
  loop.addFrameObserver(nullptr);
  loop.addPollSource(nullptr);
  loop.performOnMain(nullptr);
  loop.advance(1.0);
  loop.runOnce();
  // An observer without a callback still counts as an observer, so the frames are stepped.
  EXPECT_EQ(loop.frameCount(), 60u);
}

TEST_F(RunLoopTest, ResetDropsEverything) {
  int calls = 0;
  loop.scheduleTimer(0.1, true, [&] { ++calls; });
  loop.addFrameObserver([&](double) { ++calls; });
  loop.addPollSource([&] { ++calls; });
  loop.performOnMain([&] { ++calls; });
  loop.resetForTests();
  loop.useManualClock(true);
  loop.advance(1.0);
  loop.runOnce();
  EXPECT_EQ(calls, 0);
}

TEST_F(RunLoopTest, SwitchingClocksKeepsTimeContinuous) {
  loop.advance(100.0);
  const double manualTime = loop.now();
  loop.useManualClock(false);
  // The manual clock was moved 100 s ahead, and changing clocks may not take now() back behind
  // that.
  EXPECT_GE(loop.now(), manualTime);
  loop.useManualClock(true);
  EXPECT_GE(loop.now(), manualTime);
}

// ---- real clock

class RealClockRunLoopTest : public ::testing::Test {
 protected:
  void SetUp() override { loop.resetForTests(); }
  void TearDown() override { loop.resetForTests(); }
  RunLoop& loop = RunLoop::main();
};

TEST_F(RealClockRunLoopTest, StopFromATaskOfAnotherThreadEndsRun) {
  int ran = 0;
  std::thread worker([&] {
    loop.performOnMain([&] { ++ran; });
    loop.performOnMain([&] { loop.stop(); });
  });
  loop.run();
  worker.join();
  EXPECT_EQ(ran, 1);
}

TEST_F(RealClockRunLoopTest, StopFromAnotherThreadEndsRun) {
  // The stop may come before run() has begun; it has to be remembered, or run() would not return.
  std::thread stopper([&] { loop.stop(); });
  loop.run();
  stopper.join();
  SUCCEED();
}

TEST_F(RealClockRunLoopTest, TimerEndsRun) {
  int fires = 0;
  loop.scheduleTimer(0.01, true, [&] {
    if (++fires == 3) loop.stop();
  });
  loop.run();
  EXPECT_EQ(fires, 3);
}

TEST_F(RealClockRunLoopTest, LateFramesAreCappedNotReplayed) {
  int frames = 0;
  loop.addFrameObserver([&](double) { ++frames; });
  // Sleep long enough for well over the cap of frames to fall due.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  loop.runOnce();
  // 200 ms holds about twelve frame steps, yet one iteration runs no more than the cap.
  EXPECT_EQ(frames, RunLoop::kMaxCatchUpFrames);
}

TEST_F(RealClockRunLoopTest, CatchUpFramesEachSeeTheirOwnInstant) {
  std::vector<double> times;
  loop.addFrameObserver([&](double) { times.push_back(loop.now()); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  loop.runOnce();
  // Run microseconds apart, the frames still read the clock one step apart,
  // at their places on the 1/60 s grid, none of them ahead of the clock.
  ASSERT_EQ(times.size(), static_cast<size_t>(RunLoop::kMaxCatchUpFrames));
  for (size_t i = 1; i < times.size(); ++i)
    EXPECT_NEAR(times[i] - times[i - 1], RunLoop::kFrameInterval, 1e-9) << i;
  EXPECT_LE(times.back(), loop.now());
}

TEST_F(RealClockRunLoopTest, EventPumpWaitsNoLongerThanTheNextTimer) {
  std::vector<double> waits;
  loop.setEventPump([&](double maxWait) { waits.push_back(maxWait); });
  loop.scheduleTimer(100.0, false, [] {});
  loop.runOnce(1000.0);
  ASSERT_EQ(waits.size(), 1u);
  // The pump gets the smaller of the caller's 1000 s and the time left until the timer, which
  // shrinks a little before the call.
  EXPECT_LE(waits[0], 100.0);
  EXPECT_GT(waits[0], 0.0);

  // With a task queued the pump is only asked to look, not to wait.
  waits.clear();
  loop.performOnMain([] {});
  loop.runOnce(1000.0);
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits[0], 0.0);
}

TEST_F(RealClockRunLoopTest, TaskFromAnotherThreadWakesAWaitingPump) {
  // The pump blocks until woken; a task from another thread must wake it.
  std::mutex m;
  std::condition_variable cv;
  bool woken = false;
  // The first function waits in place of the loop, the second wakes it. This pump ignores the
  // length of maxWait, so a missed wake would hang the test. The woken flag, set under the mutex,
  // keeps a wake that comes before the wait from being lost, and is cleared for the next wait.
  // With maxWait at zero it must return at once, since work is already due.
  loop.setEventPump(
      [&](double maxWait) {
        if (maxWait <= 0) return;
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return woken; });
        woken = false;
      },
      [&] {
        std::lock_guard lock(m);
        woken = true;
        cv.notify_one();
      });
  bool ran = false;
  std::thread worker([&] { loop.performOnMain([&] { ran = true; }); });
  while (!ran) loop.runOnce(3600.0);
  // Joined before m and cv go out of scope, as the worker may still be inside the wake function
  // after its task has run.
  worker.join();
  EXPECT_TRUE(ran);
}

}  // namespace
}  // namespace tarvo
