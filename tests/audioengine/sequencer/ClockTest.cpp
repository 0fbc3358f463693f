// The sequencer clock, tick by tick: frame-exact step starts, swing, pending
// length, pattern and song-list changes at step boundaries, the inter-app host
// start delay and tempo, and the notifications handed to the main thread.
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "ClockFixture.h"
#include "audioengine/EngineNotifications.h"
#include "audioengine/sequencer/AESequencer.h"
#include "platform/audio/AudioController.h"
#include "platform/audio/OfflineAudioBackend.h"

namespace {

using Strings = std::vector<std::string>;
using ClockTest = ClockFixture;

// Steps the clock buffer by buffer and compares step positions, pending changes and notifications
// with values worked out by hand. Tests start a run with play(), whose first buffer begins step 0,
// and then tick until the next step start is reported. Changes asked between buffers wait in the
// Sequencer until the clock reaches the boundary they belong to. Notifications for the interface
// appear only after drain(), so a test often drains once to discard those of the start. At the
// default 120 BPM a step is 5512 frames, the base of most figures below.
TEST_F(ClockTest, StepStartsThroughTheOfflineBackEnd) {
  auto backend = std::make_unique<tarvo::OfflineAudioBackend>();
  tarvo::OfflineAudioBackend* offline = backend.get();
  tarvo::AudioController controller(std::move(backend));
  // The controller shares ownership of its receiver, so the clock leaves the fixture. From here
  // the fixture's pointer is null and its tick() and drain() cannot be used in this test.
  auto receiver = std::shared_ptr<AESequencer>(clock.release());
  controller.addTimingReceiver(receiver);
  ASSERT_TRUE(controller.start(nullptr));
  seq.play();
  std::vector<std::pair<int, int64_t>> starts;  // (buffer, offset)
  std::vector<float> left(512), right(512);
  for (int buffer = 0; buffer < 40; ++buffer) {
    offline->pull(left.data(), right.data(), 512);
    // The start of step 0 is entered by hand at offset 0, whatever index the first buffer reports.
    const bool first = buffer == 0;
    if (first || seq.nextStepFrameIndex() != -1)
      starts.emplace_back(buffer, first ? 0 : seq.nextStepFrameIndex());
  }
  // Each pair is a multiple of 5512: 10 * 512 + 392 = 5512, 21 * 512 + 272 = 11024 and 32 * 512 +
  // 152 = 16536.
  const std::vector<std::pair<int, int64_t>> want = {{0, 0}, {10, 392}, {21, 272}, {32, 152}};
  EXPECT_EQ(starts, want);
  EXPECT_EQ(host.bufferSize, 512);
  controller.stop();
}

// The exact step would be 5512.5 frames, but the clock uses whole frames. Every start must
// therefore fall on a multiple of 5512, with no error building up across buffers.
TEST_F(ClockTest, NoDriftOverTenThousandSteps) {
  seq.play();
  tick();
  // The first buffer has already been served, so counting begins at the second one. Step 0 is not
  // counted as a step start.
  int64_t frame = 512;
  int64_t steps = 0;
  while (steps < 10000) {
    const int64_t at = tick();
    if (at != -1) {
      ++steps;
      ASSERT_EQ(frame + at, steps * 5512) << "step " << steps;
    }
    frame += 512;
  }
  EXPECT_EQ(seq.readStepsCount(), 10000);
}

// A swing of 0.25 gives 5512 * 1.25 = 6890 and 5512 * 0.75 = 4134 frames. A pair still adds up to
// 11024, two plain steps, so swing does not change the tempo.
TEST_F(ClockTest, SwingLengthensEvenStepsAndShortensOddOnes) {
  session->setSwing(0.25f);
  // Hands the Session to the sequencer again so that it takes up the changed swing.
  seq.updateWithSession(session);
  seq.play();
  tick(64);
  int64_t frame = 64, last = 0;
  std::vector<int64_t> lengths;
  while (lengths.size() < 6) {
    const int64_t at = tick(64);
    if (at != -1) {
      lengths.push_back(frame + at - last);
      last = frame + at;
    }
    frame += 64;
  }
  EXPECT_EQ(lengths, (std::vector<int64_t>{6890, 4134, 6890, 4134, 6890, 4134}));
}

TEST_F(ClockTest, SubStepsFollowTheFramesOfTheStep) {
  seq.play();
  std::vector<int64_t> subs;
  for (int i = 0; i < 11; ++i) {
    tick(512);
    // Read after the buffer, so the entry shows the state at its end. The fourth buffer covers
    // frames 1536 to 2048 and passes 1837, so it is the first to show sub-step 1.
    subs.push_back(seq.currentSubIndex());
  }
  // 512-frame buffers, 1837 frames per sub-step: sub 1 from frame 1837, sub 2 from 3674, step 1 at 5512.
  EXPECT_EQ(subs, (std::vector<int64_t>{0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 0}));
}

TEST_F(ClockTest, NotificationsOfARunAndOfAPatternWrap) {
  seq.play();
  tick();
  EXPECT_EQ(drain(),
            (Strings{EngineNotifications::kUpdateSubStep, EngineNotifications::kUpdateSequencerTimer}))
      << "step 0 starts the run";
  untilStep();
  EXPECT_EQ(drain(), (Strings{EngineNotifications::kUpdateSequencerTimer}));
  EXPECT_EQ(seq.currentStepIndex(), 1);
  // Jumps to the last step so that the next boundary is the wrap, without running the steps
  // between.
  seq.setCurrentStepIndex(15);
  untilStep();
  EXPECT_EQ(seq.currentStepIndex(), 0) << "a 16-step pattern wraps from 15 to 0";
  EXPECT_EQ(drain(), (Strings{EngineNotifications::kUpdateSequencerTimer}));
}

// Each condition is taken away in turn. A stopped sequencer counts no frames, a stopped engine
// ends the buffer before the size is reported, and a missing Session leaves the run waiting to
// start.
TEST_F(ClockTest, NothingRunsWithoutEngineSessionOrPlay) {
  tick();
  EXPECT_EQ(seq.readFramesCount(), 0) << "stopped";
  seq.play();
  host.running = false;
  // Cleared so that a size written by the next tick would show.
  host.bufferSize = 0;
  tick();
  EXPECT_EQ(host.bufferSize, 0);
  host.running = true;
  host.session = nullptr;
  tick();
  EXPECT_TRUE(seq.isStarting());
  EXPECT_EQ(host.midi, 3) << "MIDI without any flag counts as running";
}

// The change waits for the next step boundary. Step 20 of the long pattern is place 4 of a 16-step
// one, so the run goes on at 5 and does not start over at 0.
TEST_F(ClockTest, PendingLengthChangeToSixteenContinuesInTheShortPattern) {
  session->setPatternStepCount(0, 32);
  seq.play();
  tick();
  seq.setCurrentStepIndex(20);
  seq.setCurrentPatternTo16Steps();
  drain();
  untilStep();
  EXPECT_EQ(session->getPatternStepCount(0), 16);
  EXPECT_EQ(seq.currentStepIndex(), 5);
  EXPECT_FALSE(seq.patternSwitchingTo16Steps());
  EXPECT_EQ(drain(),
            (Strings{EngineNotifications::kUpdateMaxSteps, EngineNotifications::kUpdateCurrentPattern,
                     EngineNotifications::kUpdateSequencerTimer}));
}

TEST_F(ClockTest, PendingPatternChangeAtTheEndOfThePattern) {
  struct Case {
    int newLength;
    int64_t wantStep;
  };
  // The step after 15 is 16. It exists in a 32-step pattern, so play continues there; patterns of
  // 16 or 8 steps have no such step and begin at 0.
  for (const Case& c : {Case{32, 16}, {16, 0}, {8, 0}}) {
    session->setPatternStepCount(1, c.newLength);
    // The row before ended in pattern 1, so the sequencer returns to pattern 0 before the change
    // is asked again.
    seq.updateCurrentPatternIndexNow(0);
    seq.setPatternSyncOn();
    seq.play();
    tick();
    seq.setCurrentStepIndex(15);
    seq.selectPatternFromPopup(1);
    ASSERT_EQ(seq.patternSwitchStepIndex(), 0);
    untilStep();
    EXPECT_EQ(seq.currentPatternIndex(), 1) << c.newLength;
    EXPECT_EQ(seq.currentStepIndex(), c.wantStep) << c.newLength;
    EXPECT_FALSE(seq.patternSwitching());
    seq.stop();
  }
}

// Without the pattern sync the change happens at the step after the current one, 5 + 1 = 6, and
// the new pattern takes over at that step instead of its beginning.
TEST_F(ClockTest, PendingPatternChangeAtTheNextStep) {
  seq.play();
  tick();
  seq.setCurrentStepIndex(5);
  seq.selectPatternFromPopup(9);
  EXPECT_EQ(seq.patternSwitchStepIndex(), 6);
  drain();
  untilStep();
  EXPECT_EQ(seq.currentPatternIndex(), 9);
  EXPECT_EQ(seq.currentStepIndex(), 6);
  EXPECT_EQ(drain(),
            (Strings{EngineNotifications::kUpdateMaxSteps, EngineNotifications::kUpdateCurrentPattern,
                     EngineNotifications::kUpdateSequencerTimer}));
}

// The song holds patterns 3 and 5. After the second entry the clock goes back to the first in both
// rows, and loop mode decides only whether the run then stops.
TEST_F(ClockTest, SongModeWrapsAndStopsWithLoopOff) {
  struct Case {
    int loop;
    bool playingAfter;
  };
  for (const Case& c : {Case{0, false}, {1, true}}) {
    session->initSong();
    session->addSongPattern(3);
    session->addSongPattern(5);
    session->setSongMode(1);
    session->setLoopMode(c.loop);
    session->setArchivedSongIndex(0);
    seq.updateWithSession(session);
    ASSERT_EQ(seq.currentPatternIndex(), 3);
    seq.play();
    tick();
    drain();
    seq.setCurrentStepIndex(15);
    untilStep();
    EXPECT_EQ(seq.currentPatternIndex(), 5);
    EXPECT_EQ(seq.currentSongIndex(), 1);
    EXPECT_EQ(drain(), (Strings{EngineNotifications::kUpdateCurrentPattern,
                                EngineNotifications::kUpdateSequencerTimer}));
    seq.setCurrentStepIndex(15);
    untilStep();
    EXPECT_EQ(seq.currentPatternIndex(), 3);
    EXPECT_EQ(seq.currentSongIndex(), 0);
    EXPECT_TRUE(seq.isPlaying()) << "the stop is sent to the main thread";
    // Delivering the events is what carries out the stop; until then the sequencer still counts as
    // playing.
    drain();
    EXPECT_EQ(seq.isPlaying(), c.playingAfter) << "loop " << c.loop;
    seq.stop();
  }
}

TEST_F(ClockTest, SongListJumpAtTheEndOfThePattern) {
  session->initSong();
  session->addSongPattern(2);
  session->addSongPattern(60);
  seq.play();
  tick();
  seq.selectPatternFromSongSimpleTap(0);
  session->addSongPattern(7);
  // The pending jump is set field by field with values out of range: pattern 60 is limited to 44
  // and song index 2000 to 1023. The clock clears the request once it has served it.
  seq.setTimelineSwitching(1);
  seq.setNextPatternIndex(60);
  seq.setNextSongIndex(2000);
  seq.setCurrentStepIndex(15);
  untilStep();
  EXPECT_EQ(seq.currentPatternIndex(), 44) << "indexes from pending changes are clamped";
  EXPECT_EQ(seq.currentSongIndex(), 1023);
  EXPECT_EQ(seq.timelineSwitching(), 0);
}

// Each waiting buffer adds 512 to the offset. The fourth goes from -464 to 48, so the start lies
// inside it, but the run begins only with the fifth, which finds the offset no longer negative.
TEST_F(ClockTest, InterAppHostStartWaitsWholeBuffers) {
  host.iaa = 1;
  host.framesOffset = -2000;
  seq.play();
  std::vector<double> offsets;
  for (int i = 0; i < 4; ++i) {
    tick();
    offsets.push_back(host.framesOffset);
    EXPECT_TRUE(seq.isStarting());
  }
  EXPECT_EQ(offsets, (std::vector<double>{-1488, -976, -464, 48}));
  tick();
  EXPECT_FALSE(seq.isStarting()) << "the fifth buffer starts the run";
  EXPECT_EQ(seq.readFramesCount(), 512);
  // The next buffer aligns to the host's timeline.
  host.framesOffset = 5512.0 * 3 + 100;
  // The offset of 16636 frames is 3 * 5512 + 100, so the clock jumps to step 3, 100 frames in,
  // whatever it had counted itself.
  tick();
  EXPECT_EQ(host.iaa, 3);
  EXPECT_EQ(seq.currentStepIndex(), 3);
  EXPECT_EQ(seq.readFramesCountByStep(), 100);
}

TEST_F(ClockTest, HostTempo) {
  struct Case {
    double in;
    float want;
  };
  // High tempos are divided down: 600 / 3 = 200, 300 / 2 = 150 and 900 / 4 = 225. 1000 and 5 are
  // not accepted and leave the earlier tempo.
  for (const Case& c : {Case{600, 200}, {300, 150}, {900, 225}, {1000, 120}, {5, 120}, {95, 95}}) {
    // Sets a known tempo in each row, so that 120 afterwards shows that the host's value was
    // ignored.
    seq.setBpm(120);
    host.iaa = 3;
    host.hasTempo = true;
    host.tempo = c.in;
    tick();
    EXPECT_EQ(seq.bpm(), c.want) << c.in;
    EXPECT_EQ(seq.framesPerStep(), SequencerTiming::fromBpm(c.want).framesPerStep);
    EXPECT_EQ(session->bpm(), 120) << "a host tempo is not written into the Session";
  }
}

TEST_F(ClockTest, RenderThreadNeverWaitsForATempoChange) {
  seq.play();
  tick();
  host.iaa = 3;
  host.hasTempo = true;
  host.tempo = 100;
  {
    // The main thread is in the middle of a tempo change: this buffer keeps
    // the old tempo and the clock still counts its frames.
    std::lock_guard<TempoChangeGate> held(seq.tempoGate());
    // The gate is held by this same thread, so a clock that waited for it would hang here.
    tick();
    EXPECT_EQ(seq.bpm(), 120);
    EXPECT_EQ(seq.readFramesCount(), 1024);
  }
  tick();
  EXPECT_EQ(seq.bpm(), 100) << "applied at the next buffer";
  // 44100 * 60 / 100 / 4 = 6615 frames.
  EXPECT_EQ(seq.framesPerStep(), 6615);
}

TEST_F(ClockTest, TempoChangeKeepsThePositionInTheStep) {
  seq.play();
  tick(500);
  tick(500);
  EXPECT_EQ(seq.readFramesCount(), 1000);
  seq.setBpm(60);
  // The count scales with the step length: 1000 * 11025 / 5512 = 2000 in whole frames.
  EXPECT_EQ(seq.readFramesCount(), 2000);
  EXPECT_EQ(seq.framesPerStep(), 11025);
}

// The run's time base follows a tempo change so that the position in the
// running step stays proportional; it never wraps around below host time 0.
TEST_F(ClockTest, TempoChangeRescalesTheTimeBase) {
  struct Case {
    uint64_t base, now;
    float bpm;
    uint64_t want;
    const char* why;
  };
  // The new base is now minus the rescaled elapsed time. Going from 120 to 60 BPM, 2000 elapsed
  // become 4000, so 12000 - 4000 = 8000; with now at 3000 the result would be negative and stops
  // at 0.
  const Case cases[] = {
      {1000, 3000, 60, 0, "twice the elapsed time reaches back before host time 0"},
      {10000, 12000, 60, 8000, "half the tempo: twice the elapsed time"},
      {10000, 12000, 240, 11000, "twice the tempo: half the elapsed time"},
      {14000, 12000, 60, 16000, "a synchronised start ahead of now moves further ahead"},
      {0, 12000, 240, 0, "no run has a time base yet: none is made up"},
  };
  for (const Case& c : cases) {
    seq.setBpm(120);
    uint64_t now = c.now;
    seq.setEnvironment({{}, [&now] { return now; }});
    seq.play();
    hostTime = c.base;
    // The first buffer of a run makes its host time the time base. Skipping it leaves the base at
    // 0, the case without one.
    if (c.base != 0) tick();
    ASSERT_EQ(seq.timeBase(), c.base) << c.why;
    seq.setBpm(c.bpm);
    EXPECT_EQ(seq.timeBase(), c.want) << c.why;
    seq.stop();
    // The environment's clock reads a local variable by reference, so it is replaced before that
    // variable goes out of scope.
    seq.setEnvironment({});
  }
}

TEST_F(ClockTest, ExportRenderingPostsNoStepNotificationsButAdvances) {
  int renderedSteps = 0;
  // The fixture does not collect this name, so it is counted here and does not show up in drain().
  auto token = tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kOfflineRenderStep, [&](const tarvo::Notification&) { ++renderedSteps; });
  host.exporting = true;
  seq.play();
  tick();
  untilStep();
  EXPECT_EQ(seq.currentStepIndex(), 1);
  EXPECT_EQ(drain(), (Strings{EngineNotifications::kUpdateSubStep}))
      << "only the sub-step news while exporting";
  EXPECT_EQ(renderedSteps, 2) << "the stage hears of steps 0 and 1, to release its sources' balls";
}

TEST_F(ClockTest, MidiStartWaitsForTheSynchronisedTimeAndSendsStepZeroNotes) {
  seq.selectStep(0, 1);
  seq.selectStep(0, 2);
  // Tracks 1 and 2 both have step 0 set, so muting is the only reason for track 2 to be missing
  // from the notes.
  session->setTrackWithStatus(2, -2);  // muted: no note
  host.sendsNotes = true;
  seq.play();
  hostTime = 1000;
  tick();  // MIDI stopped: the run goes on
  EXPECT_EQ(seq.timeBase(), 1000u) << "the time base is the first buffer's host time";
  const int64_t counted = seq.readFramesCount();
  // A synchronised start three buffers ahead: the step-0 notes now, then wait.
  const uint64_t B = AESequencer::framesToHostTicks(512);
  host.midi = 1;
  // Counted from the buffer about to run. The third tick starts two buffers later and its end
  // reaches this time, so that is where the clock goes on.
  host.syncTimeBase = hostTime + 3 * B;
  tick();
  EXPECT_EQ(host.midi, 2);
  EXPECT_EQ(host.notes, std::vector<int>{1});
  EXPECT_FALSE(host.syncNegative);
  tick();
  EXPECT_EQ(host.midi, 2);
  EXPECT_EQ(seq.readFramesCount(), counted) << "no clock work before the synchronised start";
  tick();
  EXPECT_EQ(host.midi, 3) << "the start lies within this buffer";
  EXPECT_EQ(host.notes.size(), 1u) << "later buffers send no notes";
  EXPECT_GT(seq.readFramesCount(), counted);
}

TEST_F(ClockTest, TimeConversions) {
  EXPECT_NEAR(static_cast<double>(AESequencer::hostTicksToFrames(0, 1000000000ull)), 44100.0, 1.0);
  EXPECT_NEAR(static_cast<double>(AESequencer::framesToHostTicks(44100)), 1e9, 100.0);
  // The fraction is dropped, which matches what the fixture's tick() adds for 512 frames; the
  // synchronised start above relies on both being equal.
  EXPECT_EQ(AESequencer::framesToHostTicks(512), 11609977u);
  EXPECT_EQ(AESequencer::hostTicksToFrames(5, 5), 0u);
}

}  // namespace
