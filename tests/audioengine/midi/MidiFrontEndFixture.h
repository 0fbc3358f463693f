// The MIDI front end set up over the fake back end, with fake engine actions
// and no output thread (tests pump the output by hand).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "audioengine/EngineNotifications.h"
#include "audioengine/midi/MidiFixture.h"
#include "audioengine/sequencer/Sequencer.h"
#include "platform/midi/FakeMidiBackend.h"

namespace miditest {

struct FakeEngineActions : MidiEngineActions {
  std::vector<std::string> calls;
  bool background = false;
  bool running = true;
  bool exporting = false;
  void playFromMidi() override { calls.push_back("playFromMidi"); }
  void stopFromMidi() override { calls.push_back("stopFromMidi"); }
  void checkStartStopEngine() override { calls.push_back("checkStartStopEngine"); }
  void stopBackgroundTimer() override { calls.push_back("stopBackgroundTimer"); }
  bool appIsInBackground() const override { return background; }
  bool engineIsRunning() const override { return running; }
  bool exportIsRecording() const override { return exporting; }
  void disableIdleTimer() override { calls.push_back("disableIdleTimer"); }
};

struct MidiFrontEndTest : MidiTest {
  FakeEngineActions actions;
  FakeMidiBackend* backend = nullptr;  // owned by the front end
  int viewPosts = 0;
  tarvo::ObserverToken viewToken;

  void SetUp() override {
    MidiTest::SetUp();
    Sequencer::resetForTests();
    viewToken = tarvo::NotificationCenter::defaultCenter().addObserver(
        EngineNotifications::kUpdateMidiView, [this](const tarvo::Notification&) { ++viewPosts; });
  }
  void TearDown() override {
    MidiController::resetForTests();
    Sequencer::resetForTests();
    MidiTest::TearDown();
  }

  // Sets the front end up over a fake listing `sources` and `destinations`.
  MidiFrontEnd& start(std::vector<tarvo::MidiEndpoint> sources, std::vector<tarvo::MidiEndpoint> destinations,
                      bool answers = true) {
    auto fake = std::make_unique<FakeMidiBackend>();
    fake->sourceList = std::move(sources);
    fake->destinationList = std::move(destinations);
    fake->answers = answers;
    backend = fake.get();
    MidiFrontEnd::Options options;
    options.actions = &actions;
    options.startOutputThread = false;
    controller().initEngineWithDelegate(std::move(fake), options);
    return *controller().frontEnd();
  }
  MidiSyncState& state() { return MidiSyncState::shared(); }
};

}  // namespace miditest
