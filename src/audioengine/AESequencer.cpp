// Timing receiver: forwards to the attached hook.
#include "audioengine/AESequencer.h"

#include "audioengine/AudioEngine.h"

void AESequencer::timing(uint64_t hostTime, uint32_t frames) {
  if (EngineTimingReceiver* r = audioEngine->timingReceiverHook()) r->engineTiming(hostTime, frames);
}
