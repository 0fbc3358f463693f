// An effect-return channel of effect slot `effectIndex`: silent unless the engine
// runs and an EffectReturnRenderer is attached, which then fills it.
#pragma once

#include "audioengine/engine/AERefs.h"
#include "platform/audio/AudioNodes.h"

class AEAuxChannel : public tarvo::AudioChannel, public AERefs {
 public:
  explicit AEAuxChannel(int64_t effectIndex);
  void render(uint64_t hostTime, float* left, float* right, uint32_t frames) override;
};
