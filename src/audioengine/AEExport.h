// The engine's output receiver: hands every block of the mixed output to the
// attached EngineOutputReceiver (the recorders), if any.
#pragma once

#include "audioengine/AERefs.h"
#include "platform/audio/AudioNodes.h"

class AEExport : public tarvo::OutputReceiver, public AERefs {
 public:
  void receive(uint64_t hostTime, const float* left, const float* right, uint32_t frames) override;
};
