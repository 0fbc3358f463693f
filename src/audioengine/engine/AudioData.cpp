// Sample slot loading and deferred release.
#include "audioengine/engine/AudioData.h"

#include "platform/audio/AudioController.h"
#include "platform/audio/AudioFileLoader.h"
#include "platform/foundation/Log.h"

// Keeps one decoded sample under two pointers: an owning one for the main thread and an atomic one
// that the render thread reads. load() empties the slot before decoding, so a failure leaves no
// old sample behind.
AudioData::AudioData(int64_t tag) : tag_(tag) {}

AudioData::~AudioData() { freeAudio(); }

void AudioData::freeAudio() {
  // Unpublished before the owner is handed over, so later render cycles cannot pick up the retired
  // buffer.
  audio_.store(nullptr, std::memory_order_seq_cst);
  if (owned_ && audioController) audioController->retire(std::move(owned_));
  owned_.reset();
}

bool AudioData::load(const std::string& path) {
  freeAudio();
  std::string error;
  std::unique_ptr<tarvo::AudioBuffers> decoded = tarvo::AudioFileLoader::load(path, &error);
  if (!decoded) {
    TLOG("Error loading AudioData:%s\n", ("file://" + path).c_str());
    setLengthInFrames(0);
    setIsLoading(false);
    return false;
  }
  const uint32_t frames = decoded->frames();
  owned_ = std::move(decoded);
  audio_.store(owned_.get(), std::memory_order_seq_cst);
  setLengthInFrames(frames);
  setIsLoading(false);
  return true;
}
