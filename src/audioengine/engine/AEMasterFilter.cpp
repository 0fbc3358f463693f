// AEMasterFilter: effect slot as an in-place filter of the main output.
#include "audioengine/engine/AEMasterFilter.h"

#include <algorithm>
#include <cstring>

#include "audioengine/effects/EffectController.h"
#include "audioengine/effects/EffectSlotSource.h"
#include "audioengine/engine/AudioEngine.h"

// Applies one effect slot to the signal in place: filter() checks the engine and slot state and
// cuts the block into pieces that fit the dry buffer, and filterBlock() runs the effect and mixes.
// The engine check comes first, so a stopped engine gives silence, while the later early returns
// leave the input as it came.
AEMasterFilter::AEMasterFilter(int64_t index, EffectController& controller, EffectSlotSource* slots)
    : controller_(controller), slots_(slots), dryBufferList_(kDryFrames) {
  effectIndex = index;
}

void AEMasterFilter::filter(uint64_t, float* left, float* right, uint32_t frames) {
  if (!audioEngine || !audioEngine->isRunning()) {
    std::memset(left, 0, frames * sizeof(float));
    std::memset(right, 0, frames * sizeof(float));
    return;
  }
  const int e = static_cast<int>(effectIndex);
  if (e < 0 || e >= AudioEngine::kEffectSlots || !slots_ || !slots_->hasSession()) return;
  if (slots_->effectIsAUX(e) || slots_->getEffectIsLoading(e) || !slots_->getEffectOn(e)) return;
  // A block of 2,500 frames runs as 1,024, 1,024 and 452.
  for (uint32_t done = 0; done < frames; done += kDryFrames) {
    const uint32_t n = std::min(kDryFrames, frames - done);
    filterBlock(left + done, right + done, n);
  }
}

void AEMasterFilter::filterBlock(float* left, float* right, uint32_t n) {
  const int e = static_cast<int>(effectIndex);
  const float dryWet = slots_->getEffectDryWet(e);
  if (dryWet < 1.0f) {
    std::memcpy(dryBufferList_.left(), left, n * sizeof(float));
    std::memcpy(dryBufferList_.right(), right, n * sizeof(float));
  }
  if (dryWet > 0.0f) {
    // With no entry set, the buffers still hold the input, so the mix below gives the dry signal
    // back.
    if (EffectController::RenderEntry entry = controller_.CFilterRender.load(std::memory_order_acquire))
      entry(controller_, left, right, e, n);
  }
  // One reading of the dry/wet for the whole block, so the mix never uses a
  // dry copy that was not taken.
  if (dryWet < 1.0f) {
    // A dry/wet of 0.25 takes a quarter of the processed signal; a negative value counts as 0.
    const float w = std::max(0.0f, dryWet);
    const float* dl = dryBufferList_.left();
    const float* dr = dryBufferList_.right();
    for (uint32_t i = 0; i < n; ++i) {
      left[i] = left[i] * w + dl[i] * (1.0f - w);
      right[i] = right[i] * w + dr[i] * (1.0f - w);
    }
  }
}
