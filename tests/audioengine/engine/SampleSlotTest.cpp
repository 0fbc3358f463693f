// Sample slots: where files come from, what a failed or refused load leaves, and
// replacing a sample while voices play.
#include <gtest/gtest.h>

#include <fstream>

#include "audioengine/EngineFixture.h"
#include "audioengine/EngineNotifications.h"

using namespace enginetest;

namespace {

float constant(float v) { return v; }

// The ref picks the folder under Documents/.data/userkit that the sample is read from. A record
// that lacks it is loaded from the bundle, as the user kit test below shows.
tarvo::Value userKit(const std::string& ref) {
  tarvo::Value kit = tarvo::Value::dictionary();
  kit.set("ref", ref);
  kit.set("name", "Mine");
  kit.set("type", "melodic");
  return kit;
}

}  // namespace

class SampleSlots : public EngineTest {};

TEST_F(SampleSlots, AFamilyLoadsItsSixBundleFiles) {
  // Each file has its own length, 100 to 600 frames, so a sample that landed in the wrong slot
  // would show. The slots are 6 to 11, the second group of six.
  for (int n = 1; n <= 6; ++n) writeSample(bundle / ("bells_" + std::to_string(n) + ".caf"), 100 * n, ramp);
  AudioEngine& e = startEngine();
  for (int n = 1; n <= 6; ++n) e.loadAudioData(6 + n - 1, "bells_" + std::to_string(n), {});
  for (int n = 1; n <= 6; ++n) {
    AudioData* d = e.audioData(6 + n - 1);
    EXPECT_EQ(d->lengthInFrames(), 100u * n);
    EXPECT_FALSE(d->isLoading());
    EXPECT_EQ(d->tag(), 6 + n - 1);
  }
  EXPECT_EQ(e.audioData(0)->audio(), nullptr);
}

TEST_F(SampleSlots, AUserKitLoadsFromItsDocumentsFolder) {
  writeSample(home / "Documents/.data/userkit/1111111/1111111_3.caf", 321, ramp);
  // The lengths tell the two files apart: 321 frames came from the user's folder, 10 from the
  // bundle.
  writeSample(bundle / "1111111_3.caf", 10, ramp);  // same name in the bundle must not be used
  AudioEngine& e = startEngine();
  e.loadAudioData(14, "1111111_3", userKit("1111111"));
  EXPECT_EQ(e.audioData(14)->lengthInFrames(), 321u);
  // A record without a ref is a built-in kit.
  tarvo::Value noRef = tarvo::Value::dictionary();
  noRef.set("name", "x");
  e.loadAudioData(15, "1111111_3", noRef);
  EXPECT_EQ(e.audioData(15)->lengthInFrames(), 10u);
}

TEST_F(SampleSlots, AMissingBundleNameKeepsThePreviousSample) {
  AudioEngine& e = startEngine();
  e.loadAudioData(2, "ramp_1", {});
  const tarvo::AudioBuffers* before = e.audioData(2)->audio();
  e.loadAudioData(2, "no_such_sample", {});
  // Comparing the pointers shows that the very same buffers stayed, not an equal copy loaded
  // again.
  EXPECT_EQ(e.audioData(2)->audio(), before);
  EXPECT_EQ(e.audioData(2)->lengthInFrames(), 1000u);
}

TEST_F(SampleSlots, AFailedLoadLeavesTheSlotEmptyAndLoadableAgain) {
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // engine opens the file.
  std::ofstream(bundle / "broken_1.caf") << "not a sound file";
  AudioEngine& e = startEngine();
  e.loadAudioData(4, "ramp_1", {});
  // The file exists but cannot be decoded, and that empties the slot. A name the bundle lacks, as
  // in the test above, leaves the old sample alone.
  e.loadAudioData(4, "broken_1", {});
  AudioData* d = e.audioData(4);
  EXPECT_EQ(d->audio(), nullptr);
  EXPECT_FALSE(d->isLoading());
  EXPECT_EQ(d->lengthInFrames(), 0u);
  e.playSound(4, 1, 1, 1, 0.5f, false, false);
  EXPECT_EQ(render(256).left()[5], 0.0f);  // silent, and the voice waits
  EXPECT_TRUE(e.playingVoice(0).isRunning.load());
  e.loadAudioData(4, "ramp_1", {});
  EXPECT_EQ(d->lengthInFrames(), 1000u);
  // No second note is played: the waiting voice starts at frame 0 of the new sample, so output
  // frame 5 is ramp frame 5. The pointer d also stays good across the loads, because they change
  // the slot's contents and not the slot object.
  EXPECT_FLOAT_EQ(render(256).left()[5], ramp(0, 5));
}

TEST_F(SampleSlots, AMissingUserKitFileLeavesTheSlotEmpty) {
  AudioEngine& e = startEngine();
  e.loadAudioData(1, "ramp_1", {});
  // For a user kit a missing file empties the slot, unlike a missing bundle name, which keeps the
  // previous sample.
  e.loadAudioData(1, "2222222_1", userKit("2222222"));
  EXPECT_EQ(e.audioData(1)->audio(), nullptr);
  EXPECT_FALSE(e.audioData(1)->isLoading());
}

struct RefusedCase {
  const char* ref;  // null: built-in kit
  const char* name;
};

class RefusedPaths : public EngineTest, public ::testing::WithParamInterface<RefusedCase> {};

// The length left in slot 9 tells the outcomes apart: 1000 means the request was turned down
// before the slot was touched, 77 that the path was followed, and 0 that a load was tried and
// failed.
TEST_P(RefusedPaths, NamesThatWouldLeaveTheirFolderAreRefused) {
  const auto c = GetParam();
  // A file the escaping path would reach if it were followed.
  writeSample(home / "Documents/.data/escaped.caf", 77, ramp);
  writeSample(root / "escaped.caf", 77, ramp);
  AudioEngine& e = startEngine();
  e.loadAudioData(9, "ramp_1", {});
  // A null ref passes an empty Value, which selects the bundle as the folder. An empty ref still
  // builds a user kit record, so the two cases take different routes.
  e.loadAudioData(9, c.name, c.ref ? userKit(c.ref) : tarvo::Value());
  EXPECT_EQ(e.audioData(9)->lengthInFrames(), 1000u);
  EXPECT_FALSE(e.audioData(9)->isLoading());
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedPaths,
                         ::testing::Values(RefusedCase{"..", "escaped"}, RefusedCase{"../..", "escaped"},
                                           RefusedCase{"", "escaped"}, RefusedCase{"a/b", "escaped"},
                                           RefusedCase{"K", "../../escaped"}, RefusedCase{nullptr, "../escaped"},
                                           RefusedCase{nullptr, ""}));

TEST_F(SampleSlots, DurationIsFramesOver44100) {
  writeSample(bundle / "second_1.caf", 44100, [](int, int) { return constant(0.1f); });
  AudioEngine& e = startEngine();
  e.loadAudioData(20, "second_1", {});
  EXPECT_FLOAT_EQ(e.getSampleTotalTimeFromTrackIndex(20), 1.0f);
  // Slots run from 0 to 23, so 24 is the first index past the end. It and a negative index give 0
  // and must not read outside the table.
  EXPECT_FLOAT_EQ(e.getSampleTotalTimeFromTrackIndex(24), 0.0f);
  EXPECT_FLOAT_EQ(e.getSampleTotalTimeFromTrackIndex(-3), 0.0f);
}

TEST_F(SampleSlots, A48kHzStereoFileIsResampledAndTheVoicePlaysItsLeftChannel) {
  // Left: a slow ramp; right: a constant the voice must not play.
  writeSample(
      bundle / "hifi_1.caf", 48000, [](int c, int i) { return c == 0 ? static_cast<float>(i) / 48000.0f : 0.9f; },
      48000, 2);
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "hifi_1", {});
  AudioData* d = e.audioData(0);
  // 48,000 frames at 48 kHz last one second, which is 44,100 frames at the engine's rate. The
  // slack of 2 allows for rounding at the ends of the resampler.
  EXPECT_NEAR(static_cast<double>(d->lengthInFrames()), 44100.0, 2.0);
  e.playSound(0, 1, 1, 1, 0.5f, false, false);
  auto out = render(4096);
  // Frame 4000 at 44.1 kHz is 4000/44100 s into the ramp.
  EXPECT_NEAR(out.left()[4000], 4000.0 / 44100.0, 1e-3);
  // The voice is mono and the pan is centred, so both sides carry the same value, about 0.0907
  // here. The file's right channel would have given 0.9.
  EXPECT_EQ(out.left()[4000], out.right()[4000]);
}

TEST_F(SampleSlots, QueuedRequestIsLoadedWhenTheSlotReportsLoaded) {
  writeSample(bundle / "other_1.caf", 50, ramp);
  AudioEngine& e = startEngine();
  AudioData* d = e.audioData(3);
  d->setIsLoading(true);  // a load under way
  // While the slot is loading, the request is stored by name and nothing is read yet.
  e.loadAudioData(3, "other_1", {});
  EXPECT_NE(e.audioDataFilenameToBeLoaded(3), "");
  EXPECT_EQ(d->audio(), nullptr);
  // The posted slot number is what starts the queued load. The name is cleared in the same step,
  // so a later notice for slot 3 would not load it again.
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kAudioDataLoaded, 3);
  EXPECT_EQ(d->lengthInFrames(), 50u);
  EXPECT_EQ(e.audioDataFilenameToBeLoaded(3), "");
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kAudioDataLoaded, 77);  // ignored
  // A notice that carries no slot number must be tolerated as well.
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kAudioDataLoaded);
}

TEST_F(SampleSlots, ReplacingASampleWhileVoicesPlayKeepsTheOldOneUntilTheCycleEnds) {
  writeSample(bundle / "long_1.caf", 20000, ramp);
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "long_1", {});
  // Thirty notes fill the whole rotation, so every voice is reading slot 0 when it is replaced.
  // The pitches from 1.00 to 1.29 spread their read positions.
  for (int i = 0; i < 30; ++i) e.playSound(0, 0.1f, 1 + i * 0.01f, 1, 0.5f, true, true);
  render(512);
  // Simulate the render thread being inside a cycle while the main thread reloads.
  auto& releaser = const_cast<tarvo::DeferredReleaser&>(e.audioController()->releaser());
  releaser.beginCycle();
  e.loadAudioData(0, "ramp_1", {});
  EXPECT_EQ(releaser.pendingCount(), 1u);  // the 20,000-frame sample is still held
  releaser.endCycle();
  render(512);  // reads the new sample (ASan would flag a freed one)
  // The count is checked after the cycle has closed and the main side has polled, by which time
  // the old sample must be gone.
  e.pollRenderNews();
  EXPECT_EQ(releaser.pendingCount(), 0u);
}

TEST_F(SampleSlots, TheMetronomeIsLoadedAtStartUpOutsideTheSlots) {
  AudioEngine& e = startEngine();
  ASSERT_NE(e.metronomeData(), nullptr);
  EXPECT_EQ(e.metronomeData()->lengthInFrames(), 100u);
  // Slot tags equal their index from 0 up, so -1 cannot be mistaken for a slot.
  EXPECT_EQ(e.metronomeData()->tag(), -1);
}
