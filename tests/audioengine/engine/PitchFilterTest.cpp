// The engine's pitch filter: a varispeed on the voice group, switched on and off,
// its value mapped by the sequencer's step-recording mode, heard through the
// offline back end, kept across a rebuild of the graph.
#include <gtest/gtest.h>

#include <cmath>

#include "audioengine/EngineFixture.h"

using namespace enginetest;

namespace {

// The override reads the field at each query, so a test can change the mode on a running engine.
struct RecordModeCollaborators : FakeCollaborators {
  int64_t recordMode = 0;
  int64_t sequencerRecordMode() const override { return recordMode; }
};

// Counts sign changes between neighbours, taking 0 as non-negative: -1, 0, 0, 1 counts once. A
// sine of f Hz gives about 2f a second, and fewer than two samples give 0.
int zeroCrossings(const float* x, uint32_t n) {
  int c = 0;
  for (uint32_t i = 1; i < n; ++i) c += (x[i - 1] < 0.0f) != (x[i] < 0.0f);
  return c;
}

// A period is exactly 100 frames, and the 0.25 phase keeps every sample off zero, so each has a
// clear sign for zeroCrossings.
float sine441(int, int i) { return static_cast<float>(std::sin(2.0 * M_PI * 441.0 * i / 44100.0 + 0.25)); }

class PitchFilter : public EngineTest {
 protected:
  RecordModeCollaborators modeCollab;
  AudioEngine& start() {
    AudioEngine::resetForTests();
    AudioEngine& e = startEngineKeepingWiring();
    // Set after the start, so a test that needs another mode must change recordMode before it sets
    // the pitch value.
    e.setCollaborators(&modeCollab);
    return e;
  }
};

}  // namespace

TEST_F(PitchFilter, SwitchingItOnAddsOneFilterToTheVoiceGroupAndOffRemovesIt) {
  AudioEngine& e = start();
  EXPECT_EQ(e.pitchFilter(), nullptr);
  e.setPitchFXVal(1.0f);  // no filter: nothing
  EXPECT_EQ(e.pitchFilter(), nullptr);
  EXPECT_EQ(e.audioChannelsGroup()->filterCount(), 0u);

  e.setPitchFX(true);
  ASSERT_NE(e.pitchFilter(), nullptr);
  EXPECT_FLOAT_EQ(e.pitchFilter()->playbackRate(), 1.0f);
  // Kept to show that switching on again leaves the same filter in place instead of making
  // another.
  tarvo::VarispeedFilter* first = e.pitchFilter();
  e.setPitchFX(true);  // already on
  EXPECT_EQ(e.pitchFilter(), first);
  EXPECT_EQ(e.audioChannelsGroup()->filterCount(), 1u);
  EXPECT_EQ(e.mainGroup()->filterCount(), 0u);

  e.setPitchFX(false);
  EXPECT_EQ(e.pitchFilter(), nullptr);
  EXPECT_EQ(e.audioChannelsGroup()->filterCount(), 0u);
  e.setPitchFX(false);  // already off
  EXPECT_EQ(e.audioChannelsGroup()->filterCount(), 0u);
}

TEST_F(PitchFilter, BeforeTheGraphExistsItCannotBeSwitchedOn) {
  // Taken without start(), so there is no voice group yet to put a filter on.
  AudioEngine& e = AudioEngine::instance();
  e.setPitchFX(true);
  EXPECT_EQ(e.pitchFilter(), nullptr);
}

struct ValueCase {
  int64_t recordMode;
  float v;
  float rate;
};

class PitchFilterValue : public PitchFilter, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(PitchFilterValue, TheValueMapsToARateOrToCentsByRecordMode) {
  const auto c = GetParam();
  AudioEngine& e = start();
  modeCollab.recordMode = c.recordMode;
  e.setPitchFX(true);
  e.setPitchFXVal(c.v);
  // Both formulas come to the same exponent. For v = 0.625 mode 1 gives 2v - 1 = 0.25, and the
  // other modes give 300 cents, 300 / 1200 = 0.25, so the rate is 1.18920712 either way.
  EXPECT_NEAR(e.pitchFilter()->playbackRate(), c.rate, 1e-5);
}

// Mode 1: rate 2^(2v - 1). Otherwise cents (4800 v - 2400) / 2: 2^((4v - 2) / 2).
INSTANTIATE_TEST_SUITE_P(Table, PitchFilterValue,
                         ::testing::Values(ValueCase{1, 0.0f, 0.5f}, ValueCase{1, 0.5f, 1.0f},
                                           ValueCase{1, 1.0f, 2.0f}, ValueCase{1, 0.75f, 1.41421356f},
                                           ValueCase{0, 0.0f, 0.5f}, ValueCase{0, 0.5f, 1.0f},
                                           ValueCase{0, 1.0f, 2.0f}, ValueCase{0, 0.25f, 0.70710678f},
                                           ValueCase{2, 1.0f, 2.0f}, ValueCase{2, 0.625f, 1.18920712f},
                                           ValueCase{1, 0.625f, 1.18920712f}));

TEST_F(PitchFilter, AVoiceOf441HzIsHeardAt882WithTheFilterAtTheTop) {
  // Two seconds are just enough for the three renders below: 44,100 source frames at rate 2, then
  // 22,050 twice at rate 1, 88,200 in all. Longer renders would need a longer sample.
  writeSample(bundle / "sine441.caf", 88200, sine441);
  AudioEngine& e = start();
  e.loadAudioData(0, "sine441", {});
  e.setPitchFX(true);
  e.setPitchFXVal(1.0f);  // +1200 cents
  e.playSound(0, 1, 1, 1, 0.5f, false, false);
  const uint32_t n = 22050;
  auto out = render(n);
  // Skip the note's first block; half a second at 882 Hz crosses zero 882 times.
  EXPECT_NEAR(zeroCrossings(out.left() + 1024, n - 1024), 2.0 * 882.0 * (n - 1024) / 44100.0, 3.0);

  e.setPitchFXVal(0.5f);  // rate 1
  out = render(n);
  EXPECT_NEAR(zeroCrossings(out.left(), n), 2.0 * 441.0 * n / 44100.0, 3.0);

  // No new note is played, so the voice already sounding must carry on at the file's own pitch
  // once the filter is gone.
  e.setPitchFX(false);
  out = render(n);
  EXPECT_NEAR(zeroCrossings(out.left(), n), 2.0 * 441.0 * n / 44100.0, 3.0);
}

TEST_F(PitchFilter, ItStaysOnAcrossARebuildOfTheGraph) {
  AudioEngine& e = start();
  e.setPitchFX(true);
  e.setPitchFXVal(1.0f);
  e.audioSession().mediaServicesWereReset();
  // Asked for again after the reset, because the rebuild may have made a new filter and an older
  // pointer could dangle.
  ASSERT_NE(e.pitchFilter(), nullptr);
  EXPECT_EQ(e.audioChannelsGroup()->filterCount(), 1u);
  EXPECT_FLOAT_EQ(e.pitchFilter()->playbackRate(), 2.0f);
  e.setPitchFX(false);
  EXPECT_EQ(e.audioChannelsGroup()->filterCount(), 0u);
}

TEST_F(PitchFilter, SwitchingItOffWhileTornDownLeavesItOffAfterTheRebuild) {
  AudioEngine& e = start();
  e.setPitchFX(true);
  e.stopEngine();
  e.teardownEngine();
  // With the graph down there is no filter to remove, so the call has to change the remembered
  // switch that buildEngine goes by.
  e.setPitchFX(false);
  e.buildEngine();
  EXPECT_EQ(e.pitchFilter(), nullptr);
  EXPECT_EQ(e.audioChannelsGroup()->filterCount(), 0u);
}
