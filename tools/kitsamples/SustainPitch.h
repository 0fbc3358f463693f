// SustainPitch: how far a recorded note sounds from its key, measured over the
// whole sustain rather than at one instant, by the partials that are heard.
//
// The sustain is cut into Hann windows of up to 8192 samples, overlapping by
// half, from just after the attack until the note has decayed 30 dB
// below its loudest window. First the octaves of the key that are heard (a sound
// font may play a key an octave or two away): on a few windows spread over the
// sustain, the spectrum is searched within 60 cents of the key in each octave
// from 30 Hz to 4 kHz, three either side (a peak counts where it stands 10 dB
// over the spectrum a tritone away, which noise does not), and each peak is
// weighted by how well the ear hears its frequency (the A-weighting curve); the
// octaves within 20 dB of the strongest are heard, and the lowest of them is the
// fundamental. A weak component far down, where the ear hears 30 dB less (a
// 52 Hz rumble under a bass), is then not taken for the note. Each heard octave's
// frequency is the maximum, within 60 cents of the key in that octave, of the
// spectrum summed over all the windows, each scaled to the same energy so the
// quiet end of the sustain counts as much as the loud start. The fundamental
// leads, or the strongest heard octave where the fundamental is heard 10 dB
// less; the reading is the mean of the heard octaves within 10 cents of the
// leading one, each weighted as it is heard. The spectrum is evaluated directly (not
// on FFT bins) and its maximum found to a fraction of a cent. Leaving out what
// does not agree with the leading octave keeps inharmonic overtones (mallets,
// bells) from pulling the result as they pull a period estimate, and the sum
// over the sustain gives a note that wavers (an ensemble, vibrato) the centre of
// its wavering, which moves exactly with a pitch bend. The result is in cents
// from the key's pitch class: a sample that sounds an octave away from its key
// reads 0 when it is in tune.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

class SustainPitch {
 public:
  struct Reading {
    double cents = 0;    // offset of the fundamental from the key's pitch class
    int octave = 0;      // octaves between the key and the heard fundamental
    size_t windows = 0;  // windows of the sustain that were read
  };

  explicit SustainPitch(double sampleRate) : rate_(sampleRate) {}

  // The reading of a mono note played on MIDI key `key` (69 = A 440 Hz), or
  // nothing when the note is too short or has no clear fundamental. With
  // `octave` only that octave of the key is read, instead of the heard ones (to
  // follow one partial through renders of the same sound).
  std::optional<Reading> measure(const std::vector<float>& note, int key,
                                 std::optional<int> octave = std::nullopt) const;

 private:
  double rate_;
};
