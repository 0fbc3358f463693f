// The audio graph rendered through the offline back end: mixing, group gains,
// render order, block splitting, filters, receivers and deferred release.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/audio/AudioBuffers.h"
#include "platform/audio/AudioController.h"
#include "platform/audio/OfflineAudioBackend.h"

using namespace tarvo;

namespace {

// Writes a constant and records the order and size of its render calls.
class ConstantChannel : public AudioChannel {
 public:
  // The order vector is borrowed and may be null, in which case no id is recorded; a vector that
  // is passed must outlive the last render call.
  ConstantChannel(float l, float r, int id, std::vector<int>* order) : l_(l), r_(r), id_(id), order_(order) {}
  void render(uint64_t, float* left, float* right, uint32_t frames) override {
    for (uint32_t i = 0; i < frames; ++i) {
      left[i] = l_;
      right[i] = r_;
    }
    if (order_) order_->push_back(id_);
    // One entry for each call, so a test can read back how a long buffer was cut up.
    blocks.push_back(frames);
  }
  std::vector<uint32_t> blocks;

 private:
  float l_, r_;
  int id_;
  std::vector<int>* order_;
};

// The doubling is not hidden by a gain of one, so a level of 0.25 read as 0.5 proves that the
// filter ran before the reader and ran once.
class DoubleFilter : public BlockFilter {
 public:
  void filter(uint64_t, float* l, float* r, uint32_t n) override {
    for (uint32_t i = 0; i < n; ++i) {
      l[i] *= 2;
      r[i] *= 2;
    }
  }
};

class Capture : public OutputReceiver {
 public:
  // Frames add up over the calls while first is overwritten, so it holds the start of the latest
  // block. Reading l[0] needs a block of at least one frame.
  void receive(uint64_t, const float* l, const float*, uint32_t n) override {
    frames += n;
    first = l[0];
  }
  uint32_t frames = 0;
  float first = 0;
};

class Timing : public TimingReceiver {
 public:
  void timing(uint64_t host, uint32_t frames) override { calls.push_back({host, frames}); }
  std::vector<std::pair<uint64_t, uint32_t>> calls;
};

struct Rig {
  OfflineAudioBackend* backend;
  std::unique_ptr<AudioController> controller;
  Rig() {
    auto b = std::make_unique<OfflineAudioBackend>();
    // The raw pointer is taken before the move, because b is null afterwards. It lets a test pull
    // buffers by hand while the controller owns the back end.
    backend = b.get();
    controller = std::make_unique<AudioController>(std::move(b));
    // This is EXPECT and not ASSERT because the fatal gtest macros return from the function, which
    // does not compile in a constructor.
    EXPECT_TRUE(controller->start(nullptr));
  }
};

}  // namespace

// left and right are the levels expected from a channel that writes 0.5 to both sides. Pan lowers
// only the side it moves away from: at pan 0.5 the left is 0.5 * (1 - 0.5) = 0.25 and the right
// stays 0.5.
struct GroupGainCase {
  float volume, pan;
  bool muted;
  float left, right;
};

class GroupGain : public ::testing::TestWithParam<GroupGainCase> {};

TEST_P(GroupGain, ScalesTheGroupMix) {
  const auto c = GetParam();
  Rig rig;
  auto group = rig.controller->createGroup();
  rig.controller->addChannel(*group, std::make_shared<ConstantChannel>(0.5f, 0.5f, 0, nullptr));
  group->setVolume(c.volume);
  group->setPan(c.pan);
  group->setMuted(c.muted);
  AudioBuffers out(64);
  // The gains are set before this first pull, so they must already be in full effect by frame 10
  // of it.
  rig.backend->pull(out);
  EXPECT_FLOAT_EQ(out.left()[10], c.left);
  EXPECT_FLOAT_EQ(out.right()[10], c.right);
}

INSTANTIATE_TEST_SUITE_P(Table, GroupGain,
                         ::testing::Values(GroupGainCase{1, 0, false, 0.5f, 0.5f},
                                           GroupGainCase{0.5f, 0, false, 0.25f, 0.25f},
                                           GroupGainCase{1, 0.5f, false, 0.25f, 0.5f},
                                           GroupGainCase{1, -1, false, 0.5f, 0.0f},
                                           GroupGainCase{1, 0, true, 0.0f, 0.0f}));

TEST(AudioController, NestedGroupsMixInOrderAndApplyEachLevelsGain) {
  Rig rig;
  std::vector<int> order;
  auto main = rig.controller->createGroup();
  auto a = rig.controller->createGroup(main.get());
  auto b = rig.controller->createGroup(main.get());
  // Group a has the default volume, so its three channels give 0.3. Group b gives 2 * 0.25 = 0.5,
  // and main halves the sum of 0.8 to 0.4.
  for (int i = 0; i < 3; ++i) rig.controller->addChannel(*a, std::make_shared<ConstantChannel>(0.1f, 0.1f, i, &order));
  rig.controller->addChannel(*b, std::make_shared<ConstantChannel>(1.0f, 1.0f, 10, &order));
  rig.controller->addChannel(*b, std::make_shared<ConstantChannel>(1.0f, 1.0f, 11, &order));
  b->setVolume(0.25f);
  main->setVolume(0.5f);
  AudioBuffers out(32);
  rig.backend->pull(out);
  // Sibling groups render in the order they were created, and the channels of a group in the order
  // they were added.
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 10, 11}));
  EXPECT_NEAR(out.left()[0], 0.5f * (0.3f + 0.25f * 2.0f), 1e-6);
}

TEST(AudioController, SplitsLongBuffersIntoBlocksAndTimesOncePerBuffer) {
  Rig rig;
  auto ch = std::make_shared<ConstantChannel>(0.25f, 0.25f, 0, nullptr);
  auto timing = std::make_shared<Timing>();
  auto capture = std::make_shared<Capture>();
  rig.controller->addChannel(rig.controller->rootGroup(), ch);
  rig.controller->addTimingReceiver(timing);
  rig.controller->addFilter(std::make_shared<DoubleFilter>());
  rig.controller->addOutputReceiver(capture);
  AudioBuffers out(3000);
  rig.backend->pull(out);
  rig.backend->pull(out);
  // The split starts afresh with each pull: 3000 = 1024 + 1024 + 952, and the short remainder is
  // not carried into the next buffer.
  EXPECT_EQ(ch->blocks, (std::vector<uint32_t>{1024, 1024, 952, 1024, 1024, 952}));
  ASSERT_EQ(timing->calls.size(), 2u);
  EXPECT_EQ(timing->calls[0].second, 3000u);
  EXPECT_GT(timing->calls[1].first, timing->calls[0].first);
  EXPECT_EQ(capture->frames, 6000u);
  EXPECT_FLOAT_EQ(capture->first, 0.5f);  // receivers see the filtered output
  // The last frame lies in the short third block, so this fails if a block is written at the wrong
  // offset or left unfiltered.
  EXPECT_FLOAT_EQ(out.right()[2999], 0.5f);
}

TEST(AudioController, SilentWhenNotRunning) {
  Rig rig;
  rig.controller->addChannel(rig.controller->rootGroup(), std::make_shared<ConstantChannel>(1, 1, 0, nullptr));
  rig.controller->stop();
  AudioBuffers out(16);
  // A value left over from earlier use: a stopped engine has to write zeros, and not just leave
  // the buffer alone.
  out.left()[3] = 7;
  rig.backend->pull(out);
  EXPECT_EQ(out.left()[3], 0.0f);
}

TEST(AudioController, RemovedNodesLiveUntilARenderCycleHasPassed) {
  Rig rig;
  auto ch = std::make_shared<ConstantChannel>(1, 1, 0, nullptr);
  std::weak_ptr<ConstantChannel> weak = ch;
  rig.controller->addChannel(rig.controller->rootGroup(), ch);
  // From here the test holds only the weak pointer, so the channel's life depends on the graph and
  // the releaser.
  ch.reset();
  // Pretend a render cycle is in flight on another thread while the channel goes.
  auto& releaser = const_cast<DeferredReleaser&>(rig.controller->releaser());
  releaser.beginCycle();
  // The pointer from lock() is a temporary that ends with this statement, so it does not keep the
  // channel alive for the checks below.
  rig.controller->removeChannel(rig.controller->rootGroup(), weak.lock());
  rig.controller->collectGarbage();
  EXPECT_FALSE(weak.expired());
  releaser.endCycle();
  // Collecting is repeated because the first attempt, made while the cycle was open, had to keep
  // the channel.
  rig.controller->collectGarbage();
  EXPECT_TRUE(weak.expired());
}

TEST(AudioController, RemovedGroupStopsSounding) {
  Rig rig;
  auto g = rig.controller->createGroup();
  rig.controller->addChannel(*g, std::make_shared<ConstantChannel>(1, 1, 0, nullptr));
  // g still refers to the group, so the silence below comes from its leaving the mix.
  rig.controller->removeGroup(g);
  AudioBuffers out(16);
  rig.backend->pull(out);
  EXPECT_EQ(out.left()[0], 0.0f);
}
