// Carries the note calls from the main thread to the render thread, which alone
// writes the voice records it plays: a note that takes over a sounding voice can
// then never be overwritten by the render thread finishing the voice's old note.
//
// Starts and stops travel through a fixed-size lock-free ring (a full ring drops
// the command; the caller never waits). A reset of all voices travels as a
// generation number instead, so it is never dropped: every command carries the
// generation it was sent in, and the render side, when it sees a newer
// generation, resets the voices first and skips commands sent before the reset.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "audioengine/engine/SoundInstanceStruct.h"
#include "platform/foundation/SpscRing.h"

class VoiceCommands {
 public:
  static constexpr int kVoices = 30;
  static constexpr std::size_t kCapacity = 256;

  // Main thread. False when the ring was full and the command was dropped.
  bool start(int voice, const NoteOn& note);
  bool stop(int voice);
  void resetAll();

  // Render thread, once before the voices render: applies what arrived, in order.
  void apply(std::array<SoundInstanceStruct, kVoices>& voices);

 private:
  enum class Kind : uint8_t { Start, Stop };
  struct Command {
    Kind kind;
    int32_t voice;
    uint64_t generation;
    NoteOn note;
  };
  bool push(Kind kind, int voice, const NoteOn& note);

  tarvo::SpscRing<Command, kCapacity> ring_;
  uint64_t sentGeneration_ = 0;               // main thread
  std::atomic<uint64_t> resetGeneration_{0};  // main writes, render reads
  uint64_t appliedGeneration_ = 0;            // render thread
};
