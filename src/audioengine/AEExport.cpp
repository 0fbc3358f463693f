// Output receiver: forwards to the attached hook.
#include "audioengine/AEExport.h"

#include "audioengine/AudioEngine.h"

void AEExport::receive(uint64_t hostTime, const float* left, const float* right, uint32_t frames) {
  if (EngineOutputReceiver* r = audioEngine->outputReceiverHook()) r->engineOutput(hostTime, left, right, frames);
}
