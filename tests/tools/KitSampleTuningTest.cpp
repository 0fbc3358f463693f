// Every melodic built-in kit plays its six notes C D E F# G# A# in tune: the
// fundamental of each bundled sample, measured over its whole sustain, lies
// within 5 cents of its note's pitch class (the octave a sound font plays a key
// in is the kit's own affair).
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <string>
#include <vector>

#include "SustainPitch.h"
#include "audioengine/kits/KitTestSupport.h"

namespace {

constexpr double kToleranceCents = 5;

std::vector<float> readSamples(const std::string& path, int* rate) {
  SF_INFO info{};
  SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
  if (!f) return {};
  std::vector<float> x(static_cast<size_t>(info.frames) * static_cast<size_t>(info.channels));
  sf_readf_float(f, x.data(), info.frames);
  sf_close(f);
  *rate = info.samplerate;
  if (info.channels != 1) return {};
  return x;
}

using KitSampleTuning = KitFixture;

TEST_F(KitSampleTuning, MelodicSamplesAreWithinFiveCentsOfTheirNotes) {
  MKitManager& kits = MKitManager::instance();
  int melodic = 0;
  for (int kit = 0; kit < MKitManager::builtinKitsCount; ++kit) {
    if (!kits.kitismelodic(kit)) continue;
    ++melodic;
    for (int n = 1; n <= 6; ++n) {
      const std::string name = kits.getkitsrefatindex(kit) + "_" + std::to_string(n);
      SCOPED_TRACE(name);
      int rate = 0;
      const std::vector<float> x =
          readSamples(std::string(TARVO_BUILD_RESOURCES) + "/" + name + ".caf", &rate);
      ASSERT_FALSE(x.empty());
      // Sample n plays pitch class 2(n - 1); the reading is octave-agnostic.
      const auto reading = SustainPitch(rate).measure(x, 60 + 2 * (n - 1));
      ASSERT_TRUE(reading.has_value()) << "no clear fundamental";
      EXPECT_LE(std::fabs(reading->cents), kToleranceCents)
          << reading->cents << " cents over " << reading->windows << " windows";
    }
  }
  EXPECT_GT(melodic, 50);
}

}  // namespace
