// The varispeed group filter, rendered through the audio controller on the
// offline back end: pitch by zero crossings, exact pass-through at rate 1, the
// input frames it consumes at each rate, chaining, and the group volume after it.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "platform/audio/AudioBuffers.h"
#include "platform/audio/AudioController.h"
#include "platform/audio/OfflineAudioBackend.h"
#include "platform/audio/VarispeedFilter.h"

namespace {

// Serves both as the sine's sample rate and as the divisor that turns a frame count into seconds,
// so 44100 rendered frames count as one second in the pitch checks.
constexpr double kRate = 44100.0;

// A sine of `hz` that keeps its phase across blocks and counts the frames it rendered.
struct SineChannel : tarvo::AudioChannel {
  explicit SineChannel(double hz) : hz(hz) {}
  double hz;
  // The phase comes from this count, not from the position passed to render, so the sine stays
  // continuous however many frames each call asks for.
  uint64_t rendered = 0;
  void render(uint64_t, float* l, float* r, uint32_t frames) override {
    for (uint32_t i = 0; i < frames; ++i) {
      // A small phase offset keeps samples off exact zero.
      l[i] = r[i] = static_cast<float>(std::sin(2.0 * M_PI * hz * static_cast<double>(rendered + i) / kRate + 0.25));
    }
    // Advanced only after the loop, because the loop adds i to the count at the start of the
    // block.
    rendered += frames;
  }
};

// Sample i is i + 1 (exact in float for the lengths used here).
struct CounterChannel : tarvo::AudioChannel {
  // Tests also read this as the number of input frames taken from the channel so far.
  uint64_t rendered = 0;
  void render(uint64_t, float* l, float* r, uint32_t frames) override {
    // Starting at 1 keeps the first frame distinct from silence. The longest run here takes about
    // 80,000 frames, far below 2^24, where float stops holding every integer.
    for (uint32_t i = 0; i < frames; ++i) l[i] = r[i] = static_cast<float>(rendered + i + 1);
    rendered += frames;
  }
};

// Counts sign changes between neighbouring samples, with zero taken as positive. A crossing
// between two separately rendered buffers is not counted, and fewer than two samples give 0.
int zeroCrossings(const float* x, uint32_t n) {
  int c = 0;
  for (uint32_t i = 1; i < n; ++i) c += (x[i - 1] < 0.0f) != (x[i] < 0.0f);
  return c;
}

class Varispeed : public ::testing::Test {
 protected:
  // Not owned: it points into the back end that the controller holds, so it is usable only while
  // the controller lives.
  tarvo::OfflineAudioBackend* backend = nullptr;
  std::unique_ptr<tarvo::AudioController> controller;
  std::shared_ptr<tarvo::ChannelGroup> group;

  void SetUp() override {
    auto b = std::make_unique<tarvo::OfflineAudioBackend>();
    // The raw pointer must be taken before the move below, which leaves b empty.
    backend = b.get();
    controller = std::make_unique<tarvo::AudioController>(std::move(b));
    std::string error;
    // The controller is already running when a test adds its channels and filters.
    ASSERT_TRUE(controller->start(&error)) << error;
    group = controller->createGroup();
  }

  // Renders `frames` frames in device buffers of `buffer` frames.
  tarvo::AudioBuffers render(uint32_t frames, uint32_t buffer = 512) {
    tarvo::AudioBuffers out(frames);
    // The last pull may be shorter: 5000 frames in buffers of 700 make seven full pulls and one of
    // 100. The buffer must be above zero, or the loop would not advance. Successive calls continue
    // the same stream, they do not restart it.
    for (uint32_t done = 0; done < frames; done += buffer) {
      const uint32_t n = std::min(buffer, frames - done);
      backend->pull(out.left() + done, out.right() + done, n);
    }
    return out;
  }
};

// When cents is set, value is a pitch shift and the rate is 2^(value / 1200); otherwise value is
// the rate itself. The expected frequency is 441 Hz times that rate.
struct PitchCase {
  const char* name;
  bool cents;
  float value;
  double expectedHz;
};

class VarispeedPitch : public Varispeed, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(VarispeedPitch, ASine441ComesOutAtTheRateTimesItsFrequency) {
  const PitchCase c = GetParam();
  controller->addChannel(*group, std::make_shared<SineChannel>(441.0));
  auto filter = std::make_shared<tarvo::VarispeedFilter>();
  if (c.cents)
    filter->setPlaybackCents(c.value);
  else
    filter->setPlaybackRate(c.value);
  controller->addGroupFilter(*group, filter);

  render(4096);  // settle
  const uint32_t n = 44100;
  // One second of output: at rate 2 the sine is at 882 Hz, so 2 * 882 * 44100 / 44100 gives 1764
  // expected crossings.
  auto out = render(n);
  // A sine of f Hz crosses zero 2 f times a second.
  const double expected = 2.0 * c.expectedHz * n / kRate;
  // The window starts and ends at an arbitrary phase, so the count may differ by a crossing or so
  // from the ideal one.
  EXPECT_NEAR(zeroCrossings(out.left(), n), expected, 2.0);
  EXPECT_NEAR(zeroCrossings(out.right(), n), expected, 2.0);
}

INSTANTIATE_TEST_SUITE_P(Table, VarispeedPitch,
                         ::testing::Values(PitchCase{"rate1", false, 1.0f, 441.0},
                                           PitchCase{"rate2", false, 2.0f, 882.0},
                                           PitchCase{"rateHalf", false, 0.5f, 220.5},
                                           PitchCase{"rate1_5", false, 1.5f, 661.5},
                                           PitchCase{"centsOctaveUp", true, 1200.0f, 882.0},
                                           PitchCase{"centsOctaveDown", true, -1200.0f, 220.5},
                                           PitchCase{"centsZero", true, 0.0f, 441.0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The baseline for the pitch cases: it checks the source and the counting without a filter in the
// path.
TEST_F(Varispeed, WithoutAFilterTheSineKeepsItsFrequency) {
  controller->addChannel(*group, std::make_shared<SineChannel>(441.0));
  auto out = render(44100);
  EXPECT_NEAR(zeroCrossings(out.left(), 44100), 882.0, 2.0);
}

TEST_F(Varispeed, RateOnePassesTheInputThroughUnchanged) {
  controller->addChannel(*group, std::make_shared<CounterChannel>());
  controller->addGroupFilter(*group, std::make_shared<tarvo::VarispeedFilter>());
  // 700 does not divide 5000, and a frame lost or repeated at a buffer edge would shift every
  // later value, which the exact comparison catches.
  auto out = render(5000, 700);
  for (uint32_t i = 0; i < 5000; ++i) {
    ASSERT_EQ(out.left()[i], static_cast<float>(i + 1)) << i;
    ASSERT_EQ(out.right()[i], static_cast<float>(i + 1)) << i;
  }
}

TEST_F(Varispeed, RateTwoReadsEveryOtherInputFrame) {
  controller->addChannel(*group, std::make_shared<CounterChannel>());
  auto filter = std::make_shared<tarvo::VarispeedFilter>();
  filter->setPlaybackRate(2.0f);
  controller->addGroupFilter(*group, filter);
  auto out = render(3000, 1500);
  // Output i reads input position 2 * i, whose sample is 2 * i + 1: the output runs 1, 3, 5. Frame
  // 1500, the first of the second buffer, must be 3001.
  for (uint32_t i = 0; i < 3000; ++i) ASSERT_EQ(out.left()[i], static_cast<float>(2 * i + 1)) << i;
}

TEST_F(Varispeed, RateHalfInterpolatesBetweenInputFrames) {
  controller->addChannel(*group, std::make_shared<CounterChannel>());
  auto filter = std::make_shared<tarvo::VarispeedFilter>();
  filter->setPlaybackRate(0.5f);
  controller->addGroupFilter(*group, filter);
  auto out = render(3000, 256);
  // Output 1 falls at input position 0.5, halfway between samples 1 and 2, and must be 1.5. The
  // fraction has to carry over from one 256-frame buffer to the next.
  for (uint32_t i = 0; i < 3000; ++i) ASSERT_FLOAT_EQ(out.left()[i], 1.0f + 0.5f * static_cast<float>(i)) << i;
}

struct ConsumptionCase {
  float rate;
  uint32_t buffer;  // device buffer; above 1,024 the controller renders in sub-blocks
};

class VarispeedConsumption : public Varispeed, public ::testing::WithParamInterface<ConsumptionCase> {};

TEST_P(VarispeedConsumption, ConsumesRateTimesTheFramesItWrites) {
  const auto c = GetParam();
  auto source = std::make_shared<CounterChannel>();
  controller->addChannel(*group, source);
  auto filter = std::make_shared<tarvo::VarispeedFilter>();
  filter->setPlaybackRate(c.rate);
  controller->addGroupFilter(*group, filter);
  const uint32_t frames = 20000;
  auto out = render(frames, c.buffer);
  // The last frame written reads input position rate * (frames - 1) and the frame
  // after it; beyond that it reads ahead at most a few frames.
  const double consumed = static_cast<double>(c.rate) * frames;
  // The lower bound equals rate * (frames - 1) + 1, the least input that reaches the last position
  // read. At rate 4 the last position is 79996, so the count must lie between 79997 and 80004.
  EXPECT_GE(static_cast<double>(source->rendered), consumed - c.rate + 1.0);
  EXPECT_LE(static_cast<double>(source->rendered), consumed + 4.0);
  // Output frame i reads input position i * rate: sample value 1 + i * rate.
  for (uint32_t i = 0; i < frames; i += 997)
    EXPECT_NEAR(out.left()[i], 1.0 + static_cast<double>(i) * c.rate, 1e-3 * (1.0 + i * c.rate)) << i;
}

// The buffer of one frame makes 20,000 separate pulls, so position kept between pulls is tested at
// its hardest.
INSTANTIATE_TEST_SUITE_P(Table, VarispeedConsumption,
                         ::testing::Values(ConsumptionCase{0.25f, 256}, ConsumptionCase{0.5f, 2048},
                                           ConsumptionCase{1.0f, 2048}, ConsumptionCase{1.37f, 333},
                                           ConsumptionCase{2.0f, 4096}, ConsumptionCase{3.3f, 1024},
                                           ConsumptionCase{4.0f, 4096}, ConsumptionCase{4.0f, 1}));

TEST_F(Varispeed, TwoFiltersChainAndTheGroupVolumeAppliesAfterThem) {
  auto source = std::make_shared<SineChannel>(441.0);
  controller->addChannel(*group, source);
  auto first = std::make_shared<tarvo::VarispeedFilter>();
  auto second = std::make_shared<tarvo::VarispeedFilter>();
  first->setPlaybackRate(2.0f);
  second->setPlaybackRate(0.5f);
  controller->addGroupFilter(*group, first);
  controller->addGroupFilter(*group, second);
  EXPECT_EQ(group->filterCount(), 2u);
  // The source swings to full scale, so this volume should give a peak of about 0.5 below.
  group->setVolume(0.5f);
  render(4096);
  auto out = render(44100);
  EXPECT_NEAR(zeroCrossings(out.left(), 44100), 882.0, 2.0);  // x2 then x0.5
  float peak = 0;
  for (uint32_t i = 0; i < 44100; ++i) peak = std::max(peak, std::fabs(out.left()[i]));
  EXPECT_NEAR(peak, 0.5f, 0.01f);

  // Changes the rate of a filter already in the chain. 441 Hz times 4 is 1764 Hz, or 3528
  // crossings a second; the block rendered next is discarded so that the count covers only the new
  // rate.
  second->setPlaybackRate(2.0f);  // x4 now
  render(4096);
  out = render(44100);
  EXPECT_NEAR(zeroCrossings(out.left(), 44100), 4.0 * 882.0, 4.0);
}

TEST_F(Varispeed, RemovingTheFilterRestoresTheDirectPath) {
  auto source = std::make_shared<CounterChannel>();
  controller->addChannel(*group, source);
  auto filter = std::make_shared<tarvo::VarispeedFilter>();
  filter->setPlaybackRate(2.0f);
  controller->addGroupFilter(*group, filter);
  render(1000);
  controller->removeGroupFilter(*group, filter);
  EXPECT_EQ(group->filterCount(), 0u);
  controller->removeGroupFilter(*group, filter);  // not there any more: nothing
  // Taken from the source rather than computed, since at rate 2 the filter has consumed about 2000
  // frames, possibly with some read ahead. The direct path must go on from the source's next frame
  // and take exactly one input frame per output frame.
  const uint64_t before = source->rendered;
  auto out = render(1000);
  EXPECT_EQ(source->rendered - before, 1000u);
  EXPECT_EQ(out.left()[0], static_cast<float>(before + 1));
}

// The last field is the rate expected after the setting, whichever setter was used.
struct RateSetting {
  bool cents;
  float value;
  float rate;
};

class VarispeedSettings : public ::testing::TestWithParam<RateSetting> {};

TEST_P(VarispeedSettings, RatesAndCentsAreClampedAndNaNIsIgnored) {
  const auto c = GetParam();
  tarvo::VarispeedFilter f;
  // A start value that is neither the neutral rate nor a limit shows that NaN leaves the old rate
  // in place, rather than resetting or clamping it.
  f.setPlaybackRate(1.5f);
  if (c.cents)
    f.setPlaybackCents(c.value);
  else
    f.setPlaybackRate(c.value);
  EXPECT_FLOAT_EQ(f.playbackRate(), c.rate);
  // The cents read back must follow the clamped rate, not the request: a rate of 10 becomes 4,
  // which reads as 2400 cents.
  EXPECT_NEAR(f.playbackCents(), 1200.0 * std::log2(c.rate), 1e-2);
}

// Rates are held to 0.25 to 4, two octaves either way. Zero and negative rates end at the lower
// limit, infinity at the upper, and 600 cents gives 2^0.5, about 1.414.
INSTANTIATE_TEST_SUITE_P(Table, VarispeedSettings,
                         ::testing::Values(RateSetting{false, 2.0f, 2.0f}, RateSetting{false, 10.0f, 4.0f},
                                           RateSetting{false, 0.0f, 0.25f}, RateSetting{false, -3.0f, 0.25f},
                                           RateSetting{false, NAN, 1.5f}, RateSetting{false, INFINITY, 4.0f},
                                           RateSetting{true, 1200.0f, 2.0f}, RateSetting{true, -1200.0f, 0.5f},
                                           RateSetting{true, 600.0f, 1.41421356f},
                                           RateSetting{true, 9000.0f, 4.0f}, RateSetting{true, -9000.0f, 0.25f},
                                           RateSetting{true, NAN, 1.5f}));

}  // namespace
