// The audio session on the device back ends: activation, device events, and the
// SDL device with its dummy driver and with no usable driver.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

#include "platform/audio/AudioController.h"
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
  auto id = session.addInterruptionObserver(
      [&](AudioSession::Interruption t) { events.push_back(t == AudioSession::Interruption::Began ? "began" : "ended"); });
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
    calls.fetch_add(1);
  }
  std::atomic<int> calls{0};
};

}  // namespace

TEST(SdlAudioBackend, DummyDriverRendersThroughTheGraph) {
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  AudioController controller(std::make_unique<SdlAudioBackend>());
  auto counter = std::make_shared<Counter>();
  controller.addChannel(controller.rootGroup(), counter);
  std::string error;
  ASSERT_TRUE(controller.start(&error)) << error;
  // Wait (bounded) for the device thread to call the graph; no timing is asserted.
  for (int i = 0; i < 500 && counter->calls.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  controller.stop();
  EXPECT_GT(counter->calls.load(), 0);
  const int after = counter->calls.load();
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(counter->calls.load(), after);  // stopped means no more callbacks
  controller.close();
}

TEST(SdlAudioBackend, NoUsableDriverFallsBackToASilentDeviceThatKeepsRendering) {
  setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
  AudioController controller(std::make_unique<SdlAudioBackend>());
  auto counter = std::make_shared<Counter>();
  controller.addChannel(controller.rootGroup(), counter);
  std::string error;
  ASSERT_TRUE(controller.start(&error)) << error;
  EXPECT_TRUE(controller.running());
  // Wait (bounded) for the silent device's thread to call the graph; no timing is asserted.
  for (int i = 0; i < 500 && counter->calls.load() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_GE(counter->calls.load(), 3);
  controller.stop();
  controller.close();
  setenv("SDL_AUDIODRIVER", "dummy", 1);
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
  session.addInterruptionObserver(
      [&](AudioSession::Interruption t) { events.push_back(t == AudioSession::Interruption::Began ? "began" : "ended"); });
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
