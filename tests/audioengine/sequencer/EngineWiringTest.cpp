// The sequencer, clock, transport, master volume and live recorder wired into
// the real sound engine on the offline back end: the clock runs as the
// engine's timing receiver and its step notifications arrive through the main
// run loop; the master volume sets the main group's gain; a live recording of
// the engine's output is a WAV of exactly the frames rendered.
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "audioengine/EngineNotifications.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/recording/ExportRecController.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/SessionManager.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"

namespace {

// A tone whose samples are known: frame i of the run is ((i % 700) - 350) / 1000.
struct Tone : tarvo::AudioChannel {
  // Runs the engine without a sound device: the tests pull 512-frame buffers by hand and compare
  // what comes out with numbers worked out beforehand. SetUp builds the singletons, the wiring and
  // a current Session; a pull then renders on the test's own thread, and advancing the run loop by
  // zero delivers what the render queued for the main thread. Tests that skip that advance see no
  // notifications. The engine, sequencer and recorders are process-wide, so they are reset between
  // tests.
  uint64_t frame = 0;
  void render(uint64_t, float* l, float* r, uint32_t n) override {
    for (uint32_t i = 0; i < n; ++i, ++frame)
      l[i] = r[i] = (static_cast<float>(frame % 700) - 350.0f) / 1000.0f;
  }
};

// The order in SetUp matters: the singletons are reset first, the back-end factory and the wiring
// are in place before initEngine, and the Session is given to both the manager and the engine
// before the parts are updated from it.
struct EngineWiringTest : ::testing::Test {
  std::string home;
  std::unique_ptr<EngineWiring> wiring;
  std::shared_ptr<Session> session;
  std::vector<std::string> timers;
  tarvo::ObserverToken token;

  void SetUp() override {
    char tmpl[] = "/tmp/tarvo_wiring_XXXXXX";
    home = mkdtemp(tmpl);
    setenv("TARVO_HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    tarvo::AppPaths::resetForTests();
    tarvo::AppPaths::makeFolders(tarvo::AppPaths::documents());
    tarvo::UserDefaults::resetForTests();
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    AudioEngine::resetForTests();
    SessionManager::resetForTests();
    Sequencer::resetForTests();
    LiveRecController::resetForTests();
    ExportRecController::resetForTests();
    // The callback captures this fixture, so the token is kept as a member and cleared in
    // TearDown, before the fixture goes away.
    token = tarvo::NotificationCenter::defaultCenter().addObserver(
        EngineNotifications::kUpdateSequencerTimer,
        [this](const tarvo::Notification& n) { timers.push_back(n.name); });

    AudioEngine& engine = AudioEngine::instance();
    engine.setBackendFactory([] { return std::make_unique<tarvo::OfflineAudioBackend>(); });
    wiring = std::make_unique<EngineWiring>(engine, Sequencer::instance());
    wiring->attach();
    engine.initEngine();
    // A document becomes current the way the song manager does it.
    session = std::make_shared<Session>("wired");
    SessionManager::instance().setCurrentSession(session);
    engine.setCurrentSession(session);
    wiring->updateEnginePartsWithSession();
    ASSERT_TRUE(engine.isRunning());
  }
  void TearDown() override {
    // The engine stops before the wiring built on it is destroyed, so no render can run through
    // parts that are gone.
    AudioEngine::instance().stopEngine();
    wiring.reset();
    AudioEngine::resetForTests();
    token = {};
    SessionManager::resetForTests();
    LiveRecController::resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::UserDefaults::resetForTests();
    std::filesystem::remove_all(home);
  }
  // Dereferences without a check, so it is usable only while the engine has its offline back end,
  // after initEngine and before the reset in TearDown.
  tarvo::OfflineAudioBackend& backend() { return *AudioEngine::instance().offlineBackend(); }
};

TEST_F(EngineWiringTest, ClockStepsInTheEngineAndNotifiesThroughTheRunLoop) {
  Sequencer& seq = Sequencer::instance();
  wiring->transport().play();
  std::vector<std::pair<int, int64_t>> starts;
  std::vector<float> l(512), r(512);
  for (int buffer = 0; buffer < 22; ++buffer) {
    backend().pull(l.data(), r.data(), 512);
    // An index of -1 means that no step starts in this buffer. Buffer 0 is left out because step 0
    // starts there.
    if (buffer > 0 && seq.nextStepFrameIndex() != -1) starts.emplace_back(buffer, seq.nextStepFrameIndex());
  }
  // Steps are 5512 frames apart: 10 × 512 + 392 = 5512 and 21 × 512 + 272 = 11024. The 22 buffers
  // end at frame 11264, so exactly steps 0, 1 and 2 fall inside.
  EXPECT_EQ(starts, (std::vector<std::pair<int, int64_t>>{{10, 392}, {21, 272}}));
  EXPECT_EQ(AudioEngine::instance().buffersize(), 512);
  EXPECT_TRUE(timers.empty()) << "posted on the main thread only";
  // Advancing by zero runs what is already queued without moving the clock.
  tarvo::RunLoop::main().advance(0);
  EXPECT_EQ(timers.size(), 3u) << "steps 0, 1 and 2";
  wiring->transport().stop();
  tarvo::RunLoop::main().advance(0);
  EXPECT_EQ(timers.size(), 4u) << "and once when playback stops";
}

TEST_F(EngineWiringTest, MasterVolumeSetsTheMainGroupThroughTheCurve) {
  wiring->masterVolume().setMasterVolume(1.0f);
  EXPECT_FLOAT_EQ(AudioEngine::instance().mainGroup()->volume(), 0.125f);
  EXPECT_FLOAT_EQ(session->getMasterVolume(), 1.0f);
  EXPECT_TRUE(wiring->record().runSaveSession());
  // This writes to the Session alone, past the master volume object; updateWithSession then
  // carries the value to the main group.
  session->setMasterVolume(0.5f);
  AudioEngine::instance().updateWithSession();
  EXPECT_NEAR(AudioEngine::instance().mainGroup()->volume(), 0.01299, 5e-5)
      << "a document change applies its volume";
}

TEST_F(EngineWiringTest, LiveRecordingOfTheEngineOutputHoldsTheFramesRendered) {
  AudioEngine& engine = AudioEngine::instance();
  // At full volume the curve gives a gain of 0.125, so the tone's peak of 0.35 comes out near
  // 0.044, well over the 0.01 asked for at the end.
  wiring->masterVolume().setMasterVolume(1.0f);
  engine.audioController()->addChannel(engine.audioController()->rootGroup(), std::make_shared<Tone>());
  LiveRecController& live = LiveRecController::instance();
  // Reports 1 TiB free, so the result does not depend on the disk of the machine running the test.
  live.freeSpace = [] { return uint64_t{1} << 40; };
  ASSERT_TRUE(live.start());
  const std::string path = live.temporaryFilePath();
  std::vector<float> rendered;
  std::vector<float> l(512), r(512);
  const int buffers = 60;
  for (int i = 0; i < buffers; ++i) {
    backend().pull(l.data(), r.data(), 512);
    rendered.insert(rendered.end(), l.begin(), l.end());
    tarvo::RunLoop::main().advance(0);
  }
  live.stop();
  // The stop is carried out by a further render cycle and a run loop pass. This buffer is not
  // added to the expected samples, and the file must not hold it either: its length stays 60 × 512
  // = 30720 frames.
  backend().pull(l.data(), r.data(), 512);
  tarvo::RunLoop::main().advance(0);
  ASSERT_FALSE(live.isRecording);

  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(info.frames, buffers * 512);
  EXPECT_EQ(info.channels, 2);
  EXPECT_EQ(info.samplerate, 44100);
  std::vector<float> data(static_cast<size_t>(info.frames) * 2);
  sf_readf_float(f, data.data(), info.frames);
  sf_close(f);
  float peak = 0;
  // Checks one frame in 97, a stride that shares no factor with 512, so the samples land at
  // varying places within the buffers. The file is interleaved, hence 2 * i for the left channel;
  // the tolerance is one 16-bit step.
  for (size_t i = 0; i < rendered.size(); i += 97) {
    EXPECT_NEAR(data[2 * i], rendered[i], 1.0 / 32768) << i;
    peak = std::max(peak, std::abs(rendered[i]));
  }
  EXPECT_GT(peak, 0.01f) << "the test tone reached the output";
}

}  // namespace

// The wiring also installs the effect returns on the current Session's effect
// slots: a note sent to slot 0 with the tap delay on leaves echoes after the
// note itself has ended; without the send, nothing follows the note.
TEST_F(EngineWiringTest, EffectReturnsPlayTheSessionsEffectOnTheSends) {
  AudioEngine& engine = AudioEngine::instance();
  const std::string bundle = home + "/bundle";
  std::filesystem::create_directories(bundle);
  {
    SF_INFO info{};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open((bundle + "/click_1.caf").c_str(), SFM_WRITE, &info);
    ASSERT_NE(f, nullptr);
    // 200 frames is less than one 512-frame buffer, so the dry note is over well before the tail
    // is measured.
    std::vector<float> click(200, 0.5f);
    sf_writef_float(f, click.data(), static_cast<sf_count_t>(click.size()));
    sf_close(f);
  }
  // The folder variable is set and the paths reset before loading, so that click_1 is looked up in
  // this bundle.
  setenv("TARVO_RESOURCES", bundle.c_str(), 1);
  tarvo::AppPaths::resetForTests();
  engine.loadAudioData(0, "click_1", {});
  wiring->masterVolume().setMasterVolume(1.0f);

  EffectController& fx = EffectController::instance();
  fx.setEffectWithFilter(0, 3);  // the tap delay
  fx.setEffectOn(0, true);
  fx.setEffectDryWet(0, 1.0f);
  fx.setEffectParamX(0, 0.5f);
  fx.setEffectParamY(0, 0.5f);

  // Plays the note once and sums the squared left samples of buffers 2 to 39. The 200 buffers
  // pulled first are 102400 frames, about 2.3 seconds, so that one call's echoes do not count in
  // the next.
  auto tailEnergy = [&](bool send) {
    std::vector<float> l(512), r(512);
    for (int i = 0; i < 200; ++i) backend().pull(l.data(), r.data(), 512);  // let earlier echoes die
    engine.playSound(0, 1.0f, 1.0f, 1.0f, 0.5f, send, false);
    double energy = 0;
    for (int i = 0; i < 40; ++i) {
      backend().pull(l.data(), r.data(), 512);
      if (i < 2) continue;  // the note itself
      for (float v : l) energy += static_cast<double>(v) * v;
    }
    return energy;
  };
  // Exactly zero, not merely small: without the send the output must be digital silence after the
  // note.
  EXPECT_EQ(tailEnergy(false), 0.0);
  EXPECT_GT(tailEnergy(true), 1e-6);
  // TearDown does not clear this variable, so the test does it itself to keep later tests off the
  // deleted folder.
  unsetenv("TARVO_RESOURCES");
}

TEST_F(EngineWiringTest, TheRibbonMovesThePitchFilterInTheSequencersRecordMode) {
  AudioEngine& engine = AudioEngine::instance();
  Sequencer& seq = Sequencer::instance();
  seq.setRibbonVal(1.0f);  // no filter: only the tracks follow
  EXPECT_EQ(engine.pitchFilter(), nullptr);
  engine.setPitchFX(true);
  seq.setRibbonVal(0.0f);  // record mode 0: cents, -1200
  EXPECT_FLOAT_EQ(engine.pitchFilter()->playbackRate(), 0.5f);
  seq.setRecordMode(1);
  seq.setRibbonVal(0.75f);  // record mode 1: rate 2^(2v - 1)
  EXPECT_NEAR(engine.pitchFilter()->playbackRate(), 1.41421356f, 1e-5);
  // Setting the value on the Session reaches the filter too, still by the mode 1 formula: 2^(2 × 1
  // - 1) = 2.
  session->setPitchFXVal(1.0f);
  EXPECT_FLOAT_EQ(engine.pitchFilter()->playbackRate(), 2.0f);
  engine.setPitchFX(false);
}
