// Voice callback: plays the left channel of the voice's sample slot, resampled by
// the pitch ratio without interpolation (nearest earlier sample), cut at
// (F / pitch) x length frames with a linear fade over the last fifth when the note
// is shortened, copied to both sides, scaled by volume, panned (0.5 keeps both
// sides at full level, otherwise L x (1 - pan), R x pan) and added to the send
// buffers of the effect slots it asks for, by shape family (slot / 6).
#include "audioengine/engine/AEAudioChannel.h"

#include <cmath>
#include <cstring>

#include "audioengine/engine/AudioEngine.h"

AEAudioChannel::AEAudioChannel(int64_t index) { trackIndex = index; }

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// (F / p) x len in single precision, truncated; negative or not-a-number gives 0.
uint32_t noteEnd(uint32_t frames, float pitch, float length) {
  const float t = (static_cast<float>(frames) / pitch) * length;
  if (!(t > 0.0f)) return 0;
  if (t >= 4294967040.0f) return UINT32_MAX;
  return static_cast<uint32_t>(t);
}

}  // namespace

void AEAudioChannel::render(uint64_t, float* L, float* R, uint32_t n) {
  AudioEngine& engine = *audioEngine;
  std::memset(L, 0, n * sizeof(float));
  std::memset(R, 0, n * sizeof(float));
  if (trackIndex == 0) {
    // Voice 0 renders first in every block: start the notes played since the
    // last block (also while the voices are silenced, as the note calls would
    // have), and start the sends clean, so that the effect returns never re-read
    // the sends of an earlier block. Only the n frames of this block are used.
    engine.startQueuedVoicesRT(n);
    for (int e = 0; e < AudioEngine::kEffectSlots; ++e)
      for (int g = 0; g < AudioEngine::kFamilies; ++g) {
        tarvo::AudioBuffers& b = engine.auxBuffer(e, g);
        std::memset(b.left(), 0, n * sizeof(float));
        std::memset(b.right(), 0, n * sizeof(float));
      }
  }
  if (engine.isMuted() || engine.sessionIsLoading() || !engine.isRunning()) return;

  SoundInstanceStruct& voice = engine.playingVoice(static_cast<int>(trackIndex));
  if (!voice.isRunning.load(kRelaxed)) return;
  const int32_t s = voice.audioDataIndex.load(kRelaxed);
  const AudioData* slot = engine.audioData(s);  // null outside 0..23
  if (!slot || slot->isLoading()) return;
  const tarvo::AudioBuffers* sample = slot->audio();
  if (!sample || sample->frames() == 0) return;
  const float* S = sample->left();
  const uint32_t F = sample->frames();

  const float p = voice.pitch.load(kRelaxed);
  const float len = voice.length.load(kRelaxed);
  uint32_t pos = voice.sampleIndex.load(kRelaxed);

  uint32_t o = 0;
  if (engine.sequencerIsPlayingRT()) {
    const double offset = engine.framesOffsetRT();
    if (offset != 0) {
      const double whole = std::fabs(offset);
      const uint32_t frames = whole >= 4294967295.0 ? UINT32_MAX : static_cast<uint32_t>(whole);
      o = frames + static_cast<uint32_t>(engine.syncFramesOffsetRT());  // 32-bit sum
    }
  }
  if (o >= n) return;  // nothing this block; the position stays

  bool running = true;
  if (p == 1.0f && len == 1.0f) {
    for (uint32_t i = o; i < n; ++i) {
      if (pos >= F) {
        running = false;
        break;
      }
      L[i] = S[pos];
      ++pos;
    }
  } else {
    const uint32_t T = noteEnd(F, p, len);
    const double fadeStart = 0.8 * static_cast<double>(T);
    const double fadeLength = 0.2 * static_cast<double>(T);
    for (uint32_t i = o; i < n; ++i) {
      if (pos >= T) {
        running = false;
        break;
      }
      const float kf = static_cast<float>(pos) * p;
      if (kf < static_cast<float>(F)) {
        const uint32_t k = static_cast<uint32_t>(kf);
        if (k < F) {
          float v = S[k];
          if (len < 1.0f && static_cast<double>(pos) > fadeStart)
            v *= static_cast<float>((static_cast<double>(T) - pos) / fadeLength);
          L[i] = v;
        }
      }
      ++pos;
    }
  }
  std::memcpy(R, L, n * sizeof(float));
  if (running) {
    voice.sampleIndex.store(pos, kRelaxed);
  } else {
    voice.isRunning.store(false, kRelaxed);
    voice.sampleIndex.store(0, kRelaxed);
  }

  const float volume = voice.volume.load(kRelaxed);
  if (volume != 1.0f)
    for (uint32_t i = 0; i < n; ++i) {
      L[i] *= volume;
      R[i] *= volume;
    }
  const float pan = voice.pan.load(kRelaxed);
  if (pan != 0.5f) {
    const float gl = 1.0f - pan;
    for (uint32_t i = 0; i < n; ++i) {
      L[i] *= gl;
      R[i] *= pan;
    }
  }

  if (!engine.hasCurrentSession()) {
    engine.reportSessionMissingRT();
    return;
  }
  const int family = s / 6;
  for (int e = 0; e < AudioEngine::kEffectSlots; ++e) {
    if (!voice.effect[e].load(kRelaxed)) continue;
    tarvo::AudioBuffers& b = engine.auxBuffer(e, family);
    float* bl = b.left();
    float* br = b.right();
    for (uint32_t i = 0; i < n; ++i) {
      bl[i] += L[i];
      br[i] += R[i];
    }
  }
}
