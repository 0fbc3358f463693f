// SustainPitch reads synthetic notes whose pitch is known: in tune, detuned,
// sounding an octave away from their key, with inharmonic overtones, a weak
// fundamental, a low component the ear hardly hears, vibrato or a decay; and
// reads nothing from noise or a click.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "SustainPitch.h"

namespace {

constexpr double kSustainRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Partial {
  double ratio;  // frequency as a multiple of the fundamental
  double gain;
};

struct ToneCase {
  const char* name;
  int key;  // the key the note is read against
  double fundamentalHz;
  std::vector<Partial> partials;
  double seconds;
  double decayPerSecond;  // amplitude falls by e^-rate·t
  double vibratoCents;    // depth of a 5 Hz vibrato
  double expectCents;     // from the key's pitch class
  int expectOctave;
  double tolerance = 0.1;  // cents
};

double keyHz(int key) {
  return 440.0 * std::exp2((key - 69) / 12.0);
}

double detuned(int key, double cents) {
  return keyHz(key) * std::exp2(cents / 1200);
}

std::vector<float> tone(const ToneCase& c) {
  std::vector<float> x(static_cast<size_t>(c.seconds * kSustainRate));
  std::vector<double> phase(c.partials.size(), 0.0);
  for (size_t i = 0; i < x.size(); ++i) {
    const double t = static_cast<double>(i) / kSustainRate;
    const double bend = std::exp2(c.vibratoCents * std::sin(2 * kPi * 5 * t) / 1200);
    double v = 0;
    for (size_t p = 0; p < c.partials.size(); ++p) {
      phase[p] += 2 * kPi * c.fundamentalHz * bend * c.partials[p].ratio / kSustainRate;
      v += c.partials[p].gain * std::sin(phase[p]);
    }
    const double attack = std::min(1.0, t / 0.005);
    x[i] = static_cast<float>(0.3 * attack * std::exp(-c.decayPerSecond * t) * v);
  }
  return x;
}

// A bass on G#1 whose partials stand on 106 Hz, 40 cents over the octave of its 52 Hz component.
const double kSharp = 2 * std::exp2(40.0 / 1200);
const std::vector<Partial> kSharpBass = {
    {1, 0.24}, {kSharp, 0.2}, {2 * kSharp, 1}, {3 * kSharp, 0.5}, {4 * kSharp, 0.18}};
const std::vector<Partial> kHarmonic = {{1, 1}, {2, 0.5}, {3, 0.33}, {4, 0.25}, {5, 0.2}};

class SustainPitchReads : public ::testing::TestWithParam<ToneCase> {};

TEST_P(SustainPitchReads, ReadsTheFundamental) {
  const ToneCase& c = GetParam();
  const auto reading = SustainPitch(kSustainRate).measure(tone(c), c.key);
  ASSERT_TRUE(reading.has_value());
  EXPECT_NEAR(reading->cents, c.expectCents, c.tolerance);
  EXPECT_EQ(reading->octave, c.expectOctave);
  EXPECT_GE(reading->windows, 3u);
}

INSTANTIATE_TEST_SUITE_P(
    Tones, SustainPitchReads,
    ::testing::Values(
        ToneCase{"InTune", 69, 440, kHarmonic, 2.0, 0.5, 0, 0, 0},
        ToneCase{"Sharp", 60, detuned(60, 17), kHarmonic, 2.0, 0.5, 0, 17, 0},
        ToneCase{"Flat", 66, detuned(66, -28), kHarmonic, 1.5, 1.0, 0, -28, 0},
        // A sound font sample an octave below its key, and one two octaves above.
        ToneCase{"OctaveDown", 48, detuned(36, 12), kHarmonic, 2.0, 0.5, 0, 12, -1},
        ToneCase{"TwoOctavesUp", 70, detuned(94, -9), kHarmonic, 1.0, 2.0, 0, -9, 2},
        // A mallet: a strong overtone near the fourth harmonic but 40 cents flat of it.
        ToneCase{
            "InharmonicMallet", 72, detuned(72, 20), {{1, 1}, {3.9, 0.7}, {9.2, 0.3}}, 1.0, 3.0, 0, 20, 0},
        // The second harmonic 12 dB over the fundamental: still the fundamental.
        ToneCase{"WeakFundamental", 50, detuned(50, -6), {{1, 0.25}, {2, 1}, {3, 0.5}}, 1.5, 1.0, 0, -6, 0},
        // A bass whose heard partials (212 and 425 Hz) are 40 cents sharp over a weak, in-tune
        // 52 Hz component that the ear hardly hears: the heard partials, on their 106 Hz fundamental.
        ToneCase{"UnheardLowComponent", 44, keyHz(44), kSharpBass, 2.0, 1.0, 0, 40, 1, 0.5},
        // A deep vibrato reads near its centre (its sidebands lean the summed spectrum).
        ToneCase{"Vibrato", 64, detuned(64, 8), kHarmonic, 2.5, 0.2, 30, 8, 0, 1.5},
        // A short low note is read with shorter windows, less finely.
        ToneCase{"ShortBass", 36, detuned(36, -4), kHarmonic, 0.35, 3.0, 0, -4, 0, 1.0}),
    [](const ::testing::TestParamInfo<ToneCase>& i) { return std::string(i.param.name); });

TEST(SustainPitch, ReadsNothingFromNoiseOrSilence) {
  std::vector<float> noise(static_cast<size_t>(kSustainRate));
  uint32_t state = 12345;
  for (float& v : noise) {
    state = state * 1664525u + 1013904223u;
    v = static_cast<float>(static_cast<int32_t>(state) / 2147483648.0 * 0.3);
  }
  const SustainPitch pitch(kSustainRate);
  const auto fromNoise = pitch.measure(noise, 60);
  EXPECT_FALSE(fromNoise.has_value()) << fromNoise->cents;
  EXPECT_FALSE(pitch.measure(std::vector<float>(44100, 0.0f), 60).has_value());
  EXPECT_FALSE(pitch.measure(std::vector<float>(1000, 0.1f), 60).has_value());
}

// A given octave is read even where another partial would be chosen.
TEST(SustainPitch, ReadsTheOctaveItIsGiven) {
  const ToneCase c{"Given", 60, detuned(60, 5), {{1, 1}, {2.01, 1}}, 1.5, 0.5, 0, 5, 0};
  const auto reading = SustainPitch(kSustainRate).measure(tone(c), 60, 1);
  ASSERT_TRUE(reading.has_value());
  EXPECT_EQ(reading->octave, 1);
  EXPECT_NEAR(reading->cents, 5 + 1200 * std::log2(2.01 / 2), 0.1);
}

}  // namespace
