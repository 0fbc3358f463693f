// EffectReturns: what the two effect-return channels play. For slot e, each
// render cycle: silence unless there is a current Session, the engine runs, and
// the slot is on, not loading and not routed to the master; otherwise the sum of
// the slot's four family send buffers, run through the slot's effect (when its
// dry/wet is above 0 and the effect framework's render entry is set), scaled by
// the dry/wet (when below 1) and by 0.35. The returns carry no dry signal: the
// voices' own outputs are the dry sound.
//
// Attached to the engine with AudioEngine::setEffectReturnRenderer. Render
// thread only; allocates nothing.
#pragma once

#include <cstdint>

#include "audioengine/engine/EngineRenderHooks.h"

class AudioEngine;
class EffectController;
class EffectSlotSource;

class EffectReturns : public EffectReturnRenderer {
 public:
  static constexpr float kReturnGain = 0.35f;

  EffectReturns(AudioEngine& engine, EffectController& controller, EffectSlotSource* slots)
      : engine_(engine), controller_(controller), slots_(slots) {}

  void renderEffectReturn(int effectIndex, float* left, float* right, uint32_t frames) override;

 private:
  AudioEngine& engine_;
  EffectController& controller_;
  EffectSlotSource* slots_;
};
