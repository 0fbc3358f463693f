// ALSA's MIDI parser both ways; it needs no sequencer device.
#include <gtest/gtest.h>

#include <vector>

#include "platform/midi/MidiEventCodec.h"

namespace {

using tarvo::MidiEventCodec;

// Checks the codec that turns the bytes of one MIDI message into an ALSA sequencer event and back.
// encode accepts exactly one whole message and reports false otherwise; decode returns the number
// of bytes written, zero for an event with no MIDI form.
TEST(MidiEventCodec, EncodeTable) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool whole;
    snd_seq_event_type_t type;
  };
  const Case cases[] = {
      {"note on", {0x93, 0x3C, 0x64}, true, SND_SEQ_EVENT_NOTEON},
      {"note off", {0x80, 0x3C, 0x00}, true, SND_SEQ_EVENT_NOTEOFF},
      {"controller", {0xB0, 7, 127}, true, SND_SEQ_EVENT_CONTROLLER},
      {"clock", {0xF8}, true, SND_SEQ_EVENT_CLOCK},
      {"start", {0xFA}, true, SND_SEQ_EVENT_START},
      {"stop", {0xFC}, true, SND_SEQ_EVENT_STOP},
      {"song position", {0xF2, 0x10, 0x00}, true, SND_SEQ_EVENT_SONGPOS},
      {"truncated note on", {0x90, 0x3C}, false, SND_SEQ_EVENT_NONE},
      {"data byte first", {0x3C, 0x64}, false, SND_SEQ_EVENT_NONE},
      {"two messages", {0x90, 0x3C, 0x64, 0xF8}, false, SND_SEQ_EVENT_NONE},
  };
  // One codec serves all cases, so a refused input must leave nothing behind. If 0x90 0x3C stayed
  // pending, the 0x3C that opens the next case would complete a note on.
  MidiEventCodec codec;
  for (const Case& c : cases) {
    snd_seq_event_t ev;
    EXPECT_EQ(codec.encode(c.bytes.data(), c.bytes.size(), ev), c.whole) << c.what;
    // The type is compared only for whole messages; NONE in the refused rows is a filler.
    if (c.whole) {
      EXPECT_EQ(ev.type, c.type) << c.what;
    }
  }
  snd_seq_event_t ev;
  ASSERT_TRUE(codec.encode(std::vector<uint8_t>{0x93, 0x3C, 0x64}.data(), 3, ev));
  // The low four bits of the status byte 0x93 are the channel, counted from zero.
  EXPECT_EQ(ev.data.note.channel, 3);
  EXPECT_EQ(ev.data.note.note, 0x3C);
  EXPECT_EQ(ev.data.note.velocity, 0x64);
}

TEST(MidiEventCodec, RoundTrip) {
  MidiEventCodec codec;
  // The pitch bend 0, 64 is 64 * 128 = 8192, the centre, which ALSA stores as 0, so decoding has
  // to add the offset back.
  for (std::vector<uint8_t> bytes : {std::vector<uint8_t>{0x95, 60, 1},
                                     {0x85, 60, 0},
                                     {0xBF, 7, 127},
                                     {0xF8},
                                     {0xFA},
                                     {0xFC},
                                     {0xE0, 0, 64}}) {
    snd_seq_event_t ev;
    ASSERT_TRUE(codec.encode(bytes.data(), bytes.size(), ev));
    uint8_t out[16];
    const size_t n = codec.decode(ev, out, sizeof out);
    EXPECT_EQ(std::vector<uint8_t>(out, out + n), bytes);
  }
  // Running status stays off: two equal note-ons decode whole.
  snd_seq_event_t ev;
  const uint8_t on[] = {0x90, 60, 100};
  ASSERT_TRUE(codec.encode(on, 3, ev));
  uint8_t out[16];
  EXPECT_EQ(codec.decode(ev, out, sizeof out), 3u);
  // With running status the second decode would leave out the repeated 0x90 and return 2.
  EXPECT_EQ(codec.decode(ev, out, sizeof out), 3u);
  // An event that is not MIDI gives nothing.
  snd_seq_ev_clear(&ev);
  // A port announcement shares the event structure but has no MIDI bytes.
  ev.type = SND_SEQ_EVENT_PORT_START;
  EXPECT_EQ(codec.decode(ev, out, sizeof out), 0u);
}

}  // namespace
