// One voice record of the note ring, shared by the note call (main thread) and the
// voice callback (render thread) without a lock: every field is a relaxed atomic,
// read and written whole. No ordering between fields is promised; a note landing
// during a render cycle may be heard with a mix of old and new values for one buffer.
#pragma once

#include <atomic>
#include <cstdint>

struct SoundInstanceStruct {
  std::atomic<int32_t> audioDataIndex{-1};
  std::atomic<bool> isRunning{false};
  std::atomic<float> volume{0.666f};
  std::atomic<float> pitch{1.0f};
  std::atomic<float> length{1.0f};
  std::atomic<float> pan{0.5f};
  std::atomic<bool> effect[2] = {false, false};
  std::atomic<uint32_t> sampleIndex{0};

  void reset() {
    constexpr auto r = std::memory_order_relaxed;
    audioDataIndex.store(-1, r);
    isRunning.store(false, r);
    volume.store(0.666f, r);
    pitch.store(1.0f, r);
    length.store(1.0f, r);
    pan.store(0.5f, r);
    effect[0].store(false, r);
    effect[1].store(false, r);
    sampleIndex.store(0, r);
  }
};

// A track's mixer settings as the session tracks report them (stored, not used by the voices).
struct MixerParameterStruct {
  float volume = 0.666f;
  float pan = 0.5f;
};
