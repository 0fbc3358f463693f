// A voice channel: renders voice record `trackIndex` of the engine's note ring
// (audioChannelCallback).
#pragma once

#include "audioengine/engine/AERefs.h"
#include "platform/audio/AudioNodes.h"

class AEAudioChannel : public tarvo::AudioChannel, public AERefs {
 public:
  explicit AEAudioChannel(int64_t trackIndex);
  void render(uint64_t hostTime, float* left, float* right, uint32_t frames) override;
};
