// The engine's timing receiver: once per device buffer, before it renders, hands
// the host time and frame count to the attached EngineTimingReceiver (the
// sequencer clock), if any.
#pragma once

#include "audioengine/AERefs.h"
#include "platform/audio/AudioNodes.h"

class AESequencer : public tarvo::TimingReceiver, public AERefs {
 public:
  void timing(uint64_t hostTime, uint32_t frames) override;
};
