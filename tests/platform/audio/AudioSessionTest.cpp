// The audio session on the device back ends: activation, device events, and the
// SDL device with its dummy driver and with no usable driver.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio/AudioController.h"
#include "platform/audio/AudioFormat.h"
#include "platform/audio/AudioSession.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/audio/SdlAudioBackend.h"

using namespace tarvo;

TEST(AudioSession, DeviceEventsReachObserversOnceEachInOrder) {
  AudioController controller(std::make_unique<OfflineAudioBackend>());
  AudioSession session;
  session.setController(&controller);
  std::vector<std::string> events;
  session.addRouteChangeObserver([&](int r) { events.push_back("route" + std::to_string(r)); });
  auto id = session.addInterruptionObserver([&](AudioSession::Interruption t) {
    events.push_back(t == AudioSession::Interruption::Began ? "began" : "ended");
  });
  session.addMediaServicesResetObserver([&] { events.push_back("reset"); });
  session.deviceRemoved();
  session.deviceAdded();
  session.mediaServicesWereReset();
  session.removeObserver(id);
  session.deviceRemoved();
  EXPECT_EQ(events, (std::vector<std::string>{"route2", "began", "route1", "ended", "reset", "route2"}));
}

TEST(AudioSession, ActivationOpensAndDeactivationClosesTheDevice) {
  auto b = std::make_unique<OfflineAudioBackend>();
  OfflineAudioBackend* backend = b.get();
  AudioController controller(std::move(b));
  AudioSession session;
  session.setController(&controller);
  EXPECT_TRUE(session.setActive(true, nullptr));
  EXPECT_TRUE(session.isActive());
  EXPECT_TRUE(controller.start(nullptr));
  EXPECT_TRUE(session.setActive(false, nullptr));
  EXPECT_FALSE(controller.running());
  EXPECT_FALSE(session.isActive());
  backend->setFailOpen(true);
  std::string error;
  EXPECT_FALSE(session.setActive(true, &error));
  EXPECT_FALSE(error.empty());
}

namespace {

class Counter : public AudioChannel {
 public:
  void render(uint64_t, float* l, float* r, uint32_t n) override {
    for (uint32_t i = 0; i < n; ++i) l[i] = r[i] = 0;
    frames.store(n);
    calls.fetch_add(1);
  }
  std::atomic<int> calls{0};
  std::atomic<uint32_t> frames{0};  // of the last call
};

// Starts the engine on `driver`, waits (bounded) for the device thread to
// call the graph a few times, and stops it. No timing is asserted.
std::shared_ptr<Counter> runOn(const char* driver) {
  setenv("SDL_AUDIODRIVER", driver, 1);
  AudioController controller(std::make_unique<SdlAudioBackend>());
  auto counter = std::make_shared<Counter>();
  controller.addChannel(controller.rootGroup(), counter);
  std::string error;
  EXPECT_TRUE(controller.start(&error)) << error;
  EXPECT_TRUE(controller.running());
  for (int i = 0; i < 500 && counter->calls.load() < 3; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(counter->calls.load(), 3);
  controller.stop();
  controller.close();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  return counter;
}

}  // namespace

TEST(SdlAudioBackend, DummyDriverRendersThroughTheGraph) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioController controller(std::make_unique<SdlAudioBackend>());
  auto counter = std::make_shared<Counter>();
  controller.addChannel(controller.rootGroup(), counter);
  std::string error;
  ASSERT_TRUE(controller.start(&error)) << error;
  // Wait (bounded) for the device thread to call the graph; no timing is asserted.
  for (int i = 0; i < 500 && counter->calls.load() == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  controller.stop();
  EXPECT_GT(counter->calls.load(), 0);
  const int after = counter->calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(counter->calls.load(), after);  // stopped means no more callbacks
  controller.close();
}

TEST(SdlAudioBackend, NoUsableDriverFallsBackToASilentDeviceThatKeepsRendering) {
  runOn("no-such-driver");
}

// SDL's dummy driver pauses whole milliseconds (the buffer's duration,
// rounded down) between buffers. The silent device's buffers are long
// enough for that pause to keep their pace within a percent, so that the
// clock and the sequencer run at their tempo (256 frames: 5 ms for 5.8).
TEST(SdlAudioBackend, ASilentDeviceKeepsThePaceOfItsBuffers) {
  for (const char* driver : {"dummy", "no-such-driver"}) {
    const uint32_t frames = runOn(driver)->frames.load();
    ASSERT_GT(frames, 0u) << driver;
    const double sound = frames / kEngineSampleRate, pause = std::floor(sound * 1000) / 1000;
    EXPECT_NEAR(pause / sound, 1.0, 0.01) << driver << ": " << frames << " frames a buffer";
  }
}

#include "platform/audio/SdlAudioEvents.h"

TEST(SdlAudioEvents, OnlyTheOpenOutputDeviceInterruptsAndANewDeviceEndsIt) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  auto b = std::make_unique<SdlAudioBackend>();
  SdlAudioBackend* backend = b.get();
  AudioController controller(std::move(b));
  AudioSession session;
  session.setController(&controller);
  ASSERT_TRUE(session.setActive(true, nullptr));
  std::vector<std::string> events;
  session.addInterruptionObserver([&](AudioSession::Interruption t) {
    events.push_back(t == AudioSession::Interruption::Began ? "began" : "ended");
  });
  auto event = [](Uint32 type, Uint32 which, bool capture) {
    SDL_Event e{};
    e.type = type;
    e.adevice.which = which;
    e.adevice.iscapture = capture;
    return e;
  };
  const Uint32 id = backend->deviceId();
  EXPECT_FALSE(SdlAudioEvents::dispatch(event(SDL_AUDIODEVICEADDED, 0, false), session));  // nothing lost yet
  EXPECT_FALSE(SdlAudioEvents::dispatch(event(SDL_AUDIODEVICEREMOVED, id + 1, false), session));
  EXPECT_FALSE(SdlAudioEvents::dispatch(event(SDL_AUDIODEVICEREMOVED, id, true), session));
  EXPECT_FALSE(SdlAudioEvents::dispatch(event(SDL_KEYDOWN, id, false), session));
  EXPECT_TRUE(SdlAudioEvents::dispatch(event(SDL_AUDIODEVICEREMOVED, id, false), session));
  EXPECT_TRUE(session.deviceLost());
  EXPECT_TRUE(SdlAudioEvents::dispatch(event(SDL_AUDIODEVICEADDED, 1, false), session));
  EXPECT_FALSE(session.deviceLost());
  EXPECT_EQ(events, (std::vector<std::string>{"began", "ended"}));
  controller.close();
}
