// EffectReturns: the effect-return render function of the two effect slots.
#include "audioengine/engine/EffectReturns.h"

#include <algorithm>
#include <cstring>

#include "audioengine/effects/EffectController.h"
#include "audioengine/effects/EffectSlotSource.h"
#include "audioengine/engine/AudioEngine.h"

void EffectReturns::renderEffectReturn(int e, float* left, float* right, uint32_t frames) {
  // Never past the send buffers (the engine renders at most 1,024 frames at a time).
  frames = std::min(frames, AudioEngine::kAuxBufferFrames);
  std::memset(left, 0, frames * sizeof(float));
  std::memset(right, 0, frames * sizeof(float));
  if (e < 0 || e >= AudioEngine::kEffectSlots) return;
  if (!slots_ || !slots_->hasSession() || !engine_.isRunning()) return;
  if (slots_->effectIsMASTER(e) || slots_->getEffectIsLoading(e) || !slots_->getEffectOn(e)) return;

  for (int family = 0; family < AudioEngine::kFamilies; ++family) {
    const tarvo::AudioBuffers& send = engine_.auxBuffer(e, family);
    const float* sl = send.left();
    const float* sr = send.right();
    for (uint32_t i = 0; i < frames; ++i) {
      left[i] += sl[i];
      right[i] += sr[i];
    }
  }

  // A dry/wet outside 0..1 (it is stored unclamped) counts as its nearest bound.
  if (!(slots_->getEffectDryWet(e) > 0.0f)) {
    std::memset(left, 0, frames * sizeof(float));
    std::memset(right, 0, frames * sizeof(float));
    return;
  }
  if (EffectController::RenderEntry entry = controller_.CFilterRender.load(std::memory_order_acquire))
    entry(controller_, left, right, e, frames);
  const float dryWet = slots_->getEffectDryWet(e);
  if (dryWet < 1.0f) {
    const float g = dryWet > 0.0f ? dryWet : 0.0f;
    for (uint32_t i = 0; i < frames; ++i) {
      left[i] *= g;
      right[i] *= g;
    }
  }
  for (uint32_t i = 0; i < frames; ++i) {
    left[i] *= kReturnGain;
    right[i] *= kReturnGain;
  }
}
