// MIDI event codec: see MidiEventCodec.h.
#include "platform/midi/MidiEventCodec.h"

namespace tarvo {

// Wraps two ALSA parsers, one for each direction, and resets the one in use on each call, so that
// no message depends on what an earlier one left behind.
MidiEventCodec::MidiEventCodec() {
  snd_midi_event_new(kMaxMessage, &encoder_);
  snd_midi_event_new(kMaxMessage, &decoder_);
  if (decoder_) snd_midi_event_no_status(decoder_, 1);
}

MidiEventCodec::~MidiEventCodec() {
  if (encoder_) snd_midi_event_free(encoder_);
  if (decoder_) snd_midi_event_free(decoder_);
}

bool MidiEventCodec::encode(const uint8_t* bytes, size_t size, snd_seq_event_t& out) {
  if (!encoder_ || size == 0 || bytes[0] < 0x80) return false;
  snd_midi_event_reset_encode(encoder_);
  snd_seq_ev_clear(&out);
  for (size_t i = 0; i < size; ++i) {
    const int done = snd_midi_event_encode_byte(encoder_, bytes[i], &out);
    if (done < 0) return false;
    // The event must complete on the last byte: for 90 3C 64 90 3E 64 it completes at i = 2, and 3
    // is not 6, so two joined messages are refused.
    if (done == 1) return i + 1 == size && out.type != SND_SEQ_EVENT_NONE;
  }
  return false;
}

size_t MidiEventCodec::decode(const snd_seq_event_t& event, uint8_t* out, size_t capacity) {
  if (!decoder_) return 0;
  snd_midi_event_reset_decode(decoder_);
  const long n =
      snd_midi_event_decode(decoder_, out, static_cast<long>(capacity), const_cast<snd_seq_event_t*>(&event));
  return n > 0 ? static_cast<size_t>(n) : 0;
}

}  // namespace tarvo
