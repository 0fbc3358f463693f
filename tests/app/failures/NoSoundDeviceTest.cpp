// Without a usable sound device the engine runs on a silent device: the
// sequencer's clock keeps going, a source releases its balls, and the home
// page says once that there is no sound output.
#include <chrono>
#include <thread>

#include "app/failures/FailuresFixture.h"
#include "stage/objects/MObjectSource.h"

struct NoSoundDeviceTest : FailuresTest {
  void SetUp() override {
    FailuresTest::SetUp();
    ::setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    options.backendFactory = nullptr;  // the sound device, as main uses
  }
  void TearDown() override {
    FailuresTest::TearDown();
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  }
};

TEST_F(NoSoundDeviceTest, SilentDeviceKeepsTheStagePlayingAndTheHomePageSaysSoOnce) {
  launch();
  expectAlertOnMount("no sound output");
  snapshotAlert("failures_no_sound");
  closeAlert();

  NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
  advance(0.5);
  ASSERT_EQ(UIController::instance().currentpage, 1);
  MStage& stage = *UIController::instance().stage;
  // A new song's third track has every other step set: a source on it releases a ball on each.
  auto source = MObjectSource::make(&stage, 1, 0, cpv(512, 300), 0.5f, 3);
  ASSERT_NE(source, nullptr);
  source->setTrackindex(2);
  stage.objectsadd(source);
  app.assembly->wiring().transport().play();
  stage.paused = true;  // released balls stay where they are: only the releases count here
  auto released = [&] {
    size_t n = 0;
    for (const auto& o : stage.objects()) n += o->fromsource && o->fromsourceID == source->ID;
    return n;
  };
  // The silent device's thread drives the clock in real time; wait (bounded) for four releases.
  for (int i = 0; i < 2000 && released() < 4; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    advance(0.005);
  }
  EXPECT_GE(released(), 4u);
  EXPECT_EQ(alert(), nullptr);  // said once, at launch
}

TEST_F(NoSoundDeviceTest, DeviceAppearingLaterIsPickedUpByTheRouteChange) {
  launch();
  closeAlert();
  AudioEngine& engine = AudioEngine::instance();
  ASSERT_TRUE(engine.runningSilently());
  // Another route change leaves the silent device as it is.
  engine.audioSession().routeChanged(tarvo::AudioSession::kRouteCategoryChange);
  EXPECT_TRUE(engine.runningSilently());
  // A device appears (here SDL's dummy driver stands in for it): the session announces a new route.
  ::setenv("SDL_AUDIODRIVER", "dummy", 1);
  engine.audioSession().routeChanged(tarvo::AudioSession::kRouteNewDeviceAvailable);
  EXPECT_TRUE(engine.audioController()->running());
  EXPECT_FALSE(engine.runningSilently());
  EXPECT_FALSE(engine.audioController()->backend().isSilent());
  advance(1);
  EXPECT_EQ(alert(), nullptr);
}
