// Fakes around the inter-app controller: a host transport the test sets, an
// endpoint with a connection and an icon, and engine services that queue the
// main-thread work for the test to run and record what ran.
#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audioengine/interapp/InterAppEngineServices.h"
#include "platform/audio/DeferredReleaser.h"
#include "platform/audio/InterAppEndpoint.h"

namespace interapptest {

struct FakeTransport : tarvo::HostTransport {
  tarvo::HostTransportPosition position;
  bool fails = false;
  bool query(tarvo::HostTransportPosition* out) const override {
    if (fails) return false;
    *out = position;
    return true;
  }
  // The host plays at `bpm` from `frame` (bar and beat known).
  void play(double bpm, double frame) {
    position.rolling = true;
    position.bbtValid = true;
    position.beatsPerMinute = bpm;
    position.sampleTime = frame;
  }
};

struct FakeEndpoint : tarvo::InterAppEndpoint {
  FakeTransport transport;
  bool connected = false;
  bool queryFails = false;
  bool withdrawn = false;
  std::string iconText, iconType;
  tarvo::InterAppEndpointListener* listener = nullptr;

  void setListener(tarvo::InterAppEndpointListener* l) override { listener = l; }
  bool queryConnected(bool* c) override {
    if (queryFails) return false;
    *c = connected;
    return true;
  }
  const tarvo::HostTransport& hostTransport() const override { return transport; }
  bool hostIcon(std::string* text, std::string* type) override {
    if (iconText.empty()) return false;
    *text = iconText;
    *type = iconType;
    return true;
  }
  void withdraw() override { withdrawn = true; }
};

struct FakeServices : InterAppEngineServices {
  std::mutex mutex;
  std::deque<std::function<void()>> queue;
  std::vector<std::string> calls;
  std::thread::id mainThread = std::this_thread::get_id();
  bool ranOffMain = false;
  float bpm = 120;
  bool background = false;
  tarvo::DeferredReleaser releaser;

  void performOnMain(std::function<void()> task) override {
    std::lock_guard<std::mutex> lock(mutex);
    queue.push_back(std::move(task));
  }
  // Runs what was queued for the main thread, in order.
  void runMain() {
    while (true) {
      std::function<void()> task;
      {
        std::lock_guard<std::mutex> lock(mutex);
        if (queue.empty()) return;
        task = std::move(queue.front());
        queue.pop_front();
      }
      task();
    }
  }
  void call(const std::string& what) {
    if (std::this_thread::get_id() != mainThread) ranOffMain = true;
    calls.push_back(what);
  }
  void playFromIAA() override { call("playFromIAA"); }
  void stopFromIAA() override { call("stopFromIAA"); }
  // As the sequencer: tempos outside 10..300 are ignored.
  void setBpm(float b) override {
    call("setBpm");
    if (b >= 10 && b <= 300) bpm = b;
  }
  bool getAudioBackgroundOn() override { return background; }
  void setAudioBackgroundOn() override {
    call("setAudioBackgroundOn");
    background = true;
  }
  void checkStartStopEngine() override { call("checkStartStopEngine"); }
  void retire(std::shared_ptr<const void> object) override { releaser.retire(std::move(object)); }
  int count(const std::string& what) const {
    int n = 0;
    for (const auto& c : calls) n += c == what;
    return n;
  }
};

}  // namespace interapptest
