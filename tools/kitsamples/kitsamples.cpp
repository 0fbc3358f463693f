// kitsamples: renders the built-in kit samples and the metronome click from the
// General MIDI sound font with libfluidsynth.
//
//   kitsamples <soundfont.sf2> <output folder>
//
// For every kit ref it writes "<ref>_1.caf" .. "<ref>_6.caf" (CAF, 44.1 kHz, mono,
// 16-bit little-endian, at most 3 s), and "metronome.caf".
// - Melodic kits play C D E F# G# A# (whole tones) of one octave chosen for the
//   instrument: the stage pitches each sample up by a semitone for the odd steps.
// - Rhythmic kits play six sounds of one of the sound font's drum kits, ordered
//   low to high with the kick first.
// The sound font's own samples are not all in tune: every pitched note is
// measured over its sustain by the partials that are heard (SustainPitch) and
// rendered again with a pitch bend that puts them within a cent of its key.
// Each note is rendered dry (reverb and chorus off, no dither) at 44,100 Hz, so the
// output is the same on every run. After rendering, leading silence is cut, the
// tail is cut where it has decayed to -60 dB (or at 3 s), the end gets a short
// fade so nothing clicks, and every sample is scaled to the same peak.
#include <fluidsynth.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "SustainPitch.h"

namespace {

constexpr int kRate = 44100;
constexpr double kMaxSeconds = 3.0;
constexpr float kPeak = 0.708f;  // -3 dBFS: the common peak of every sample
constexpr int kMelodicChannel = 0;
constexpr int kDrumChannel = 9;

// The name tables below are kept packed.
// clang-format off
// Bank 128 of the GM sound font: its drum kits.
enum DrumKit {
  Standard = 0, Room = 8, Power = 16, Electronic = 24, Analog = 25, Jazz = 32, Brush = 40, Orchestra = 48
};

// GM drum map notes used below.
enum Drum {
  Kick2 = 35, Kick = 36, SideStick = 37, Snare = 38, Clap = 39, ElecSnare = 40, LowFloorTom = 41,
  ClosedHat = 42, HighFloorTom = 43, PedalHat = 44, LowTom = 45, OpenHat = 46, LowMidTom = 47,
  HighMidTom = 48, HighTom = 50, Ride = 51, RideBell = 53, Tambourine = 54, Cowbell = 56, Vibraslap = 58,
  HighBongo = 60, LowBongo = 61, MuteHighConga = 62, OpenHighConga = 63, LowConga = 64, HighTimbale = 65,
  LowTimbale = 66, HighAgogo = 67, LowAgogo = 68, Cabasa = 69, Maracas = 70, ShortWhistle = 71,
  ShortGuiro = 73, Claves = 75, HighWoodBlock = 76, LowWoodBlock = 77, MuteCuica = 78, OpenCuica = 79,
  MuteTriangle = 80, OpenTriangle = 81
};

// GM melodic programs used below (0-based program numbers).
enum Program {
  ElectricPiano1 = 4, ElectricPiano2 = 5, Harpsichord = 6, Clavinet = 7, Celesta = 8, MusicBox = 10,
  Vibraphone = 11, Marimba = 12, Xylophone = 13, Dulcimer = 15, PercussiveOrgan = 17, Harmonica = 22,
  NylonGuitar = 24, JazzGuitar = 26, AcousticBass = 32, FingerBass = 33, SlapBass = 36, SynthBass1 = 38,
  SynthBass2 = 39, PizzicatoStrings = 45, Harp = 46, SynthStrings1 = 50, VoiceOohs = 53, Trumpet = 56,
  Trombone = 57, SynthBrass1 = 62, SynthBrass2 = 63, Bassoon = 70, Clarinet = 71, Flute = 73, Recorder = 74,
  PanFlute = 75, Ocarina = 79, SquareLead = 80, SawLead = 81, CalliopeLead = 82, ChiffLead = 83,
  CharangLead = 84, VoiceLead = 85, BassLead = 87, NewAgePad = 88, WarmPad = 89, PolySynthPad = 90,
  MetallicPad = 93, HaloPad = 94, Crystal = 98, Atmosphere = 99, Brightness = 100, Kalimba = 108,
  SteelDrums = 114
};

// clang-format on

// MIDI note numbers of the C that starts each kit's octave.
constexpr int C2 = 36, C3 = 48, C4 = 60, C5 = 72;

struct KitSound {
  const char* ref;
  int bank;  // 0: melodic program, 128: drum kit
  int program;
  std::array<int, 6> notes;  // MIDI note of samples 1..6
  double hold;               // seconds the key is held before release
};

// Six whole tones from c: C D E F# G# A#.
constexpr std::array<int, 6> wholeTones(int c) {
  return {c, c + 2, c + 4, c + 6, c + 8, c + 10};
}

constexpr KitSound melodic(const char* ref, Program p, int octaveC, double hold) {
  return {ref, 0, p, wholeTones(octaveC), hold};
}
constexpr KitSound drums(const char* ref, DrumKit kit, std::array<int, 6> notes) {
  return {ref, 128, kit, notes, 1.5};
}
// Six notes of a melodic instrument played as separate hits, low to high.
constexpr KitSound hits(const char* ref, Program p, std::array<int, 6> notes, double hold) {
  return {ref, 0, p, notes, hold};
}

// One row per kit ref, in kit table order (the ref "keyboarddrums" serves two kits).
// Each kit's sound follows its name and the character of the set it belongs to.
const KitSound kKits[] = {
    // SOFT MALLETS
    melodic("marimba", Marimba, C4, 0.5),
    melodic("xylo", Xylophone, C5, 0.5),
    melodic("celesta", Celesta, C5, 0.8),
    drums("mallet_rec", Orchestra,
          {Kick, LowConga, OpenHighConga, LowWoodBlock, HighWoodBlock, OpenTriangle}),
    // SHEFFIELD SOUND: synth-pop
    melodic("kit5_circle", SquareLead, C4, 0.6),
    melodic("kit6_circle", SynthBass1, C3, 0.6),
    melodic("soft", WarmPad, C4, 1.2),
    drums("synth_rec", Electronic, {Kick, LowTom, ElecSnare, Clap, ClosedHat, OpenHat}),
    // MODERN JAZZ
    melodic("kit2_square", Vibraphone, C4, 1.0),
    melodic("kit3_square", Xylophone, C4, 0.5),
    drums("modern_rec", Jazz, {Kick2, LowFloorTom, Snare, SideStick, ClosedHat, Ride}),
    // KEYBOARDS
    melodic("long", PolySynthPad, C4, 1.2),
    melodic("med", ElectricPiano2, C4, 0.8),
    melodic("piou", Crystal, C5, 0.4),
    drums("keyboarddrums", Standard, {Kick, LowMidTom, Snare, Clap, ClosedHat, Tambourine}),
    // ARCADES: chiptune leads
    melodic("basic", SquareLead, C5, 0.4),
    melodic("simple", SawLead, C4, 0.4),
    melodic("short", BassLead, C3, 0.25),
    drums("arcadedrums", Analog, {Kick, LowFloorTom, Snare, Clap, Cowbell, ClosedHat}),
    // ARBORETUM drums
    drums("happychimesdrums", Room, {Kick, LowBongo, HighBongo, Claves, RideBell, OpenTriangle}),
    // TINY CARRIBEAN synths
    melodic("Kraft_A", Kalimba, C4, 0.5),
    melodic("Kraft_B", SteelDrums, C4, 0.5),
    // STRINGS
    melodic("basseb", FingerBass, C2, 0.8),
    melodic("guitl", JazzGuitar, C3, 1.0),
    melodic("guits", NylonGuitar, C4, 0.6),
    drums("guitdrums", Brush, {Kick, HighFloorTom, Snare, SideStick, PedalHat, Ride}),
    // ARBORETUM synths
    melodic("long2", NewAgePad, C4, 1.2),
    melodic("bound", Harp, C4, 0.8),
    melodic("nova", Crystal, C4, 0.6),
    // FLORIDA KEYS
    melodic("wurli", ElectricPiano2, C3, 0.8),
    melodic("rhodes", ElectricPiano1, C4, 0.8),
    // ART NOUVEAU
    melodic("art_cir", Harpsichord, C4, 0.6),
    melodic("art_squ", MusicBox, C5, 0.6),
    melodic("art_tri", Dulcimer, C4, 0.6),
    drums("art_rec", Room, {Kick2, LowTom, Snare, SideStick, ClosedHat, OpenHat}),
    // DIGITAL WOODS
    melodic("digi_cir", Kalimba, C5, 0.5),
    melodic("digi_squ", PanFlute, C4, 0.6),
    melodic("digi_tri", Ocarina, C5, 0.6),
    drums("digi_rec", Electronic, {Kick, LowFloorTom, Snare, LowWoodBlock, HighWoodBlock, ClosedHat}),
    // DOGGY BAG
    melodic("dogg_cir", SlapBass, C2, 0.5),
    melodic("dogg_squ", ChiffLead, C4, 0.5),
    // INTO THE VALLEY
    melodic("into_cir", HaloPad, C4, 1.2),
    melodic("into_squ", SynthBass2, C2, 0.6),
    melodic("into_tri", Brightness, C5, 0.8),
    drums("into_rec", Power, {Kick, HighFloorTom, Snare, Clap, ClosedHat, OpenHat}),
    // DOGGY BAG
    melodic("old_tri", PercussiveOrgan, C4, 0.5),
    drums("old_rec", Analog, {Kick2, SideStick, Snare, Clap, ClosedHat, OpenHat}),
    // RETRO-FUTURE
    melodic("retro_cir", SynthBrass1, C4, 0.6),
    melodic("retro_tri", ChiffLead, C5, 0.5),
    // STAR RIDER
    melodic("star_cir", CalliopeLead, C5, 0.5),
    melodic("star_squ", VoiceLead, C4, 0.8),
    melodic("star_tri", MetallicPad, C4, 0.8),
    drums("star_rec", Electronic, {Kick2, HighFloorTom, ElecSnare, Clap, Tambourine, ClosedHat}),
    // RETRO-FUTURE
    melodic("subu_squ", CharangLead, C4, 0.5),
    drums("subu_rec", Analog, {Kick, LowTom, Snare, Cowbell, ClosedHat, Maracas}),
    // TINY CARRIBEAN
    melodic("tiny_tri", NylonGuitar, C5, 0.5),
    drums("tiny_rec", Standard, {Kick, LowConga, OpenHighConga, HighBongo, Claves, Maracas}),
    // EVEREST PEAK
    melodic("contrepizz", AcousticBass, C2, 0.6),
    melodic("flutebec", Recorder, C5, 0.8),
    melodic("flutetraver", Flute, C5, 0.8),
    // ANOTHER GREEN, EVEREST PEAK percussion
    drums("percu1", Room, {Kick, LowTimbale, HighTimbale, LowAgogo, HighAgogo, Cabasa}),
    drums("percu", Orchestra, {Kick2, LowTom, LowConga, MuteHighConga, Claves, MuteTriangle}),
    drums("tamboa", Standard, {Kick, LowFloorTom, LowTom, HighMidTom, HighTom, Tambourine}),
    // ANOTHER GREEN
    melodic("violoncelpizz", PizzicatoStrings, C3, 0.5),
    melodic("violoncelpizzaigu", PizzicatoStrings, C4, 0.5),
    // MICRO PRESET
    melodic("micro2", PolySynthPad, C3, 1.0),
    melodic("micro4", SawLead, C3, 0.5),
    melodic("micro6", SynthBass2, C3, 0.5),
    drums("dogg_rec", Power, {Kick2, Snare, Clap, Cowbell, ClosedHat, OpenHat}),
    // ACID JUNK
    melodic("new1_circ", SynthBass1, C2, 0.3),
    melodic("new1_squ", CharangLead, C5, 0.3),
    melodic("new1_tri", Atmosphere, C4, 0.8),
    drums("new1_rec", Analog, {Kick, HighTom, Snare, Clap, ClosedHat, OpenHat}),
    // MEET THE JUNOOS
    melodic("new2_cir", SynthStrings1, C4, 0.8),
    melodic("new2_squ", SynthBrass2, C3, 0.6),
    melodic("new2_tri", SawLead, C5, 0.4),
    drums("new2_rec", Electronic, {Kick, HighMidTom, Snare, Clap, ClosedHat, Ride}),
    // WINDY DAYS: the rectangle kit is typed rhythmic, so it plays six short
    // trombone notes from low to high
    melodic("basson", Bassoon, C3, 0.8),
    melodic("voix", VoiceOohs, C4, 1.0),
    melodic("clarinette", Clarinet, C4, 0.8),
    hits("trombone", Trombone, {40, 45, 50, 55, 60, 65}, 0.3),
    // FUNNY HALL
    melodic("new3_cir", Clavinet, C4, 0.4),
    melodic("new3_squ", Harmonica, C4, 0.6),
    melodic("new3_tri", Trumpet, C4, 0.6),
    drums("new3_rec", Jazz, {Kick, OpenCuica, MuteCuica, ShortGuiro, Vibraslap, ShortWhistle}),
};

// The metronome: the high wood block of the standard kit.
constexpr int kMetronomeNote = HighWoodBlock;

class Renderer {
 public:
  explicit Renderer(const std::string& soundFont) {
    // Errors still print; the sound font's routine warnings do not.
    for (int level : {FLUID_WARN, FLUID_INFO, FLUID_DBG}) fluid_set_log_function(level, nullptr, nullptr);
    settings_ = new_fluid_settings();
    fluid_settings_setnum(settings_, "synth.sample-rate", kRate);
    fluid_settings_setint(settings_, "synth.reverb.active", 0);
    fluid_settings_setint(settings_, "synth.chorus.active", 0);
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    fluid_settings_setint(settings_, "synth.polyphony", 64);
    synth_ = new_fluid_synth(settings_);
    if (synth_) sfont_ = fluid_synth_sfload(synth_, soundFont.c_str(), 1);
  }
  ~Renderer() {
    if (synth_) delete_fluid_synth(synth_);
    delete_fluid_settings(settings_);
  }
  bool ok() const { return synth_ && sfont_ != FLUID_FAILED; }

  // Plays one note from silence and answers the mono signal: held for `hold`
  // seconds, then released and rendered until it dies away (or a time limit).
  // `cents` bends the note (the default bend range is two semitones).
  std::vector<float> note(int bank, int program, int key, double hold, double cents = 0) {
    fluid_synth_system_reset(synth_);
    int channel = bank == 128 ? kDrumChannel : kMelodicChannel;
    if (fluid_synth_program_select(synth_, channel, sfont_, bank, program) != FLUID_OK) return {};
    std::vector<float> out;
    fluid_synth_pitch_bend(synth_, channel, 8192 + static_cast<int>(std::lround(cents / 200.0 * 8192.0)));
    fluid_synth_noteon(synth_, channel, key, 100);
    render(out, static_cast<size_t>(hold * kRate));
    fluid_synth_noteoff(synth_, channel, key);
    // Render on until the voices are gone, at most 1 s past the longest sample.
    const size_t limit = static_cast<size_t>((kMaxSeconds + 1.0) * kRate);
    while (out.size() < limit && fluid_synth_get_active_voice_count(synth_) > 0) render(out, 1024);
    return out;
  }

 private:
  void render(std::vector<float>& out, size_t frames) {
    float left[1024], right[1024];
    while (frames > 0) {
      int n = static_cast<int>(std::min<size_t>(frames, 1024));
      fluid_synth_write_float(synth_, n, left, 0, 1, right, 0, 1);
      for (int i = 0; i < n; ++i) out.push_back(0.5f * (left[i] + right[i]));
      frames -= n;
    }
  }

  fluid_settings_t* settings_ = nullptr;
  fluid_synth_t* synth_ = nullptr;
  int sfont_ = FLUID_FAILED;
};

// Cuts leading silence and the decayed tail, limits to 3 s, fades the end and
// scales to the common peak. An empty result means the note made no sound.
std::vector<float> shape(const std::vector<float>& raw) {
  float peak = 0;
  for (float x : raw) peak = std::max(peak, std::fabs(x));
  if (peak < 1e-6f) return {};
  const float threshold = peak * 0.001f;  // -60 dB below the peak
  size_t start = 0;
  while (start < raw.size() && std::fabs(raw[start]) < threshold) ++start;
  size_t end = raw.size();
  while (end > start && std::fabs(raw[end - 1]) < threshold) --end;
  const size_t maxFrames = static_cast<size_t>(kMaxSeconds * kRate);
  bool cut = end - start > maxFrames;
  end = std::min(end, start + maxFrames);
  std::vector<float> out(raw.begin() + start, raw.begin() + end);
  // Fade-out: 10 ms after a natural decay, 250 ms when the sound is cut at 3 s.
  size_t fade = std::min(out.size(), static_cast<size_t>((cut ? 0.25 : 0.01) * kRate));
  for (size_t i = 0; i < fade; ++i) {
    float g = static_cast<float>(i) / static_cast<float>(fade);
    out[out.size() - 1 - i] *= g * g;
  }
  const float gain = kPeak / peak;
  for (float& x : out) x *= gain;
  return out;
}

bool writeCaf(const std::string& path, const std::vector<float>& samples) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 1;
  info.format = SF_FORMAT_CAF | SF_FORMAT_PCM_16 | SF_ENDIAN_LITTLE;
  std::string temp = path + ".tmp";
  SNDFILE* f = sf_open(temp.c_str(), SFM_WRITE, &info);
  if (!f) {
    std::fprintf(stderr, "kitsamples: cannot write %s: %s\n", temp.c_str(), sf_strerror(nullptr));
    return false;
  }
  sf_command(f, SFC_SET_CLIPPING, nullptr, SF_TRUE);
  sf_count_t written = sf_writef_float(f, samples.data(), static_cast<sf_count_t>(samples.size()));
  sf_close(f);
  if (written != static_cast<sf_count_t>(samples.size()) || std::rename(temp.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "kitsamples: cannot write %s\n", path.c_str());
    return false;
  }
  return true;
}

// The finished sample of a note (see shape), rendered with a pitch bend that
// puts its fundamental on its key: the bend is corrected by the offset measured
// on the finished sample until it is within a cent (or the attempts run out,
// keeping the closest). Sounds without a steady fundamental stay unbent.
std::vector<float> tunedSample(Renderer& r, const SustainPitch& pitch, int program, int key, double hold) {
  constexpr double kCloseEnough = 1.0;
  constexpr int kAttempts = 4;
  double bend = 0;
  std::vector<float> samples = shape(r.note(0, program, key, hold)), best = samples;
  double bestError = 1e9;
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    const auto reading = pitch.measure(samples, key);
    if (!reading) break;
    if (std::fabs(reading->cents) < bestError) {
      bestError = std::fabs(reading->cents);
      best = samples;
    }
    if (bestError < kCloseEnough || attempt + 1 == kAttempts) break;
    bend -= reading->cents;
    samples = shape(r.note(0, program, key, hold, bend));
  }
  return best;
}

bool renderSample(Renderer& r, const SustainPitch& pitch, const std::string& path, int bank, int program,
                  int key, double hold) {
  std::vector<float> samples =
      bank == 128 ? shape(r.note(bank, program, key, hold)) : tunedSample(r, pitch, program, key, hold);
  if (samples.empty()) {
    std::fprintf(stderr, "kitsamples: silent note %d of bank %d program %d for %s\n", key, bank, program,
                 path.c_str());
    return false;
  }
  return writeCaf(path, samples);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kitsamples <soundfont.sf2> <output folder>\n");
    return 2;
  }
  Renderer renderer(argv[1]);
  if (!renderer.ok()) {
    std::fprintf(stderr, "kitsamples: cannot load sound font %s\n", argv[1]);
    return 1;
  }
  const SustainPitch pitch(kRate);
  const std::string folder = argv[2];
  std::set<std::string> done;
  for (const KitSound& kit : kKits) {
    if (!done.insert(kit.ref).second) continue;
    for (int n = 0; n < 6; ++n) {
      std::string path = folder + "/" + kit.ref + "_" + std::to_string(n + 1) + ".caf";
      if (!renderSample(renderer, pitch, path, kit.bank, kit.program, kit.notes[n], kit.hold)) return 1;
    }
  }
  if (!renderSample(renderer, pitch, folder + "/metronome.caf", 128, Standard, kMetronomeNote, 0.1)) return 1;
  return 0;
}
