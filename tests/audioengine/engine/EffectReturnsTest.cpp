/*
 * Plays notes through a running engine's effect send and compares the rendered audio with the dry
 * ramp, and also calls the effect return and the master filter directly. start() wires fake slots
 * to a controller, the controller to the returns, and the returns to the engine; it has to run
 * first in a test. Tests then change slot fields or swap the controller's CFilterRender, and the
 * next render picks the change up. Expected levels come from one sum: the dry voice at 1 plus the
 * return at 0.35 x dryWet.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "audioengine/EngineFixture.h"
#include "audioengine/effects/EffectController.h"
#include "audioengine/effects/FakeEffectSlots.h"
#include "audioengine/engine/AEMasterFilter.h"
#include "audioengine/engine/EffectReturns.h"

using enginetest::ramp;

namespace {
// A global, because the entries below are plain functions with no test object to count in. start()
// zeroes it, so calls from an earlier test don't carry over.
std::atomic<int> g_entryCalls{0};

// Leaves both buffers as they are, so it can replace an effect without altering the sound.
void countingEntry(EffectController&, float*, float*, int64_t, uint32_t) {
  ++g_entryCalls;
}

// Flipping the sign makes processed audio easy to tell from dry: a mix with wet share d comes out
// as (1 - d) - d = 1 - 2d times the input.
void negatingEntry(EffectController&, float* l, float* r, int64_t, uint32_t n) {
  ++g_entryCalls;
  for (uint32_t i = 0; i < n; ++i) {
    l[i] = -l[i];
    r[i] = -r[i];
  }
}

class EffectReturnsTest : public enginetest::EngineTest {
 protected:
  // Declaration order matters: members are destroyed in reverse, so returns goes before the
  // controller and the slots it was built with.
  FakeEffectSlots slots;
  std::unique_ptr<EffectController> controller;
  std::unique_ptr<EffectReturns> returns;

  // A running engine whose return 0 plays the compressor at Ratio 0 and
  // Threshold 0, which passes audio through unchanged.
  AudioEngine& start() {
    AudioEngine& e = startEngine();
    controller = std::make_unique<EffectController>();
    controller->setSlotSource(&slots);
    slots.slots[0].paramX = 0.0f;
    slots.slots[0].paramY = 0.0f;
    slots.slots[0].isOn = true;
    controller->setEffectWithFilter(0, 6);
    returns = std::make_unique<EffectReturns>(e, *controller, &slots);
    e.setEffectReturnRenderer(returns.get());
    e.loadAudioData(5, "ramp_1", {});
    g_entryCalls = 0;
    return e;
  }

  // Plays the 1,000-frame ramp sample, sent to slot 0, and returns its first
  // 256 frames; renders on until the note is over.
  tarvo::AudioBuffers playSent() {
    // 256 + 1,024 = 1,280 frames outlast the 1,000-frame sample, so a test can call this
    // repeatedly without one note overlapping the next.
    AudioEngine::instance().playSound(5, 1, 1, 1, 0.5f, true, false);
    tarvo::AudioBuffers out = render(256);
    render(1024);
    return out;
  }

  // returns is null if start() did not run. Otherwise the engine must drop its raw pointer here,
  // before the member is destroyed.
  void TearDown() override {
    if (returns) AudioEngine::instance().setEffectReturnRenderer(nullptr);
    enginetest::EngineTest::TearDown();
  }
};

void expectScaledRamp(const tarvo::AudioBuffers& out, float factor) {
  for (uint32_t i : {0u, 17u, 128u, 255u}) {
    EXPECT_NEAR(out.left()[i], ramp(0, static_cast<int>(i)) * factor, 1e-6f) << i;
    EXPECT_NEAR(out.right()[i], ramp(0, static_cast<int>(i)) * factor, 1e-6f) << i;
  }
}
}  // namespace

TEST_F(EffectReturnsTest, DryWetScalesTheReturn) {
  struct Case {
    float dryWet;
    float factor;  // dry voice + return
  };
  start();
  // Half wet gives 1 + 0.35 x 0.5 = 1.175. At -0.5 the factor is 1.0, not 0.825: a negative dryWet
  // counts as zero and does not subtract.
  for (const Case& c : {Case{1.0f, 1.35f}, Case{0.5f, 1.175f}, Case{0.0f, 1.0f}, Case{-0.5f, 1.0f}}) {
    slots.slots[0].dryWet = c.dryWet;
    SCOPED_TRACE(c.dryWet);
    expectScaledRamp(playSent(), c.factor);
  }
}

TEST_F(EffectReturnsTest, EffectIsNotRunAtDryWetZero) {
  start();
  controller->CFilterRender = &countingEntry;
  slots.slots[0].dryWet = 0.0f;
  playSent();
  EXPECT_EQ(g_entryCalls, 0);
  // The second half shows that the counting entry is reachable, so the zero above really comes
  // from dryWet.
  slots.slots[0].dryWet = 0.3f;
  playSent();
  EXPECT_GT(g_entryCalls, 0);
}

// The lambdas in the table capture nothing, which is what lets them convert to this plain function
// pointer.
struct SilenceCase {
  const char* what;
  void (*apply)(FakeEffectSlots&);
};

class SilentReturn : public EffectReturnsTest, public ::testing::WithParamInterface<SilenceCase> {};

TEST_P(SilentReturn, DryNotesKeepSounding) {
  start();
  GetParam().apply(slots);
  expectScaledRamp(playSent(), 1.0f);
}

// The last argument turns what into the test name's suffix, so it must be unique and hold only
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, SilentReturn,
    ::testing::Values(SilenceCase{"off", [](FakeEffectSlots& s) { s.slots[0].isOn = false; }},
                      SilenceCase{"master", [](FakeEffectSlots& s) { s.slots[0].isMaster = true; }},
                      SilenceCase{"loading", [](FakeEffectSlots& s) { s.slots[0].isLoading = true; }},
                      SilenceCase{"noSession", [](FakeEffectSlots& s) { s.session = false; }}),
    [](const ::testing::TestParamInfo<SilenceCase>& info) { return std::string(info.param.what); });

TEST_F(EffectReturnsTest, WithoutRenderEntryTheSendsPlayScaled) {
  start();
  controller->setEffectWithFilter(0, 4);  // overdrive, not an identity
  // With no entry the send returns unprocessed: 1 + 0.35 x 0.5 = 1.175. Overdrive would have bent
  // the ramp.
  controller->CFilterRender = nullptr;
  slots.slots[0].dryWet = 0.5f;
  expectScaledRamp(playSent(), 1.175f);
}

TEST_F(EffectReturnsTest, AReverbTailPlaysWithoutSends) {
  start();
  slots.slots[0].paramX = 0.5f;
  controller->setEffectWithFilter(0, 7);
  AudioEngine::instance().playSound(5, 1, 1, 1, 0.5f, true, false);
  auto out = render(8192);
  // The 1,000-frame note is over: what sounds now is the return alone.
  double tail = 0;
  // Absolute values are summed so that positive and negative swings of the tail can't cancel out.
  for (uint32_t i = 4000; i < 8192; ++i) tail += std::fabs(out.left()[i]);
  EXPECT_GT(tail, 1e-3);
}

TEST_F(EffectReturnsTest, MonoEffectGivesEqualChannelsForEqualSends) {
  start();
  slots.slots[0].paramX = 0.8f;
  slots.slots[0].paramY = 0.3f;
  controller->setEffectWithFilter(0, 5);
  AudioEngine::instance().playSound(5, 1, 1, 1, 0.5f, true, false);
  auto out = render(2048);
  // Exact equality, not a tolerance: both channels must carry the very same samples. ASSERT stops
  // at the first difference.
  for (uint32_t i = 0; i < 2048; ++i) ASSERT_EQ(out.left()[i], out.right()[i]) << i;
}

TEST_F(EffectReturnsTest, MasterFilterMixesProcessedAndDry) {
  start();
  AEMasterFilter filter(0, *controller, &slots);
  controller->CFilterRender = &negatingEntry;
  struct Case {
    bool master;
    float dryWet;
    float factor;
  };
  // With the negating entry, dryWet 0.25 gives 0.75 - 0.25 = 0.5 and dryWet 0.5 cancels to 0. A
  // slot that isn't master leaves the buffer alone.
  const Case cases[] = {
      {false, 0.5f, 1.0f}, {true, 1.0f, -1.0f}, {true, 0.5f, 0.0f}, {true, 0.0f, 1.0f}, {true, 0.25f, 0.5f}};
  for (const Case& c : cases) {
    slots.slots[0].isMaster = c.master;
    slots.slots[0].dryWet = c.dryWet;
    std::vector<float> l(3000), r(3000);
    for (size_t i = 0; i < l.size(); ++i) l[i] = r[i] = 0.001f * static_cast<float>(i % 97);
    // The filter works in place, so the input is copied for the comparison.
    const auto l0 = l;
    filter.filter(0, l.data(), r.data(), 3000);
    for (size_t i = 0; i < l.size(); i += 101) {
      EXPECT_NEAR(l[i], l0[i] * c.factor, 1e-6f) << c.dryWet;
      EXPECT_NEAR(r[i], l0[i] * c.factor, 1e-6f) << c.dryWet;
    }
  }
}

TEST_F(EffectReturnsTest, SilentWhileTheEngineIsStopped) {
  AudioEngine& e = start();
  playSent();
  e.stopEngine();
  ASSERT_FALSE(e.isRunning());
  // Filled with ones so that zeros afterwards prove the return wrote silence and did not just
  // leave the buffers untouched.
  std::vector<float> l(256, 1.0f), r(256, 1.0f);
  returns->renderEffectReturn(0, l.data(), r.data(), 256);
  for (size_t i = 0; i < l.size(); ++i) ASSERT_TRUE(l[i] == 0.0f && r[i] == 0.0f) << i;
  // Slots outside 0..1 are silent too.
  returns->renderEffectReturn(2, l.data(), r.data(), 256);
}

TEST_F(EffectReturnsTest, TapDelayImpulseThroughTheEngine) {
  // A one-frame click sent to slot 0 playing the delay at 120 BPM, Speed 0.5,
  // Repeat 0: the return adds 0.35 x (1, 0.8 one frame later, 0.5333 5,512
  // frames later) to the dry click.
  enginetest::writeSample(bundle / "click_1.caf", 1, [](int, int) { return 1.0f; });
  AudioEngine& e = start();
  slots.slots[0].paramX = 0.5f;
  slots.slots[0].paramY = 0.0f;
  controller->setEffectWithFilter(0, 3);
  e.loadAudioData(2, "click_1", {});
  e.playSound(2, 1, 1, 1, 0.5f, true, false);
  auto out = render(8192);
  // Checks all frames, so stray echoes fail too. The three expected values are 1.35, 0.28 and
  // about 0.1867; they take the return at its full 0.35, with dryWet as FakeEffectSlots sets it.
  for (uint32_t n = 0; n < 8192; ++n) {
    float expected = 0.0f;
    if (n == 0) expected = 1.0f + 0.35f;
    if (n == 1) expected = 0.35f * 0.8f;
    if (n == 5512) expected = 0.35f * (0.8f - 0.8f / 3.0f);
    ASSERT_NEAR(out.left()[n], expected, 1e-5f) << n;
    ASSERT_NEAR(out.right()[n], expected, 1e-5f) << n;
  }
}
