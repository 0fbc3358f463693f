// Every effect, at the four corners of its two parameters, fed 10 s of noise
// and then silence: the output stays finite and bounded, and its tail decays.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <tuple>
#include <vector>

#include "EffectTestSupport.h"
#include "audioengine/effects/DenormalFlush.h"
#include "audioengine/effects/EffectController.h"

namespace {
constexpr uint32_t kBuffer = 512;
constexpr size_t kNoiseFrames = 44100 * 10;
constexpr size_t kSilenceFrames = 44100 * 5;
constexpr size_t kWindow = 22050;

struct Levels {
  double noise = 0;      // RMS over the last second of noise
  double earlyTail = 0;  // RMS over the first half second of silence
  double lateTail = 0;   // RMS over the last half second of silence
  double peak = 0;
  bool finite = true;
};

Levels run(int effect, float x, float y) {
  DenormalFlush flush;
  std::unique_ptr<CFX> first = EffectController::getCFilterForEffect(effect, 0);
  std::unique_ptr<CFX> second = EffectController::getCFilterForEffect(effect, 0);
  for (CFX* fx : {first.get(), second.get()}) {
    fx->activate();
    fx->setParam1(x);
    fx->setParam2(y);
    fx->onSwitchedOn();
  }
  effecttest::Noise noise(1234u + static_cast<uint32_t>(effect));
  std::vector<float> l(kBuffer), r(kBuffer);
  Levels lv;
  double noiseSum = 0, earlySum = 0, lateSum = 0;
  const size_t total = kNoiseFrames + kSilenceFrames;
  for (size_t pos = 0; pos < total; pos += kBuffer) {
    for (uint32_t i = 0; i < kBuffer; ++i) {
      const bool sounding = pos + i < kNoiseFrames;
      l[i] = sounding ? noise.next(0.5f) : 0.0f;
      r[i] = sounding ? noise.next(0.5f) : 0.0f;
    }
    if (first->isStereo) {
      first->processStereo(l.data(), r.data(), kBuffer);
    } else {
      first->processMono(l.data(), kBuffer);
      second->processMono(r.data(), kBuffer);
    }
    for (uint32_t i = 0; i < kBuffer; ++i) {
      const size_t n = pos + i;
      const double e = 0.5 * (static_cast<double>(l[i]) * l[i] + static_cast<double>(r[i]) * r[i]);
      if (!std::isfinite(l[i]) || !std::isfinite(r[i])) lv.finite = false;
      lv.peak =
          std::max({lv.peak, static_cast<double>(std::fabs(l[i])), static_cast<double>(std::fabs(r[i]))});
      if (n >= kNoiseFrames - 44100 && n < kNoiseFrames) noiseSum += e;
      if (n >= kNoiseFrames && n < kNoiseFrames + kWindow) earlySum += e;
      if (n >= total - kWindow && n < total) lateSum += e;
    }
  }
  lv.noise = std::sqrt(noiseSum / 44100.0);
  lv.earlyTail = std::sqrt(earlySum / kWindow);
  lv.lateTail = std::sqrt(lateSum / kWindow);
  return lv;
}

class NoiseDecay : public ::testing::TestWithParam<std::tuple<int, int>> {};
}  // namespace

// One case per effect and corner (bit 0: parameter 1, bit 1: parameter 2), so
// the runner can spread them over cores.
TEST_P(NoiseDecay, FiniteAndDecayingAtParameterExtremes) {
  const int effect = std::get<0>(GetParam());
  const float x = (std::get<1>(GetParam()) & 1) ? 1.0f : 0.0f;
  const float y = (std::get<1>(GetParam()) & 2) ? 1.0f : 0.0f;
  const Levels lv = run(effect, x, y);
  SCOPED_TRACE(testing::Message() << "effect " << effect << " x " << x << " y " << y << " noise " << lv.noise
                                  << " early " << lv.earlyTail << " late " << lv.lateTail << " peak "
                                  << lv.peak);
  ASSERT_TRUE(lv.finite);
  EXPECT_LT(lv.peak, 1000.0);
  EXPECT_LE(lv.lateTail, 0.5 * lv.earlyTail + 1e-3 * lv.noise);
}

INSTANTIATE_TEST_SUITE_P(AllEffects, NoiseDecay,
                         ::testing::Combine(::testing::Range(0, EffectController::kEffectCount),
                                            ::testing::Range(0, 4)));
