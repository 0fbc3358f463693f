// AEMasterFilter: runs effect slot `effectIndex` over the whole main output in
// place, mixing processed and dry signal by the slot's dry/wet. The engine never
// installs one (no routing sends an effect to the master), but the class is
// complete: a slot routed to the returns (AUX), loading or off leaves the
// output unchanged; a stopped engine silences it.
//
// Render thread only; the dry copy is a scratch buffer of 1,024 frames made at
// construction, and longer blocks are processed 1,024 frames at a time.
#pragma once

#include <cstdint>

#include "audioengine/engine/AERefs.h"
#include "platform/audio/AudioBuffers.h"
#include "platform/audio/AudioNodes.h"

class EffectController;
class EffectSlotSource;

class AEMasterFilter : public tarvo::BlockFilter, public AERefs {
 public:
  static constexpr uint32_t kDryFrames = 1024;

  AEMasterFilter(int64_t effectIndex, EffectController& controller, EffectSlotSource* slots);
  void filter(uint64_t hostTime, float* left, float* right, uint32_t frames) override;

 private:
  void filterBlock(float* left, float* right, uint32_t frames);

  EffectController& controller_;
  EffectSlotSource* slots_;
  tarvo::AudioBuffers dryBufferList_;
};
