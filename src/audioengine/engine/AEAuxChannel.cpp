// Effect return: delegates to the attached renderer.
#include "audioengine/engine/AEAuxChannel.h"

#include <cstring>

#include "audioengine/engine/AudioEngine.h"

// Clears both sides before handing them to the engine's attached effect renderer, so the return
// stays silent while none is attached and the renderer starts from zeroed buffers.
AEAuxChannel::AEAuxChannel(int64_t index) { effectIndex = index; }

void AEAuxChannel::render(uint64_t, float* left, float* right, uint32_t frames) {
  std::memset(left, 0, frames * sizeof(float));
  std::memset(right, 0, frames * sizeof(float));
  if (EffectReturnRenderer* r = audioEngine->effectReturnRenderer())
    r->renderEffectReturn(static_cast<int>(effectIndex), left, right, frames);
}
