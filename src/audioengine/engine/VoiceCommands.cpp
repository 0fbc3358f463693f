// Voice commands: see VoiceCommands.h.
#include "audioengine/engine/VoiceCommands.h"

namespace {
void resetVoices(std::array<SoundInstanceStruct, VoiceCommands::kVoices>& voices) {
  for (auto& v : voices) v.reset();
}
}  // namespace

bool VoiceCommands::push(Kind kind, int voice, const NoteOn& note) {
  return ring_.push(Command{kind, voice, sentGeneration_, note});
}

bool VoiceCommands::start(int voice, const NoteOn& note) {
  return push(Kind::Start, voice, note);
}

bool VoiceCommands::stop(int voice) {
  return push(Kind::Stop, voice, NoteOn{});
}

void VoiceCommands::resetAll() {
  sentGeneration_ += 1;
  resetGeneration_.store(sentGeneration_, std::memory_order_release);
}

void VoiceCommands::apply(std::array<SoundInstanceStruct, kVoices>& voices) {
  // The reset number is read before the ring is drained, so a reset with no command behind it
  // still takes effect in this call.
  const uint64_t reset = resetGeneration_.load(std::memory_order_acquire);
  if (reset != appliedGeneration_) {
    resetVoices(voices);
    appliedGeneration_ = reset;
  }
  Command c;
  while (ring_.pop(c)) {
    // With generation 2 applied, a command tagged 1 is dropped, one tagged 2 runs, and one tagged
    // 3 first resets every voice and raises the applied number to 3.
    if (c.generation < appliedGeneration_) continue;  // sent before a reset
    if (c.generation > appliedGeneration_) {          // a reset this cycle's first look missed
      resetVoices(voices);
      appliedGeneration_ = c.generation;
    }
    if (c.voice < 0 || c.voice >= kVoices) continue;
    SoundInstanceStruct& v = voices[c.voice];
    // A stop clears only the running flag and leaves the rest of the record as it stands; a start
    // rewrites every field.
    if (c.kind == Kind::Stop)
      v.isRunning.store(false, std::memory_order_relaxed);
    else
      v.start(c.note);
  }
}
