// Render-thread seam of the effect returns.
//
//   EffectReturnRenderer   called by each of the two effect-return channels (after
//                          all 30 voices, every block) to fill its output from the
//                          send buffers (AudioEngine::auxBuffer(effect, family));
//                          without one the returns are silent.
//
// Attach with AudioEngine::setEffectReturnRenderer (main thread, any time; nullptr
// detaches). The engine reads the pointer atomically once per call; after
// detaching, keep the object alive until AudioEngine::renderCyclesFinished() has
// moved past its value at detach time (or the engine is stopped).
// Implementations must not allocate, free, lock, log or touch files.
//
// The output receiver (recorders) and the timing receiver (sequencer clock) are
// plain tarvo::OutputReceiver / tarvo::TimingReceiver nodes that the engine adds
// to the graph when it builds it: see AudioEngine::setExportChannelFactory and
// setSequencerChannelFactory.
#pragma once

#include <cstdint>

class EffectReturnRenderer {
 public:
  virtual ~EffectReturnRenderer() = default;
  // `left`/`right` arrive zeroed; `frames` is at most 1,024.
  virtual void renderEffectReturn(int effectIndex, float* left, float* right, uint32_t frames) = 0;
};
