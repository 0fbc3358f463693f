// Render-thread seams of the engine graph. Other engine parts attach here instead
// of adding their own nodes, so that the graph keeps its fixed render order:
//
//   EffectReturnRenderer   called by each of the two effect-return channels (after
//                          all 30 voices) to fill its output from the send buffers
//                          (AudioEngine::auxBuffer(effect, family)); without one
//                          the returns are silent.
//   EngineTimingReceiver   called once per device buffer, before it renders, with
//                          the host time (ns) and the buffer's frame count (the
//                          sequencer clock).
//   EngineOutputReceiver   sees the mixed output of every block after the level
//                          meter (the recorders).
//
// Attach with AudioEngine::setEffectReturnRenderer / setTimingReceiverHook /
// setOutputReceiverHook (main thread, any time; nullptr detaches). The engine reads
// the pointer atomically once per call; after detaching, keep the object alive until
// AudioEngine::renderCyclesFinished() has advanced past its value at detach time.
// Implementations must not allocate, free, lock, log or touch files.
#pragma once

#include <cstdint>

class EffectReturnRenderer {
 public:
  virtual ~EffectReturnRenderer() = default;
  // `left`/`right` arrive zeroed; `frames` is at most 1,024.
  virtual void renderEffectReturn(int effectIndex, float* left, float* right, uint32_t frames) = 0;
};

class EngineTimingReceiver {
 public:
  virtual ~EngineTimingReceiver() = default;
  virtual void engineTiming(uint64_t hostTime, uint32_t frames) = 0;
};

class EngineOutputReceiver {
 public:
  virtual ~EngineOutputReceiver() = default;
  virtual void engineOutput(uint64_t hostTime, const float* left, const float* right, uint32_t frames) = 0;
};
