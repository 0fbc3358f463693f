// The sequencer's main-thread logic: tempo mapping and step timing, binding to
// a Session (with the repairs of file values), pattern selection and pending
// changes, transport.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audioengine/EngineNotifications.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

namespace {

// Drives one Sequencer bound to one Session and checks what the main-thread calls leave behind in
// both. SetUp resets the notification centre and the run loop, puts the loop on a manual clock,
// starts recording notification names in `posted`, and binds the Session last. No render clock
// runs here, so a change asked for during playback stays pending, and the tests read it from the
// pending flags and the next indexes. The timing tests use SequencerTiming alone and need no
// fixture.
struct Fixture : ::testing::Test {
  Sequencer seq;
  std::shared_ptr<Session> session = std::make_shared<Session>("test");
  std::vector<std::string> posted;
  std::vector<tarvo::ObserverToken> tokens;
  void SetUp() override {
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    tarvo::RunLoop::main().resetForTests();
    // With the manual clock, deferred work waits for a test to call advance(), so the sync-restore
    // test can stop just short of its deadline.
    tarvo::RunLoop::main().useManualClock(true);
    for (const char* n :
         {EngineNotifications::kUpdateCurrentPattern, EngineNotifications::kUpdateMaxSteps,
          EngineNotifications::kSequencerStartsPlaying, EngineNotifications::kSequencerStopsPlaying}) {
      tokens.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
          n, [this](const tarvo::Notification& note) { posted.push_back(note.name); }));
    }
    // The observers are already listening here, so the exact comparison of `posted` in
    // PatternSelection also shows that binding posts none of the four watched names.
    seq.updateWithSession(session);
  }
  // The observers write to `posted` through `this`, so their tokens go while the fixture is still
  // whole.
  void TearDown() override { tokens.clear(); }
};

using SequencerTest = Fixture;

TEST(SequencerTimingTest, TempoControlTable) {
  struct Case {
    float u, bpm;
  };
  // The values fit two straight lines meeting at 120 bpm: 10 + 220u up to the middle (0.1 gives
  // 32) and 120 + 360(u - 0.5) above it (0.75 gives 210).
  for (const Case& c : {Case{0.0f, 10}, {0.25f, 65}, {0.5f, 120}, {0.75f, 210}, {1.0f, 300}, {0.1f, 32}}) {
    EXPECT_EQ(SequencerTiming::bpmFromUnitVal(c.u), c.bpm) << c.u;
  }
  EXPECT_FLOAT_EQ(SequencerTiming::unitValFromBpm(120), 0.5f);
  EXPECT_FLOAT_EQ(SequencerTiming::unitValFromBpm(300), 1.0f);
  EXPECT_FLOAT_EQ(SequencerTiming::unitValFromBpm(10), 0.0f);
}

TEST(SequencerTimingTest, FramesPerStepAndSubStep) {
  struct Case {
    float bpm;
    int64_t step, sub;
    uint64_t stepNs;
  };
  // Four steps make a beat, so 120 bpm gives 60 / 120 / 4 = 0.125 s. At 44100 frames per second
  // that is 5512.5 frames, cut to 5512, and a third of it is cut to 1837.
  for (const Case& c : {Case{120, 5512, 1837, 125000000},
                        {100, 6615, 2205, 150000005},
                        {300, 2205, 735, 50000000},
                        {10, 66150, 22050, 1500000000}}) {
    const SequencerTiming t = SequencerTiming::fromBpm(c.bpm);
    EXPECT_EQ(t.framesPerStep, c.step) << c.bpm;
    EXPECT_EQ(t.framesPerSub, c.sub) << c.bpm;
    EXPECT_NEAR(static_cast<double>(t.timePerStep), static_cast<double>(c.stepNs), 100.0) << c.bpm;
    // Exact, unlike the check above: the sub-step time has to be a third of the stored step time,
    // whatever rounding that one carries.
    EXPECT_EQ(t.timePerSub, t.timePerStep / 3);
  }
}

TEST(SequencerTimingTest, NoTempoGivesAnUnboundedStep) {
  // NaN needs its own case because comparisons with it are false, so a test like `bpm <= 0` alone
  // would let it through.
  for (float b : {0.0f, -5.0f, NAN}) {
    const SequencerTiming t = SequencerTiming::fromBpm(b);
    EXPECT_GT(t.framesPerStep, int64_t{1} << 60);
  }
}

TEST_F(SequencerTest, SetBpmAcceptsOnlyTenToThreeHundred) {
  struct Case {
    float in, out;
  };
  // Out-of-range values are refused, not clamped: 301 leaves the 120 set just before, where
  // clamping would give 300. Both limits are themselves accepted.
  for (const Case& c : {Case{9.9f, 120}, {301, 120}, {NAN, 120}, {300, 300}, {10, 10}, {95.5f, 95.5f}}) {
    seq.setBpm(120);
    seq.setBpm(c.in);
    EXPECT_EQ(seq.bpm(), c.out) << c.in;
    EXPECT_EQ(session->bpm(), c.out) << "the Session follows the tempo";
  }
  seq.setBpmUnitVal(0.75f);
  EXPECT_EQ(seq.bpm(), 210);
  EXPECT_EQ(seq.framesPerStep(), SequencerTiming::fromBpm(210).framesPerStep);
  // The binding in SetUp raised this flag and nothing has played since, so it is the tempo change
  // that lowered it.
  EXPECT_FALSE(seq.isUpdating());
}

TEST_F(SequencerTest, SwingIsThreeTenthsOfTheControl) {
  // The Session stores the scaled value, 0.5 * 0.3 = 0.15, not the control position.
  seq.setSwing(0.5f);
  EXPECT_FLOAT_EQ(seq.swing(), 0.15f);
  EXPECT_FLOAT_EQ(session->swing(), 0.15f);
  EXPECT_FLOAT_EQ(seq.getSwing(), 0.15f);
}

TEST_F(SequencerTest, BindingRepairsTempoAndSwingFromFiles) {
  struct Case {
    float bpm, swing, wantBpm, wantSwing;
  };
  // Unlike setBpm, binding pulls file values to the nearest limit: 0 becomes 10 and 500 becomes
  // 300. NaN has no nearest limit and falls back to 120 for tempo and 0 for swing. A stored swing
  // is already scaled, so 0.2 passes through without another factor of 0.3.
  for (const Case& c : {Case{0, -1, 10, 0}, {NAN, NAN, 120, 0}, {500, 2, 300, 0.3f}, {90, 0.2f, 90, 0.2f}}) {
    session->setBpm(c.bpm);
    session->setSwing(c.swing);
    seq.updateWithSession(session);
    EXPECT_EQ(seq.bpm(), c.wantBpm) << c.bpm;
    EXPECT_FLOAT_EQ(seq.swing(), c.wantSwing) << c.swing;
    EXPECT_GT(seq.framesPerStep(), 0);
    EXPECT_TRUE(seq.isUpdating()) << "binding leaves the update flag until play";
  }
}

TEST_F(SequencerTest, BindingTakesThePatternFromTheModeAndClampsIt) {
  // Song mode with a song: the pattern of the archived song entry, clamped.
  session->setSongMode(1);
  session->initSong();
  session->addSongPattern(3);
  session->addSongPattern(60);
  session->setArchivedSongIndex(1);
  // Differs from both song entries, so the 44 expected below can come only from entry 1, whose 60
  // is cut to the last pattern.
  session->setArchivedPatternIndex(7);
  seq.updateWithSession(session);
  EXPECT_EQ(seq.songMode(), 1);
  EXPECT_EQ(seq.currentSongIndex(), 1);
  EXPECT_EQ(seq.currentPatternIndex(), 44);
  EXPECT_EQ(seq.nextPatternIndex(), 44);
  // Song mode with an empty song list: the archived pattern.
  session->initSong();
  seq.updateWithSession(session);
  EXPECT_EQ(seq.currentPatternIndex(), 7);
  // Any other stored mode is written back as pattern mode.
  session->setSongMode(5);
  seq.updateWithSession(session);
  EXPECT_EQ(session->songMode(), 0);
  EXPECT_EQ(seq.currentPatternIndex(), 7);
}

TEST_F(SequencerTest, BindingIsSkippedWhileTheExportIsBusy) {
  Sequencer::Environment env;
  env.exportIsBusy = [] { return true; };
  seq.setEnvironment(env);
  auto other = std::make_shared<Session>("other");
  seq.updateWithSession(other);
  // The refused call leaves the earlier binding in place instead of unbinding.
  EXPECT_EQ(seq.currentSession(), session.get());
}

TEST_F(SequencerTest, PatternSelection) {
  // Stopped: at once, with the notifications.
  seq.selectPatternFromPopup(45);
  // Patterns run from 0 to 44, so 45 is one past the end. It is ignored without a notification,
  // which the comparison of `posted` below would otherwise show.
  EXPECT_EQ(seq.currentPatternIndex(), 0);
  seq.selectPatternFromPopup(4);
  EXPECT_EQ(seq.currentPatternIndex(), 4);
  EXPECT_EQ(posted, std::vector<std::string>{EngineNotifications::kUpdateCurrentPattern});
  // A 32-step pattern changes the page count: "UPDATE_MAXSTEPS" first.
  session->setPatternStepCount(9, 32);
  posted.clear();
  seq.selectPatternFromPopup(9);
  EXPECT_EQ(posted, (std::vector<std::string>{EngineNotifications::kUpdateMaxSteps,
                                              EngineNotifications::kUpdateCurrentPattern}));
  // Back to a 16-step pattern, the one every round of the loop below expects to find current.
  seq.selectPatternFromPopup(4);

  // Playing, sync off: at the next step, or at the end from the last step.
  struct Case {
    int64_t step;
    int64_t sync;
    int64_t switchAt;
  };
  // Pattern 4 has 16 steps: from step 5 the next is 6, and from 15 it wraps to 0. With sync on the
  // switch waits for step 0 wherever playback stands.
  for (const Case& c : {Case{5, 0, 6}, {15, 0, 0}, {5, 1, 0}}) {
    seq.play();
    seq.setPatternSync(c.sync);
    seq.setCurrentStepIndex(c.step);
    seq.selectPatternFromPopup(7);
    EXPECT_EQ(seq.currentPatternIndex(), 4);
    EXPECT_TRUE(seq.patternSwitching());
    EXPECT_EQ(seq.nextPatternIndex(), 7);
    EXPECT_EQ(seq.patternSwitchStepIndex(), c.switchAt) << c.step << " sync " << c.sync;
    // The next round expects pattern 4 again, so stop() must not carry out the pending switch to
    // 7.
    seq.stop();
  }
  // Wrapping neighbours.
  seq.updateCurrentPatternIndexNow(44);
  // Sync is still on from the last case, but a stopped sequencer switches at once.
  seq.selectNextPattern();
  EXPECT_EQ(seq.currentPatternIndex(), 0);
  seq.selectPreviousPattern();
  EXPECT_EQ(seq.currentPatternIndex(), 44);
}

TEST_F(SequencerTest, SongTaps) {
  session->initSong();
  session->addSongPattern(2);
  session->addSongPattern(50);
  seq.selectPatternFromSongSimpleTap(1);  // pattern 50: ignored
  // A tap on an entry beyond pattern 44 changes neither index, whereas binding would clamp the
  // same entry.
  EXPECT_EQ(seq.currentSongIndex(), 0);
  EXPECT_EQ(seq.currentPatternIndex(), 0);
  seq.selectPatternFromSongSimpleTap(0);
  EXPECT_EQ(seq.currentPatternIndex(), 2);
  seq.selectPatternFromSongSimpleTap(1024);
  EXPECT_EQ(seq.currentPatternIndex(), 2);
  // Playing: a jump at the end of the pattern.
  session->addSongPattern(6);
  seq.play();
  seq.selectPatternFromSongSimpleTap(2);
  EXPECT_EQ(seq.timelineSwitching(), 1);
  EXPECT_EQ(seq.nextSongIndex(), 2);
  EXPECT_EQ(seq.nextPatternIndex(), 6);
  // A double tap switches to pattern mode and at the next step.
  seq.selectPatternFromSongDoubleTap(0);
  // The double tap replaces the pending song jump; leaving both pending would give the clock two
  // competing switches.
  EXPECT_EQ(seq.timelineSwitching(), 0);
  EXPECT_EQ(seq.songMode(), 0);
  EXPECT_EQ(seq.currentSongIndex(), 0);
  EXPECT_TRUE(seq.patternSwitching());
  // play() left the step at 0 and sync is off, so the next step is 1.
  EXPECT_EQ(seq.patternSwitchStepIndex(), 1);
}

TEST_F(SequencerTest, ToggleSongModeWhilePlayingJumpsToTheNextEntry) {
  session->initSong();
  session->addSongPattern(3);
  session->addSongPattern(5);
  seq.play();
  seq.toggleSongMode();
  EXPECT_EQ(seq.songMode(), 1);
  EXPECT_EQ(seq.timelineSwitching(), 1);
  // Entry 0 is current, so the jump goes to entry 1, which holds pattern 5.
  EXPECT_EQ(seq.nextSongIndex(), 1);
  EXPECT_EQ(seq.nextPatternIndex(), 5);
  seq.toggleSongMode();
  EXPECT_EQ(seq.songMode(), 0);
  // Toggling back before the clock has acted withdraws the jump.
  EXPECT_EQ(seq.timelineSwitching(), 0);
}

TEST_F(SequencerTest, LengthChangeCopiesOnlyIntoAnEmptySecondPage) {
  // Mind the argument order: here it is step, track, while the Session's getStepEvent takes step,
  // pattern, track. Step 3 should reappear one page later, at 3 + 16 = 19.
  seq.selectStep(3, 2);
  seq.setCurrentPatternTo32Steps();
  EXPECT_EQ(session->getPatternStepCount(0), 32);
  EXPECT_TRUE(session->getStepEvent(19, 0, 2));
  EXPECT_EQ(seq.getCurrentPatternSignatureTimeUnit(), 8);

  seq.updateCurrentPatternIndexNow(1);
  seq.selectStep(3, 2);
  seq.selectStep(20, 5);  // makes pattern 1 a 32-step pattern
  seq.setCurrentPatternTo16Steps();
  seq.setCurrentPatternTo32Steps();
  // Shrinking to 16 steps hides the second page without erasing it. Step 20 is therefore still
  // there when the pattern grows again, and its presence stops the copy of step 3 to 19.
  EXPECT_FALSE(session->getStepEvent(19, 1, 2));
  EXPECT_TRUE(session->getStepEvent(20, 1, 5));

  // Playing: left to the clock.
  seq.play();
  seq.setCurrentPatternTo16Steps();
  EXPECT_EQ(session->getPatternStepCount(1), 32);
  EXPECT_TRUE(seq.patternSwitchingTo16Steps());
  EXPECT_FALSE(seq.patternSwitchingTo32Steps());
}

TEST_F(SequencerTest, StepsOfTheCurrentPattern) {
  seq.setCurrentTrackIndex(7);
  seq.selectStepWithAccent(4, 0.5f);
  EXPECT_TRUE(seq.getStepEvent(4));
  EXPECT_FLOAT_EQ(seq.getStepAccent(4), 0.5f);
  EXPECT_TRUE(seq.trackHasStep(7));
  EXPECT_FALSE(seq.currentPatternIsEmpty());
  seq.unselectStep(4);
  EXPECT_FALSE(seq.getStepEvent(4, 7));
  // Clearing a step also resets its accent from 0.5 to 1.0. The 0.0 expected below for track 40
  // marks a bad index, not an unset step.
  EXPECT_FLOAT_EQ(seq.getStepAccent(4, 7), 1.0f);
  EXPECT_FALSE(seq.getStepEvent(40, 7));
  EXPECT_FLOAT_EQ(seq.getStepAccent(4, 40), 0.0f);
  seq.updateCurrentStepIndex(21);
  // The index wraps at the pattern's length: 21 - 16 = 5.
  EXPECT_EQ(seq.currentStepIndex(), 5);
}

TEST_F(SequencerTest, TransportPauseResumeAndPlay) {
  seq.play();
  EXPECT_TRUE(seq.isPlaying());
  EXPECT_TRUE(seq.isStarting());
  seq.setCurrentStepIndex(9);
  seq.pause();
  EXPECT_FALSE(seq.isPlaying());
  seq.resume();
  EXPECT_EQ(seq.currentStepIndex(), 9);
  seq.pause();
  seq.play();
  // Only resume() keeps the paused step; play() starts again from 0.
  EXPECT_EQ(seq.currentStepIndex(), 0);
  seq.setRibbonVal(0.8f);
  seq.stop();
  EXPECT_FLOAT_EQ(seq.ribbonVal(), 0.5f);
  EXPECT_EQ(posted.back(), EngineNotifications::kSequencerStopsPlaying);
  // Only the last two names are checked, which leaves open what pause() and resume() post.
  EXPECT_EQ(posted[posted.size() - 2], EngineNotifications::kSequencerStartsPlaying);
}

TEST_F(SequencerTest, StopAndResetSongReturnsToTheFirstEntry) {
  session->initSong();
  session->addSongPattern(60);
  seq.setCurrentSongIndex(3);
  seq.play();
  seq.stopAndResetSong();
  EXPECT_FALSE(seq.isPlaying());
  EXPECT_EQ(seq.currentPatternIndex(), 44);
  // The next index holds the entry's own 60, while the current one is clamped to 44.
  EXPECT_EQ(seq.nextPatternIndex(), 60);
  EXPECT_EQ(seq.currentSongIndex(), 0);
}

TEST_F(SequencerTest, SelectPatternRightNowRestoresPatternSyncLater) {
  seq.setPatternSyncOn();
  seq.play();
  seq.selectPatternRightNow(3);
  EXPECT_FALSE(seq.patternSyncIsOn());
  EXPECT_EQ(seq.patternSwitchStepIndex(), 1) << "with sync off the switch is at the next step";
  // At 120 bpm a step lasts 0.125 s, and two thirds of that is 0.0833 s. The clock is taken to
  // 0.080 s and then 0.085 s, one reading on each side.
  tarvo::RunLoop::main().advance(0.08);
  EXPECT_FALSE(seq.patternSyncIsOn()) << "two thirds of a step (0.0833 s) have not passed";
  tarvo::RunLoop::main().advance(0.005);
  EXPECT_TRUE(seq.patternSyncIsOn());
}

}  // namespace
