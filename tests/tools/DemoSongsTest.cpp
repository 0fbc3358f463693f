// The bundled demo songs, as built into the resources: each one is installed
// and opened on a main stage the way the home page opens it, played for 30 s
// through the offline back end with its sequencer running (physics stepped
// once per 1/60 s, audio pulled in between), and must make sound all through,
// never clip, keep every body inside the stage for the first 10 s, and play
// every melodic note in the key the song is written in. The home page's song
// plays silently on a home stage and keeps its bodies in view.
// With TARVO_DEMO_WAV set to a folder, each render is also written there as WAV;
// with TARVO_DEMO_NOTES set, every note is logged (time, sample slot, pitch).
#include <gtest/gtest.h>
#include <sndfile.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "audioengine/effects/EffectController.h"
#include "audioengine/engine/AudioEngine.h"
#include "audioengine/engine/EngineWiring.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/kits/MScale.h"
#include "audioengine/kits/MScaleManager.h"
#include "audioengine/recording/ExportRecController.h"
#include "audioengine/recording/LiveRecController.h"
#include "audioengine/sequencer/Sequencer.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionManager.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/foundation/AppPaths.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/UserDefaults.h"
#include "stage/song/MSong.h"
#include "stage/song/MSongManager.h"
#include "stage/world/MStage.h"
#include "stage/world/TutorialServices.h"
#include "tools/DemoSongRig.h"

namespace {

using namespace demotest;

constexpr int kSeconds = 30;

const char* const kDemoNames[] = {"0000", "0001", "0002", "0003", "0004", "0005", "0006",
                                  "0007", "0008", "0009", "0010", "0011", "0012", "0013",
                                  "0014", "0015", "0016", "0017", "0018", "0019"};

enum Scale { PentMinor = 0, PentMajor = 1, Balinese = 2, Arabic = 3, Minor = 4, Major = 5 };

// The key each song is written in: its scale and root (semitones above C), or
// the scales its scale object moves between, in the order the object's x
// position picks them. Notes of `bentFamily` are skipped: an LFO bends them
// off the scale on purpose.
struct SongKey {
  const char* name;
  std::vector<std::pair<int, int>> scales;
  int bentFamily = -1;
};

const SongKey kSongKeys[] = {
    {"0000", {{Major, 0}}},
    {"0001", {{PentMinor, 9}}},
    {"0002", {{Balinese, 4}}},
    {"0003", {{Minor, 2}}},
    {"0004", {{PentMajor, 0}, {Minor, 9}, {Major, 5}}},
    {"0005", {{PentMajor, 7}}},
    {"0006", {{Minor, 7}}},
    {"0007", {{PentMinor, 4}}},
    {"0008", {{Arabic, 2}}},
    {"0009", {{Major, 5}}},
    {"0010", {{PentMajor, 5}}},
    {"0011", {{Minor, 9}}},
    {"0012", {{PentMinor, 11}}},
    {"0013", {{Balinese, 9}}},
    {"0014", {{Arabic, 0}}},
    {"0015", {{Major, 10}}},
    {"0016", {{PentMinor, 2}}},
    {"0017", {{PentMajor, 2}}},
    {"0018", {{Minor, 0}}, 1},
    {"0019", {{Major, 7}}},
};

const SongKey& songKey(const std::string& name) {
  for (const SongKey& k : kSongKeys)
    if (name == k.name) return k;
  static const SongKey none{"", {}};
  return none;
}


void writeWav(const std::string& path, const Render& r) {
  SF_INFO info{};
  info.samplerate = kRate;
  info.channels = 2;
  info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
  SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
  if (!f) return;
  std::vector<float> inter(r.left.size() * 2);
  for (size_t i = 0; i < r.left.size(); ++i) {
    inter[2 * i] = r.left[i];
    inter[2 * i + 1] = r.right[i];
  }
  sf_writef_float(f, inter.data(), static_cast<sf_count_t>(r.left.size()));
  sf_close(f);
}

// Checks that every note of a melodic kit falls in the song's key. A melodic
// sample s plays semitone 2s above C, pitched up a semitone (about 1.0595) for
// the odd steps and by octaves in the outer columns.
void expectInKey(const std::string& name, const std::vector<Note>& played) {
  const SongKey& key = songKey(name);
  ASSERT_FALSE(key.scales.empty()) << "no key listed for " << name;
  MKitManager& kits = MKitManager::instance();
  int checked = 0;
  for (const Note& n : played) {
    const int family = n.slot / MKitManager::familySlots;
    if (n.slot < 0 || family == key.bentFamily || !kits.kitismelodicforshapetype(family)) continue;
    const double semitones = 12 * std::log2(static_cast<double>(n.pitch));
    const double step = std::round(semitones);
    ASSERT_NEAR(semitones, step, 0.1) << "note at " << n.time << " s is off the semitone grid";
    const int pitchClass =
        ((2 * (n.slot % MKitManager::familySlots) + static_cast<int>(step)) % 12 + 12) % 12;
    ASSERT_GE(n.scaleIndex, 0);
    const auto [scale, root] = key.scales[static_cast<size_t>(n.scaleIndex) % key.scales.size()];
    const MScale written(scale, root);
    std::set<int> inKey;
    for (int interval : written.intervals()) inKey.insert((interval + root) % 12);
    EXPECT_TRUE(inKey.count(pitchClass))
        << "pitch class " << pitchClass << " at " << n.time << " s (slot " << n.slot << ", pitch " << n.pitch
        << ") is not in scale " << scale << " on root " << root;
    ++checked;
  }
  EXPECT_GT(checked, 20) << "too few melodic notes to tell the key";
}

class DemoSongPlay : public ::testing::TestWithParam<const char*> {};

TEST_P(DemoSongPlay, PlaysThirtySecondsInKeyWithoutClippingOrEscapes) {
  DemoSongRig rig;
  ASSERT_TRUE(rig.open(GetParam(), 0));
  Render r = rig.play(kSeconds);
  if (const char* dir = std::getenv("TARVO_DEMO_WAV"))
    writeWav(std::string(dir) + "/" + GetParam() + ".wav", r);
  RecordProperty("notes", r.notes);
  RecordProperty("bounds_removed", r.boundsRemoved);

  EXPECT_LT(r.peak, 0.99f) << "the mix clips";
  ASSERT_EQ(r.windowRms.size(), 6u);
  for (size_t w = 0; w < r.windowRms.size(); ++w)
    EXPECT_GT(r.windowRms[w], 0.002f) << "silent from " << 5 * w << " s";
  EXPECT_EQ(r.boundsRemovedIn10s, 0) << "bodies left the stage in the first 10 s";
  EXPECT_GT(r.bodiesAt10s, 0u);
  EXPECT_GT(r.notes, 60) << "fewer than two notes a second";
  expectInKey(GetParam(), r.played);
}

INSTANTIATE_TEST_SUITE_P(Bundle, DemoSongPlay, ::testing::ValuesIn(kDemoNames),
                         [](const ::testing::TestParamInfo<const char*>& i) {
                           return std::string("Song") + i.param;
                         });

TEST(DemoSongHome, PlaysSilentlyAndKeepsItsBodiesInView) {
  DemoSongRig rig;
  ASSERT_TRUE(rig.open("homestage", 1));
  Render r = rig.play(kSeconds);
  EXPECT_EQ(r.peak, 0.0f) << "the home stage makes no sound";
  EXPECT_EQ(r.boundsRemoved, 0);
  MStage& stage = rig.stage();
  ASSERT_FALSE(stage.objects().empty());
  const double halfW = 512 / stage.zoom_ratio, halfH = 384 / stage.zoom_ratio;
  for (const auto& o : stage.objects()) {
    cpVect p = cpBodyGetPosition(o->body);
    EXPECT_LT(std::fabs(p.x - 512), halfW) << "object " << o->ID << " left the picture";
    EXPECT_LT(std::fabs((768 - p.y) - 384), halfH) << "object " << o->ID << " left the picture";
  }
}

// Every demo song differs from the others in kit set, scale and tempo, and
// has its double-resolution screenshot.
TEST(DemoSongBundle, EachSongIsLockedWithItsOwnSoundAndAScreenshot) {
  std::set<int> kitsets;
  std::set<std::pair<int, int>> scales;
  std::set<float> tempos;
  for (const char* name : kDemoNames) {
    SCOPED_TRACE(name);
    std::string error;
    auto song = MSongManager::readsong(std::string(TARVO_BUILD_RESOURCES) + "/" + name, &error);
    ASSERT_NE(song, nullptr) << error;
    EXPECT_TRUE(song->locked) << "a demo opens locked, in full screen";
    kitsets.insert(song->setkitindex);
    ASSERT_NE(song->defaultscale, nullptr);
    scales.insert({song->defaultscale->scale(), song->defaultscale->rootnote()});
    auto session = song->takesession();
    ASSERT_NE(session, nullptr);
    tempos.insert(session->bpm());
    EXPECT_GE(song->mobjects.size(), 5u);
    const fs::path shot = fs::path(TARVO_BUILD_RESOURCES) / (std::string(name) + "@2x.jpg");
    ASSERT_TRUE(fs::exists(shot));
    EXPECT_GT(fs::file_size(shot), 10000u);
  }
  EXPECT_EQ(kitsets.size(), 20u);
  EXPECT_EQ(scales.size(), 20u);
  EXPECT_EQ(tempos.size(), 20u);
  EXPECT_TRUE(fs::exists(fs::path(TARVO_BUILD_RESOURCES) / "homestage"));
}

}  // namespace
