// The sequencer clock's view of the engine for MIDI tests: always running,
// one Session, and the MIDI fields of the shared state, as the engine wiring
// gives them.
#pragma once

#include "audioengine/midi/MidiSyncState.h"
#include "audioengine/sequencer/SequencerClockHost.h"

namespace miditest {

struct MidiClockHost : SequencerClockHost {
  Session* session = nullptr;
  MidiSyncState& midi = MidiSyncState::shared();
  bool isRunning() const override { return true; }
  void setBufferSize(int64_t) override {}
  void silenceOutput(uint32_t) override {}
  Session* currentSession() const override { return session; }
  int32_t midiStatus() const override { return midi.status; }
  void setMidiStatus(int32_t s) override { midi.status = s; }
  bool midiSendsNotes() const override { return midi.sendsNotes; }
  bool midiSendsClocks() const override { return midi.sendsClocks; }
  bool midiReceivesClocks() const override { return midi.receivesClocks; }
  uint64_t midiSyncTimeBase() const override { return midi.syncTimeBase; }
  void setMidiSyncTimeBase(uint64_t t) override { midi.syncTimeBase = t; }
  void setMidiSyncFramesOffset(uint64_t f) override { midi.syncFramesOffset = f; }
  int64_t midiSentNotesLatency() const override { return midi.sentNotesLatency; }
  void midiSendTrackNote(int track, uint64_t hostTime, float bpm) override {
    midi.stepNotes.pushRT(track, hostTime, bpm);
  }
};

}  // namespace miditest
