// Start-up order, running state, background policy, interruptions, audio-system
// resets, failing devices and the render seams.
#include <gtest/gtest.h>

#include <algorithm>

#include "audioengine/EngineFixture.h"
#include "audioengine/EngineNotifications.h"
#include "platform/audio/SdlAudioBackend.h"

using namespace enginetest;

class EngineLifecycle : public EngineTest {
 protected:
  // Asked for again at each use, so no test holds a back end pointer across a rebuild.
  tarvo::OfflineAudioBackend* backend() { return AudioEngine::instance().offlineBackend(); }
};

TEST_F(EngineLifecycle, StartUpRunsInOrderAndAnnouncesReadinessLast) {
  // Both fakes write into one list, which is what makes the order between their entries checkable.
  iaa.log = &collab.log;
  AudioEngine& e = startEngine(false);
  EXPECT_EQ(collab.log, (std::vector<std::string>{"effects.buildEngine", "sessionManager.initEngine",
                                                  "iaa.startEngine", "post SOUND_ENGINE_IS_READY"}));
  EXPECT_TRUE(e.audioController()->running());
  EXPECT_FALSE(e.sessionIsLoading());
  // The audio controller already runs here, but isRunning() also needs a document; it turns true
  // after the session is set and updateWithSession() has run.
  EXPECT_FALSE(e.isRunning());  // no document yet
  e.setCurrentSession(fakeSession());
  e.updateWithSession();
  EXPECT_TRUE(e.isRunning());
}

TEST_F(EngineLifecycle, NoDeviceMeansNotStartedButReadyAndAlive) {
  backendFactory = [] {
    auto b = std::make_unique<tarvo::OfflineAudioBackend>();
    b->setFailOpen(true);
    return b;
  };
  AudioEngine& e = startEngine();
  EXPECT_FALSE(e.isRunning());
  EXPECT_TRUE(e.sessionIsLoading());
  EXPECT_FALSE(e.lastStartError().empty());
  // Readiness is announced even though opening failed, so whoever waits for it isn't left hanging;
  // the failure shows in lastStartError().
  EXPECT_EQ(posts.count(EngineNotifications::kSoundEngineIsReady), 1);
  e.playSound(0, 1, 1, 1, 0.5f, true, true);  // notes are accepted and go nowhere
}

struct DriverCase {
  const char* driver;
  bool silent;
};

class SdlDriver : public EngineTest, public ::testing::WithParamInterface<DriverCase> {};

// A driver that cannot play falls back to the silent device: the engine runs either way and says which.
TEST_P(SdlDriver, TheDefaultDeviceBackEndStartsAndReportsASilentDeviceOnce) {
  // Must be set before the engine starts, because SDL reads this variable when it initialises
  // audio.
  setenv("SDL_AUDIODRIVER", GetParam().driver, 1);
  backendFactory = [] { return std::make_unique<tarvo::SdlAudioBackend>(); };
  int nosound = 0;
  // Observing begins before the start, since the notification is posted while the engine comes up.
  tarvo::ObserverToken token = tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kNoSoundOutput, [&nosound](const tarvo::Notification&) { ++nosound; });
  AudioEngine& e = startEngine();
  EXPECT_TRUE(e.audioController()->running());
  EXPECT_EQ(e.runningSilently(), GetParam().silent);
  EXPECT_EQ(nosound, GetParam().silent ? 1 : 0);
  EXPECT_EQ(posts.count(EngineNotifications::kSoundEngineIsReady), 1);
  // The engine goes first, while its driver setting still stands; then the variable is put back to
  // dummy for the tests that follow in this process.
  AudioEngine::resetForTests();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
}

INSTANTIATE_TEST_SUITE_P(Table, SdlDriver,
                         ::testing::Values(DriverCase{"dummy", false}, DriverCase{"no-such-driver", true}));

// Either flag alone is enough to keep the engine running in the background.
struct BackgroundCase {
  bool backgroundMode, hostConnected;
  bool keepsRunning;
};

class BackgroundPolicy : public EngineTest, public ::testing::WithParamInterface<BackgroundCase> {};

TEST_P(BackgroundPolicy, StopsInTheBackgroundUnlessAllowedAndResumesPlayback) {
  const auto c = GetParam();
  collab.backgroundMode = c.backgroundMode;
  iaa.connected = c.hostConnected;
  AudioEngine& e = startEngine();
  collab.playing = true;
  e.didEnterBackground();
  EXPECT_EQ(e.isRunning(), c.keepsRunning);
  EXPECT_EQ(e.audioSession().isActive(), c.keepsRunning);
  EXPECT_EQ(collab.playing, c.keepsRunning);
  e.willEnterForeground();
  EXPECT_TRUE(e.isRunning());
  EXPECT_TRUE(collab.playing);  // playback resumed when it had been stopped
  // Two calls mean one to stop playback on entering the background and one to resume it on return.
  // An engine that kept running must not touch playback at all.
  EXPECT_EQ(collab.playPauseCalls, c.keepsRunning ? 0 : 2);
}

INSTANTIATE_TEST_SUITE_P(Table, BackgroundPolicy,
                         ::testing::Values(BackgroundCase{false, false, false}, BackgroundCase{true, false, true},
                                           BackgroundCase{false, true, true}));

// Removal stops playback and remembers that it was on; the device's return uses that memory to
// start it again and then clears it.
TEST_F(EngineLifecycle, ALostDeviceInterruptsOnceAndItsReturnRestartsPlayback) {
  AudioEngine& e = startEngine();
  collab.playing = true;
  e.audioSession().deviceRemoved();
  EXPECT_FALSE(e.isRunning());
  EXPECT_TRUE(e.sessionIsLoading());
  EXPECT_FALSE(e.audioSession().isActive());
  EXPECT_TRUE(e.interruptedOnPlayback());
  EXPECT_EQ(collab.playPauseCalls, 1);  // stopped once, not twice
  e.audioSession().deviceAdded();
  EXPECT_TRUE(e.isRunning());
  EXPECT_TRUE(collab.playing);
  EXPECT_FALSE(e.interruptedOnPlayback());
  // The one build is the one from start-up.
  EXPECT_EQ(collab.buildCalls, 1);  // no rebuild needed
}

TEST_F(EngineLifecycle, AFailedRestartAfterAnInterruptionRebuildsAndRetriesOnce) {
  AudioEngine& e = startEngine();
  e.audioSession().deviceRemoved();
  // Set after the removal, so start-up succeeds and the restart is what fails.
  backend()->setFailStart(true);
  e.audioSession().deviceAdded();
  // One build at start-up plus one rebuild. A higher count would mean the engine keeps rebuilding
  // while the device refuses to start.
  EXPECT_EQ(collab.buildCalls, 2);
  EXPECT_EQ(collab.teardownCalls, 1);
  EXPECT_FALSE(e.isRunning());
  // The rebuilt graph plays once the device works again.
  backend()->setFailStart(false);
  // A working device alone doesn't restart the engine; it takes another removal and return. This
  // restart succeeds directly, so the build count stays at 2.
  e.audioSession().deviceRemoved();
  e.audioSession().deviceAdded();
  EXPECT_TRUE(e.isRunning());
  EXPECT_EQ(collab.buildCalls, 2);
  e.loadAudioData(0, "ramp_1", {});
  e.playSound(0, 1, 1, 1, 0.5f, false, false);
  EXPECT_FLOAT_EQ(render(256).left()[3], ramp(0, 3));
}

TEST_F(EngineLifecycle, AnAudioSystemResetRebuildsTheGraphAndKeepsTheSlots) {
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  e.audioSession().mediaServicesWereReset();
  EXPECT_EQ(collab.buildCalls, 2);
  EXPECT_TRUE(e.isRunning());
  // The sample was loaded before the reset and is not loaded again. A leftover second graph would
  // double the level checked below.
  e.playSound(0, 1, 1, 1, 0.5f, false, false);
  auto out = render(256);
  EXPECT_FLOAT_EQ(out.left()[3], ramp(0, 3));  // one graph: the voice is heard once
  // Rebuilt twice: still one handler per event.
  e.audioSession().mediaServicesWereReset();
  collab.playing = true;
  e.audioSession().deviceRemoved();
  // Two resets have passed by now. If each had added another interruption handler, playback would
  // be toggled more than once.
  EXPECT_EQ(collab.playPauseCalls, 1);
}

TEST_F(EngineLifecycle, ARouteChangeOnlyLogs) {
  AudioEngine& e = startEngine();
  for (int reason : {0, 1, 2, 3, 4, 6, 7, 99}) e.audioSession().routeChanged(reason);
  EXPECT_TRUE(e.isRunning());
}

namespace {

// Keeps one entry per call, so the list shows both how often the graph called and with how many
// frames.
struct Timing : tarvo::TimingReceiver {
  std::vector<uint32_t> frames;
  void timing(uint64_t, uint32_t n) override { frames.push_back(n); }
};

// Tracks the left channel's highest positive sample; starting from 0, it ignores negative ones.
struct Output : tarvo::OutputReceiver {
  uint32_t frames = 0;
  float peak = 0;
  void receive(uint64_t, const float* l, const float*, uint32_t n) override {
    frames += n;
    for (uint32_t i = 0; i < n; ++i) peak = std::max(peak, l[i]);
  }
};

}  // namespace

TEST_F(EngineLifecycle, TheGraphTakesItsTimingAndOutputReceiversFromTheFactories) {
  auto timing = std::make_shared<Timing>();
  auto output = std::make_shared<Output>();
  AudioEngine::resetForTests();
  AudioEngine& pre = AudioEngine::instance();
  int made = 0;
  // The factories go in before the start because the graph asks them while it is being built. Both
  // hand out the same object on a rebuild, so a receiver left registered twice would show up in
  // its counts.
  pre.setSequencerChannelFactory([&] {
    ++made;
    return timing;
  });
  pre.setExportChannelFactory([&] { return output; });
  AudioEngine& e = startEngineKeepingWiring();
  EXPECT_EQ(e.sequencerChannel(), timing);
  e.loadAudioData(0, "ramp_1", {});
  e.playSound(0, 1, 1, 1, 0.5f, false, false);
  render(2048, 512);
  EXPECT_EQ(timing->frames, (std::vector<uint32_t>{512, 512, 512, 512}));
  EXPECT_EQ(output->frames, 2048u);
  // The 2,048 frames outlast the 1,000-frame ramp, so its last frame, 999, is the peak.
  EXPECT_FLOAT_EQ(output->peak, ramp(0, 999));
  // A rebuild asks again and keeps one of each in the graph.
  e.audioSession().mediaServicesWereReset();
  EXPECT_EQ(made, 2);
  render(512, 512);
  // Four entries from before plus one. An old registration still in the graph would make it six.
  EXPECT_EQ(timing->frames.size(), 5u);  // one timing receiver, not two
}

TEST_F(EngineLifecycle, TheLevelMeterPostsTheSmoothedLevel) {
  writeSample(bundle / "loud_1.caf", 44100, [](int, int) { return 1.0f; });
  AudioEngine& e = startEngine();
  // Clears news left from start-up, so the count taken next is a steady base.
  e.pollRenderNews();
  const int before = posts.count(EngineNotifications::kUpdateVuMeter);
  e.loadAudioData(0, "loud_1", {});
  e.playSound(0, 1, 1, 1, 0.5f, false, false);
  // 40 x 256 = 10,240 frames, well inside the 44,100-frame sample, so the level holds while the
  // meter settles.
  for (int i = 0; i < 40; ++i) render(256);  // 0 dB, approached by one-pole smoothing
  tarvo::RunLoop::main().runOnce();  // the engine polls render news from the main loop
  // Forty renders lead to a single post, because posting happens per poll and not per buffer.
  EXPECT_EQ(posts.count(EngineNotifications::kUpdateVuMeter), before + 1);
  EXPECT_NEAR(posts.posted.back().second.asReal(), 1.0, 1e-3);
  e.stopSoundInstance(0);
  for (int i = 0; i < 40; ++i) render(256);  // silence clamps at -60 dB
  e.pollRenderNews();
  // The posted value maps -60 dB to 0 and 0 dB to 1.
  EXPECT_NEAR(posts.posted.back().second.asReal(), 0.0, 1e-6);
}

TEST_F(EngineLifecycle, PausingTheDocumentSilencesTheVoices) {
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  e.playSound(0, 1, 1, 1, 0.5f, false, false);
  e.pauseFromSession();
  EXPECT_EQ(render(256).left()[3], 0.0f);
  e.resumeFromSession();
  // Had the voice moved on during the silent 256 frames, this would be ramp(0, 259).
  EXPECT_FLOAT_EQ(render(256).left()[3], ramp(0, 3));  // position kept while paused
}
