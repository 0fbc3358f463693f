// MIDI bytes to ALSA sequencer events and back, through ALSA's own parser
// (snd_midi_event). Needs no sequencer: it runs wherever the library does.
// One codec per thread; not for the render thread (the ALSA calls may lock).
#pragma once

#include <alsa/asoundlib.h>

#include <cstddef>
#include <cstdint>

namespace tarvo {

class MidiEventCodec {
 public:
  // Longest message decode() writes (system exclusive is cut there).
  static constexpr size_t kMaxMessage = 256;

  MidiEventCodec();
  ~MidiEventCodec();
  MidiEventCodec(const MidiEventCodec&) = delete;
  MidiEventCodec& operator=(const MidiEventCodec&) = delete;

  // One whole message (status byte first) as an event; false when the bytes
  // do not make exactly one complete message.
  bool encode(const uint8_t* bytes, size_t size, snd_seq_event_t& out);
  // The bytes of a MIDI event, running status off; 0 for events that are not MIDI.
  size_t decode(const snd_seq_event_t& event, uint8_t* out, size_t capacity);

 private:
  snd_midi_event_t* encoder_ = nullptr;
  snd_midi_event_t* decoder_ = nullptr;
};

}  // namespace tarvo
