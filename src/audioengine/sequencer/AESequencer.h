// The sequencer clock: the engine's timing receiver, called on the render
// thread once per device buffer with the buffer's host time and frame count.
// Per buffer it follows the inter-app host's tempo, counts frames against the
// step length (with swing), starts steps and sub-steps, and applies pending
// pattern, song-list and length changes at step boundaries.
//
// Step boundaries are compared against whole multiples of the step length
// counted from the start of the run, so steps never drift. What the interface
// must see (step starts, pattern changes, the end-of-song stop) is pushed as a
// small record into a fixed lock-free ring; drainEvents(), run by the main
// loop, posts the notifications. The render thread never blocks nor locks:
// it only tries the tempo gate, keeping the previous buffer's tempo when busy.
#pragma once

#include <cstdint>

#include "audioengine/sequencer/SequencerClockHost.h"
#include "platform/audio/AudioNodes.h"
#include "platform/foundation/SpscRing.h"

class Sequencer;

class AESequencer : public tarvo::TimingReceiver {
 public:
  // RenderedStep: a step began while the export renders (Timer is for the interface).
  enum class Event : uint8_t { SubStep, Timer, RenderedStep, CurrentPattern, MaxSteps, StopSequencer };

  AESequencer(Sequencer& sequencer, SequencerClockHost& host);

  // tarvo::TimingReceiver
  void timing(uint64_t hostTime, uint32_t frames) override {
    sequencerTimingCallback(this, hostTime, frames);
  }

  // One clock tick (render thread).
  static void sequencerTimingCallback(AESequencer* self, uint64_t hostTime, uint32_t frames);
  // Applies a tempo received from the inter-app host (render thread).
  static void sequencerSetHostTempo(Sequencer& s, float tempo);
  // MIDI notes of step 0 that start a synchronised run (render thread).
  static void sequencerSendStepNotes(AESequencer* self, uint64_t hostTime);
  // Host time is in nanoseconds here (tick ratio 1/1).
  static uint64_t hostTicksToFrames(uint64_t a, uint64_t b);
  static uint64_t framesToHostTicks(uint64_t frames);

  // Main thread: posts the queued notifications in order and sends the
  // end-of-song stop. Returns how many events were handled.
  size_t drainEvents();
  // Events lost because the ring was full (main thread reads it for logging).
  uint64_t droppedEvents() const { return dropped_.load(std::memory_order_relaxed); }

 private:
  void tick(uint64_t hostTime, uint32_t frames);
  void emit(Event e);

  Sequencer& seq_;
  SequencerClockHost& host_;
  tarvo::SpscRing<Event, 1024> events_;
  std::atomic<uint64_t> dropped_{0};
  // Tempo-derived values of the last buffer that read them whole.
  int64_t cachedFramesPerStep_ = 0;
  int64_t cachedFramesPerSub_ = 0;
  int64_t cachedFramesPerStepUpdating_ = 0;
};
