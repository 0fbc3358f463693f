// Through the offline back end: a kit chosen for the circle family in the
// kits popup is the one a circle ball's note plays.
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>

#include "stage/objects/MObjectBasic.h"
#include "stagetools/kits/KitSetChoice.h"
#include "stagetools/popups/KitsFixture.h"

using namespace tarvo;

namespace {

struct KitsAudioTest : KitsFixture {
  // A circle ball's note and the 3.5 s that follow (every sample is at most 3 s long).
  std::vector<float> note(MObject& ball) {
    stage->playsound(ball, 1.0f);
    std::vector<float> out, l(441), r(441);
    for (int i = 0; i < 350; ++i) {
      AudioEngine::instance().offlineBackend()->pull(l.data(), r.data(), 441);
      out.insert(out.end(), l.begin(), l.end());
    }
    advance(0.5);  // past the note's retrigger window
    return out;
  }
  static double energy(const std::vector<float>& s) {
    double e = 0;
    for (float v : s) e += double(v) * v;
    return e;
  }
  static float maxdifference(const std::vector<float>& a, const std::vector<float>& b) {
    float d = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) d = std::max(d, std::fabs(a[i] - b[i]));
    return d;
  }
  static long frames(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    return long(info.frames);
  }
};

TEST_F(KitsAudioTest, ACircleBallPlaysTheKitSettledOnInTheCircleStrip) {
  auto ball = MObjectBasic::make(stage.get(), 0, 0, cpv(100, 300), stage->physic_transform_ratio);
  stage->objectsadd(ball);
  opennewset();
  const int before = kits().circlekitindex();
  const std::vector<float> old = note(*ball);
  ASSERT_GT(energy(old), 0.01) << "the note sounded";

  flick(0, 1);
  const int chosen = kits().circlekitindex();
  ASSERT_NE(chosen, before);
  const std::string ref = kits().getkitsrefatindex(chosen);
  // The circle slots hold the chosen kit's samples.
  for (int n = 1; n <= 6; ++n)
    EXPECT_EQ(long(AudioEngine::instance().audioData(n - 1)->lengthInFrames()),
              frames(AppPaths::bundlePath(ref + "_" + std::to_string(n), "caf")))
        << n;
  const std::vector<float> chosennote = note(*ball);
  EXPECT_GT(maxdifference(chosennote, old), 0.01f) << "another sound than before";

  // The same note with that kit loaded straight into the circle family.
  KitSetChoice::setkitindex(0, before);
  KitSetChoice::loadkit(0);
  KitSetChoice::setkitindex(0, chosen);
  KitSetChoice::loadkit(0);
  EXPECT_LT(maxdifference(note(*ball), chosennote), 1e-6f);
}

}  // namespace
