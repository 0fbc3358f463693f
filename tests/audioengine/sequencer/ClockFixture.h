// Shared set-up of the clock and recorder tests: a fake engine host, a Session,
// the sequencer and its clock, and the notifications the clock posted.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "audioengine/EngineNotifications.h"
#include "audioengine/sequencer/AESequencer.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/sequencer/SequencerClockHost.h"
#include "audioengine/session/Session.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"

// Runs the sequencer clock against a host made of plain fields: a test sets a field, the clock
// reads it through a getter, and what the clock sets lands in the same field for the test to
// check. The fixture joins this host to a Session, a Sequencer and the clock. tick() feeds one
// buffer and moves host time on, and drain() then delivers the queued events, whose notifications
// gather in a list.
struct FakeClockHost : SequencerClockHost {
  bool running = true;
  int64_t bufferSize = 0;
  Session* session = nullptr;
  bool exporting = false;
  int64_t iaa = 0;
  double framesOffset = 0;
  bool hasTempo = false;
  double tempo = 0;
  int32_t midi = 0;
  bool sendsNotes = false;
  uint64_t syncTimeBase = 0;
  uint64_t syncFramesOffset = 0;
  bool syncNegative = false;
  std::vector<int> notes;

  bool isRunning() const override { return running; }
  void setBufferSize(int64_t f) override { bufferSize = f; }
  void silenceOutput(uint32_t) override {}
  Session* currentSession() const override { return session; }
  bool exportIsRendering() const override { return exporting; }
  int64_t iaaStatus() const override { return iaa; }
  void setIaaStatus(int64_t s) override { iaa = s; }
  double iaaFramesOffset() const override { return framesOffset; }
  void setIaaFramesOffset(double v) override { framesOffset = v; }
  // Without a host tempo the caller's variable is left untouched, so only the result tells whether
  // it holds a value.
  bool iaaHostTempo(double* t) override {
    if (hasTempo) *t = tempo;
    return hasTempo;
  }
  int32_t midiStatus() const override { return midi; }
  void setMidiStatus(int32_t s) override { midi = s; }
  bool midiSendsNotes() const override { return sendsNotes; }
  uint64_t midiSyncTimeBase() const override { return syncTimeBase; }
  void setMidiSyncTimeBase(uint64_t t) override { syncTimeBase = t; }
  void setMidiSyncTimeBaseIsNegative(bool n) override { syncNegative = n; }
  void setMidiSyncFramesOffset(uint64_t f) override { syncFramesOffset = f; }
  void midiSendTrackNote(int track, uint64_t, float) override { notes.push_back(track); }
};

struct ClockFixture : ::testing::Test {
  FakeClockHost host;
  std::shared_ptr<Session> session = std::make_shared<Session>("clock");
  Sequencer seq;
  // Works on seq and host by reference, so it is declared after them and destroyed before them.
  std::unique_ptr<AESequencer> clock;
  std::vector<std::string> posted;
  std::vector<tarvo::ObserverToken> tokens;
  uint64_t hostTime = 0;

  void SetUp() override {
    // The notification centre and the run loop are shared by the whole process, so they are reset
    // before this test adds its observers.
    tarvo::NotificationCenter::defaultCenter().resetForTests();
    tarvo::RunLoop::main().resetForTests();
    tarvo::RunLoop::main().useManualClock(true);
    for (const char* n : {EngineNotifications::kUpdateSequencerTimer, EngineNotifications::kUpdateSubStep,
                          EngineNotifications::kUpdateCurrentPattern, EngineNotifications::kUpdateMaxSteps,
                          EngineNotifications::kSequencerStopsPlaying}) {
      tokens.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
          n, [this](const tarvo::Notification& note) { posted.push_back(note.name); }));
    }
    host.session = session.get();
    seq.updateWithSession(session);
    clock = std::make_unique<AESequencer>(seq, host);
  }
  void TearDown() override { tokens.clear(); }

  // One buffer; answers the frame at which a step starts in it, or -1.
  int64_t tick(uint32_t frames = 512) {
    clock->timing(hostTime, frames);
    // Advances after the buffer is served, so the first one starts at the current hostTime. Host
    // time counts nanoseconds: 512 frames add 11609977, with the fraction dropped.
    hostTime += frames * 1000000000ull / 44100;
    return seq.nextStepFrameIndex();
  }
  // Buffers until the next step starts; answers the buffers passed.
  int untilStep(uint32_t frames = 512) {
    // The limit turns a clock that never reaches a step, such as a stopped one, into -1 instead of
    // an endless loop.
    for (int i = 1; i < 100000; ++i)
      if (tick(frames) != -1) return i;
    return -1;
  }
  std::vector<std::string> drain() {
    // Emptied first, so the result holds only what this call delivers.
    posted.clear();
    clock->drainEvents();
    return posted;
  }
};
