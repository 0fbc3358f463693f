// What the sequencer clock reads of the sound engine and of the inter-app and
// MIDI controllers, once per render buffer. Every call is made on the render
// thread and must not block, allocate or log. The engine implements it; tests
// use a fake. Defaults describe a system without inter-app host or MIDI.
#pragma once

#include <cstdint>

#include "audioengine/engine/EngineRenderHost.h"

class Session;

class SequencerClockHost : public EngineRenderHost {
 public:
  // Sound engine.
  virtual Session* currentSession() const = 0;
  // Called at the end of every tick, whatever it did.
  virtual void clockTickFinished() {}
  // The export renderer is recording (never in this system).
  virtual bool exportIsRendering() const { return false; }

  // Inter-app host: status 0 idle, 1 started but not aligned, 3 aligned.
  virtual int64_t iaaStatus() const { return 0; }
  virtual void setIaaStatus(int64_t) {}
  // The host's timeline position in frames; negative while a start lies ahead.
  virtual double iaaFramesOffset() const { return 0; }
  virtual void setIaaFramesOffset(double) {}
  // The host's tempo, when its callback is set and answers without error.
  virtual bool iaaHostTempo(double* /*tempo*/) { return false; }

  // MIDI: status 0 stopped, 1 start pending, 2 start beyond this buffer, 3 running.
  virtual int32_t midiStatus() const { return 0; }
  virtual void setMidiStatus(int32_t) {}
  virtual bool midiSendsNotes() const { return false; }
  virtual bool midiSendsClocks() const { return false; }
  virtual bool midiReceivesClocks() const { return false; }
  virtual uint64_t midiSyncTimeBase() const { return 0; }
  virtual void setMidiSyncTimeBase(uint64_t) {}
  virtual void setMidiSyncTimeBaseIsNegative(bool) {}
  virtual void setMidiSyncFramesOffset(uint64_t) {}
  virtual int64_t midiSentNotesLatency() const { return 0; }
  virtual void midiSendTrackNote(int /*track*/, uint64_t /*hostTime*/, float /*bpm*/) {}
};
