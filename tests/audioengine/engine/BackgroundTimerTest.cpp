// The background idle timer on the main run loop's manual clock: its 1,200th
// one-second tick stops the engine and the audio session; stopping it, or the
// background policy deciding to run, ends the count.
#include <gtest/gtest.h>

#include "audioengine/EngineFixture.h"
#include "platform/foundation/RunLoop.h"

using namespace enginetest;

namespace {

class BackgroundTimer : public EngineTest {
 protected:
  tarvo::RunLoop& loop = tarvo::RunLoop::main();
  void SetUp() override {
    EngineTest::SetUp();
    loop.resetForTests();
    loop.useManualClock(true);
  }
  void TearDown() override {
    EngineTest::TearDown();
    loop.resetForTests();
  }
};

}  // namespace

TEST_F(BackgroundTimer, TheTwelveHundredthTickStopsTheEngineAndTheSession) {
  AudioEngine& e = startEngine();
  collab.playing = true;
  e.startBackgroundTimer();
  EXPECT_TRUE(e.backgroundTimerIsRunning());
  loop.advance(1199.5);
  EXPECT_EQ(e.backgroundTimerIndex(), 1199);
  EXPECT_TRUE(e.isRunning());
  EXPECT_TRUE(e.audioSession().isActive());

  loop.advance(0.5);
  EXPECT_EQ(e.backgroundTimerIndex(), 1200);
  EXPECT_FALSE(e.backgroundTimerIsRunning());
  EXPECT_FALSE(e.isRunning());
  EXPECT_FALSE(e.audioSession().isActive());
  EXPECT_TRUE(e.sessionIsLoading());
  EXPECT_TRUE(e.wasPlaying());  // playback resumes at the next start
  EXPECT_EQ(collab.playPauseCalls, 1);

  loop.advance(10);  // it stopped itself
  EXPECT_EQ(e.backgroundTimerIndex(), 1200);
}

TEST_F(BackgroundTimer, StoppingItEndsTheCount) {
  AudioEngine& e = startEngine();
  e.startBackgroundTimer();
  loop.advance(5);
  e.stopBackgroundTimer();
  EXPECT_FALSE(e.backgroundTimerIsRunning());
  loop.advance(2000);
  EXPECT_EQ(e.backgroundTimerIndex(), 5);
  EXPECT_TRUE(e.isRunning());
  e.stopBackgroundTimer();  // no timer: nothing
}

TEST_F(BackgroundTimer, StartingAgainRestartsTheCountWithOneTimer) {
  AudioEngine& e = startEngine();
  e.startBackgroundTimer();
  loop.advance(700);
  e.startBackgroundTimer();
  EXPECT_EQ(e.backgroundTimerIndex(), 0);
  loop.advance(3);
  EXPECT_EQ(e.backgroundTimerIndex(), 3);
  loop.advance(1196);
  EXPECT_TRUE(e.isRunning());
  loop.advance(1);
  EXPECT_FALSE(e.isRunning());
}

TEST_F(BackgroundTimer, TheBackgroundPolicyStopsItWhenTheEngineKeepsRunning) {
  AudioEngine& e = startEngine();
  e.startBackgroundTimer();
  loop.advance(10);
  collab.backgroundMode = true;
  e.didEnterBackground();  // background mode on: the engine runs on
  EXPECT_FALSE(e.backgroundTimerIsRunning());
  loop.advance(1300);
  EXPECT_TRUE(e.isRunning());
  EXPECT_EQ(e.backgroundTimerIndex(), 10);
}

TEST_F(BackgroundTimer, TheBackgroundPolicyLeavesItWhenItStopsTheEngine) {
  AudioEngine& e = startEngine();
  e.startBackgroundTimer();
  e.didEnterBackground();  // no background mode: stopped at once
  EXPECT_FALSE(e.isRunning());
  EXPECT_TRUE(e.backgroundTimerIsRunning());
  e.willEnterForeground();
  EXPECT_TRUE(e.isRunning());
  EXPECT_FALSE(e.backgroundTimerIsRunning());
}

TEST_F(BackgroundTimer, DestroyingTheEngineCancelsIt) {
  AudioEngine& e = startEngine();
  e.startBackgroundTimer();
  AudioEngine::resetForTests();
  loop.advance(1300);  // would tick a destroyed engine
  SUCCEED();
}
