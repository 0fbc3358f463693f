// One voice record: what a voice plays (sample slot, gain, pitch ratio, length,
// pan, sends) and where it is (running, play position). The render thread owns
// the records it plays and is their only writer; the fields are relaxed atomics
// so that the main thread may look at them (whole values, no ordering between
// fields).
#pragma once

#include <atomic>
#include <cstdint>

// What a note call asks of a voice, its values already clamped.
struct NoteOn {
  int32_t slot = -1;
  float volume = 0.666f;
  float pitch = 1.0f;
  float length = 1.0f;
  float pan = 0.5f;
  bool effect0 = false;
  bool effect1 = false;
};

struct SoundInstanceStruct {
  std::atomic<int32_t> audioDataIndex{-1};
  std::atomic<bool> isRunning{false};
  std::atomic<float> volume{0.666f};
  std::atomic<float> pitch{1.0f};
  std::atomic<float> length{1.0f};
  std::atomic<float> pan{0.5f};
  std::atomic<bool> effect[2] = {false, false};
  std::atomic<uint32_t> sampleIndex{0};

  // Starts `note` from its first frame, whatever the voice was playing.
  void start(const NoteOn& note) { assign(note, true); }
  // Back to the idle record.
  void reset() { assign(NoteOn{}, false); }

 private:
  void assign(const NoteOn& note, bool running) {
    constexpr auto r = std::memory_order_relaxed;
    audioDataIndex.store(note.slot, r);
    sampleIndex.store(0, r);
    isRunning.store(running, r);
    volume.store(note.volume, r);
    pan.store(note.pan, r);
    pitch.store(note.pitch, r);
    length.store(note.length, r);
    effect[0].store(note.effect0, r);
    effect[1].store(note.effect1, r);
  }
};

// A track's mixer settings as the session tracks report them (stored, not used by the voices).
struct MixerParameterStruct {
  float volume = 0.666f;
  float pan = 0.5f;
};
