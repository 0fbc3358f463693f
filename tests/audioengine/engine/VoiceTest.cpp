// The note call and the voice callback, rendered through the offline back end.
#include <gtest/gtest.h>

#include <cmath>

#include "audioengine/EngineFixture.h"
#include "audioengine/EngineNotifications.h"

using namespace enginetest;

namespace {

// Number of leading frames whose left channel is not zero.
uint32_t soundingFrames(const tarvo::AudioBuffers& b) {
  // The count stops at the first zero, so it measures a note's length only if the sample has no
  // zero inside it. It never exceeds the buffer, because the bound is tested before the sample is
  // read.
  uint32_t n = 0;
  while (n < b.frames() && b.left()[n] != 0.0f) ++n;
  return n;
}

}  // namespace

struct RotationCase {
  bool light;
  int notes;
  int expectedVoice;
};

class VoiceRotation : public EngineTest, public ::testing::WithParamInterface<RotationCase> {};

TEST_P(VoiceRotation, NotesRotateOverTheVoices) {
  const auto c = GetParam();
  // The flag is set before the engine starts, and the voice count that follows from it is checked
  // straight after.
  shell.light = c.light;
  AudioEngine& e = startEngine();
  EXPECT_EQ(e.maxTracks(), c.light ? 15 : 30);
  for (int i = 0; i < c.notes; ++i) e.playSound(i % 24, 1, 1, 1, 0.5f, false, false);
  EXPECT_EQ(e.currentSoundIndex(), c.expectedVoice);
  // Slots wrap at 24 and voices at 15 or 30, so the two drift apart: note 31 has i = 30, which is
  // slot 6 on voice 0.
  EXPECT_EQ(e.soundInstance(c.expectedVoice).audioDataIndex.load(), (c.notes - 1) % 24);
}

INSTANTIATE_TEST_SUITE_P(Table, VoiceRotation,
                         ::testing::Values(RotationCase{false, 1, 0}, RotationCase{false, 30, 29},
                                           RotationCase{false, 31, 0}, RotationCase{true, 1, 0},
                                           RotationCase{true, 15, 14}, RotationCase{true, 16, 0}));

TEST_F(VoiceRotation, LightRenderKeepsThirtyChannelsButVoicesFifteenUpStaySilent) {
  shell.light = true;
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  // Forty notes over 15 voices go round twice and give voices 0 to 9 a third note. Nothing is
  // rendered in between, so each voice just starts its latest note at frame 0 and the mix is 15
  // equal ramps, not 40.
  for (int i = 0; i < 40; ++i) e.playSound(0, 1, 1, 1, 0.5f, false, false);
  for (int v = 15; v < 30; ++v) EXPECT_FALSE(e.soundInstance(v).isRunning.load()) << v;
  // 15 voices, each at S[0..]: the mix is 15 x the ramp.
  auto out = render(256);
  EXPECT_NEAR(out.left()[10], 15 * ramp(0, 10), 1e-5);
}

struct ClampCase {
  float volume, length, pan;
  float storedVolume, storedLength, storedPan;
};

class NoteClamping : public EngineTest, public ::testing::WithParamInterface<ClampCase> {};

TEST_P(NoteClamping, VolumeLengthAndPanAreClampedPitchIsNot) {
  const auto c = GetParam();
  AudioEngine& e = startEngine();
  // The arguments are slot, volume, pitch, length, pan and the two effect sends. The pitch of 2.5
  // lies outside 0 to 1 on purpose, to show that it passes unchanged where the others are clamped.
  e.playSound(3, c.volume, 2.5f, c.length, c.pan, true, false);
  render(256);  // slot 3 holds no sample: the voice starts and waits
  // As the note call left it, and as the render thread plays it.
  for (SoundInstanceStruct* v : {&e.soundInstance(0), &e.playingVoice(0)}) {
    EXPECT_EQ(v->audioDataIndex.load(), 3);
    EXPECT_FLOAT_EQ(v->volume.load(), c.storedVolume);
    EXPECT_FLOAT_EQ(v->length.load(), c.storedLength);
    EXPECT_FLOAT_EQ(v->pan.load(), c.storedPan);
    EXPECT_FLOAT_EQ(v->pitch.load(), 2.5f);
    EXPECT_TRUE(v->isRunning.load());
    EXPECT_TRUE(v->effect[0].load());
    EXPECT_FALSE(v->effect[1].load());
  }
}

TEST_F(VoiceRotation, TheRenderThreadStartsTheVoiceAtItsNextCycle) {
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  render(256);
  e.playSound(0, 1, 1, 1, 0.5f, false, false);
  EXPECT_FALSE(e.playingVoice(0).isRunning.load()) << "no cycle has run since the note";
  auto out = render(256);
  EXPECT_FLOAT_EQ(out.left()[0], ramp(0, 0));
  // At pitch 1 the position moves one sample frame per output frame, so a block of 256 leaves it
  // at 256.
  EXPECT_EQ(e.playingVoice(0).sampleIndex.load(), 256u);
}

TEST_F(VoiceRotation, TheNoteLogKeepsEachNoteWithTheFrameItStartsAtOnlyWhileOn) {
  AudioEngine& e = startEngine();
  render(256);
  e.playSound(1, 1, 1, 1, 0.5f, false, false);  // not logged: the log is off
  e.noteLog().setEnabled(true);
  // Read before the note is played: with nothing rendered in between, this is the first frame of
  // the block in which the note starts.
  const uint64_t start = e.framesRendered();
  e.playSound(2, 0.5f, 1.5f, 1, 0.25f, true, false);
  render(256);
  render(100);
  e.playSound(3, 1, 1, 1, 0.5f, false, true);
  // Switching the log off stops new entries but keeps the old ones, which are read below.
  e.noteLog().setEnabled(false);
  e.playSound(4, 1, 1, 1, 0.5f, false, false);
  const auto& log = e.noteLog().entries();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].frame, start);
  EXPECT_EQ(log[0].note.slot, 2);
  EXPECT_FLOAT_EQ(log[0].note.pitch, 1.5f);
  EXPECT_TRUE(log[0].note.effect0);
  // Blocks of 256 and 100 frames were rendered between the two logged notes, 356 in all.
  EXPECT_EQ(log[1].frame, start + 356) << "the note starts with the next block";
  EXPECT_EQ(log[1].note.slot, 3);
}

TEST_F(VoiceRotation, ResettingTheVoicesDropsTheNotesQueuedBeforeIt) {
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  for (int i = 0; i < 3; ++i) e.playSound(0, 1, 1, 1, 0.5f, false, false);
  // The reset also restarts the rotation, so the next note goes to voice 0. Voices 1 and 2 stay
  // idle because the notes queued for them are gone.
  e.initSoundInstances();
  e.playSound(5, 1, 1, 1, 0.5f, false, false);
  render(256);
  EXPECT_EQ(e.playingVoice(0).audioDataIndex.load(), 5);
  for (int v = 1; v < 3; ++v) EXPECT_FALSE(e.playingVoice(v).isRunning.load()) << v;
}

TEST_F(VoiceRotation, ANoteThatFindsTheQueueFullIsDropped) {
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  // Nothing is rendered inside the loop, so the queue is never drained and exactly the 10 notes
  // beyond its capacity find it full.
  const int notes = static_cast<int>(VoiceCommands::kCapacity) + 10;
  for (int i = 0; i < notes; ++i) e.playSound(i % 24, 1, 1, 1, 0.5f, false, false);
  EXPECT_EQ(e.droppedNotes(), 10u);
  EXPECT_EQ(e.currentSoundIndex(), (notes - 1) % 30) << "the rotation goes on";
  render(256);
  // The last queued note (kCapacity - 1) reached its voice; the dropped ones did not.
  const int last = static_cast<int>(VoiceCommands::kCapacity) - 1;
  // The ten notes after the last queued one belong to other voices, since a voice comes round
  // again after 30. This record therefore speaks for the last queued note alone.
  EXPECT_EQ(e.playingVoice(last % 30).audioDataIndex.load(), last % 24);
}

// The first two rows pass volume and length beyond both ends of 0 to 1 and the last two take the
// pan past each end. Values inside the range, such as 0.4 and 0.3, come back unchanged.
INSTANTIATE_TEST_SUITE_P(Table, NoteClamping,
                         ::testing::Values(ClampCase{1.5f, -0.2f, 0.5f, 1.0f, 0.0f, 0.5f},
                                           ClampCase{-0.3f, 1.7f, -1.0f, 0.0f, 1.0f, 0.0f},
                                           ClampCase{0.4f, 0.3f, 2.0f, 0.4f, 0.3f, 1.0f}));

TEST_F(NoteClamping, LengthZeroEndsInTheFirstCycleWithoutAFrame) {
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  e.playSound(0, 1, 1, 0, 0.5f, false, false);
  auto out = render(256);
  // The end is tested before a frame is written. Otherwise a note of no length would still leave
  // one sample, heard as a click.
  EXPECT_EQ(soundingFrames(out), 0u);
  EXPECT_FALSE(e.playingVoice(0).isRunning.load());
}

TEST_F(NoteClamping, SlotsOutsideTheTableAreIgnoredAndGuarded) {
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  e.playSound(24, 1, 1, 1, 0.5f, false, false);
  e.playSound(-1, 1, 1, 1, 0.5f, false, false);
  // The index starts one past the last voice, so the first accepted note wraps to voice 0. A
  // refused slot must not move it.
  EXPECT_EQ(e.currentSoundIndex(), 30);  // untouched since initSoundInstances
  render(256);  // the render side has taken the reset of the voices
  // A record pointing outside the slots renders silence.
  e.playingVoice(4).audioDataIndex = 99;
  e.playingVoice(4).isRunning = true;
  auto out = render(256);
  EXPECT_EQ(soundingFrames(out), 0u);
}

// The frames follow from 1000 x length / pitch: pitch 2 at length 0.5 gives 1000 x 0.5 / 2 = 250.
struct PitchCase {
  float pitch, length;
  uint32_t frames;  // how long the note lasts
};

class PitchAndLength : public EngineTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(PitchAndLength, ReadsTheRampAtThePitchRatioUntilTheEnd) {
  const auto c = GetParam();
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  e.playSound(0, 1, c.pitch, c.length, 0.5f, false, false);
  // Longer than the longest note in the table, 2000 frames at half pitch, so every note has ended
  // and its voice has been put back to position 0.
  auto out = render(2560);
  EXPECT_EQ(soundingFrames(out), c.frames);
  EXPECT_FALSE(e.playingVoice(0).isRunning.load());
  EXPECT_EQ(e.playingVoice(0).sampleIndex.load(), 0u);
  // A shortened note fades over its last fifth, so only the first 80 percent is compared at full
  // level: 400 of 500 frames, or 200 of 250.
  const uint32_t unfaded = c.length < 1 ? static_cast<uint32_t>(0.8 * c.frames) : c.frames;
  for (uint32_t i = 0; i < unfaded; ++i) {
    // The read position is cut to a whole frame, with no interpolation: at pitch 0.5, output frame
    // 3 is at 1.5 and reads sample frame 1.
    const int k = static_cast<int>(static_cast<float>(i) * c.pitch);
    ASSERT_FLOAT_EQ(out.left()[i], ramp(0, k)) << "frame " << i;
    ASSERT_EQ(out.left()[i], out.right()[i]);
  }
}

INSTANTIATE_TEST_SUITE_P(Table, PitchAndLength,
                         ::testing::Values(PitchCase{1, 1, 1000}, PitchCase{2, 1, 500}, PitchCase{0.5f, 1, 2000},
                                           PitchCase{1, 0.5f, 500}, PitchCase{2, 0.5f, 250}));

TEST_F(PitchAndLength, AShortenedNoteFadesOverItsLastFifth) {
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  e.playSound(0, 1, 1, 0.5f, 0.5f, false, false);  // T = 500, fade from 400
  auto out = render(1024);
  EXPECT_FLOAT_EQ(out.left()[400], ramp(0, 400));
  // The gain falls in a straight line to the end: (500 - 450) / 100 = 0.5 here, and (500 - 475) /
  // 100 = 0.25 below.
  EXPECT_FLOAT_EQ(out.left()[450], ramp(0, 450) * 0.5f);
  EXPECT_FLOAT_EQ(out.left()[475], ramp(0, 475) * 0.25f);
  EXPECT_EQ(out.left()[500], 0.0f);
}

struct PanCase {
  float pan, volume;
  float left, right;  // gains against the sample
};

class Pan : public EngineTest, public ::testing::WithParamInterface<PanCase> {};

TEST_P(Pan, CentreKeepsFullLevelOtherPansScaleEachSide) {
  const auto c = GetParam();
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  e.playSound(0, c.volume, 1, 1, c.pan, false, false);
  auto out = render(256);
  EXPECT_NEAR(out.left()[100], ramp(0, 100) * c.left, 1e-6);
  EXPECT_NEAR(out.right()[100], ramp(0, 100) * c.right, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Table, Pan,
                         ::testing::Values(PanCase{0.5f, 1, 1, 1}, PanCase{0.49f, 1, 0.51f, 0.49f},
                                           PanCase{0.51f, 1, 0.49f, 0.51f}, PanCase{0, 1, 1, 0},
                                           PanCase{1, 1, 0, 1}, PanCase{0.5f, 0.5f, 0.5f, 0.5f},
                                           PanCase{0.25f, 0.5f, 0.375f, 0.125f}));

namespace {

// Plays the sum of its slot's four family sends, so the test hears them.
struct SumReturns : EffectReturnRenderer {
  void renderEffectReturn(int effect, float* l, float* r, uint32_t n) override {
    AudioEngine& e = AudioEngine::instance();
    for (int g = 0; g < 4; ++g)
      for (uint32_t i = 0; i < n; ++i) {
        // Added rather than assigned, so the four families mix. An assignment would leave just the
        // last one.
        l[i] += e.auxBuffer(effect, g).left()[i] * gain[effect];
        r[i] += e.auxBuffer(effect, g).right()[i] * gain[effect];
      }
  }
  float gain[2] = {1, 1};
};

}  // namespace

struct SendCase {
  int slot;
  bool fx0, fx1;
};

class Sends : public EngineTest, public ::testing::WithParamInterface<SendCase> {};

TEST_P(Sends, ReachTheFamilyBufferOfEachAskedSlot) {
  const auto c = GetParam();
  writeSample(bundle / "ramp_2.caf", 1000, ramp);
  AudioEngine& e = startEngine();
  e.loadAudioData(c.slot, "ramp_2", {});
  e.playSound(c.slot, 0.5f, 1, 1, 0.25f, c.fx0, c.fx1);
  auto out = render(256);
  // Six slots share a family: slot 0 is in family 0, slot 7 in 1, slot 12 in 2 and slot 23 in 3.
  const int family = c.slot / 6;
  for (int fx = 0; fx < 2; ++fx)
    for (int g = 0; g < 4; ++g) {
      const bool expected = g == family && (fx == 0 ? c.fx0 : c.fx1);
      const tarvo::AudioBuffers& b = e.auxBuffer(fx, g);
      // Sends carry the voice after volume and pan.
      EXPECT_FLOAT_EQ(b.left()[100], expected ? out.left()[100] : 0.0f) << fx << "/" << g;
      // No return renderer is set here, so the output is the dry voice alone and can serve as the
      // expected send. With pan 0.25 the two sides differ, and a send taken before the pan would
      // fail.
      EXPECT_FLOAT_EQ(b.right()[100], expected ? out.right()[100] : 0.0f) << fx << "/" << g;
    }
}

INSTANTIATE_TEST_SUITE_P(Table, Sends,
                         ::testing::Values(SendCase{7, true, true}, SendCase{0, true, false},
                                           SendCase{23, false, true}, SendCase{12, false, false}));

TEST_F(Sends, AReturnHearsTheSendsOfTheSameCycle) {
  AudioEngine& e = startEngine();
  SumReturns returns;
  // Slot 5 sends to effect 0 only, so this gain sets all that comes back. The other return has
  // nothing to add.
  returns.gain[0] = 0.5f;
  e.setEffectReturnRenderer(&returns);
  e.loadAudioData(5, "ramp_1", {});
  e.playSound(5, 1, 1, 1, 0.5f, true, false);
  auto out = render(256);
  // Dry voice plus half of it from return 0, from the very first frame.
  EXPECT_FLOAT_EQ(out.left()[0], ramp(0, 0) * 1.5f);
  EXPECT_FLOAT_EQ(out.left()[255], ramp(0, 255) * 1.5f);
  // The renderer is local to the test while the engine lives on, so it must be detached before it
  // goes out of scope.
  e.setEffectReturnRenderer(nullptr);
}

struct OffsetCase {
  bool playing;
  double framesOffset;
  uint32_t silentFrames;
};

class HostOffset : public EngineTest, public ::testing::WithParamInterface<OffsetCase> {};

// The silent count is the size of the offset without its sign or fraction, so -100.7 gives 100. It
// applies while the sequencer plays, so an offset of 100 does nothing when it is stopped.
TEST_P(HostOffset, LeavesTheFirstFramesOfEachBufferSilentWhilePlayingUnderAHost) {
  const auto c = GetParam();
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  collab.playing = c.playing;
  iaa.offset = c.framesOffset;
  e.playSound(0, 1, 1, 1, 0.5f, false, false);
  auto out = render(256);
  // An offset of 300 is more than one block, so the whole block of 256 is silent and the check
  // stops at its end.
  for (uint32_t i = 0; i < std::min<uint32_t>(c.silentFrames, 256); ++i) ASSERT_EQ(out.left()[i], 0.0f) << i;
  if (c.silentFrames < 256) {
    EXPECT_FLOAT_EQ(out.left()[c.silentFrames], ramp(0, 0));
  } else {
    // Nothing written and the position kept: the note starts once the offset is gone.
    EXPECT_EQ(e.playingVoice(0).sampleIndex.load(), 0u);
    // The offset applies to every buffer anew and is not used up, so at 300 the note would never
    // start unless it is cleared.
    iaa.offset = 0;
    auto later = render(256);
    EXPECT_FLOAT_EQ(later.left()[0], ramp(0, 0));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, HostOffset,
                         ::testing::Values(OffsetCase{false, 100, 0}, OffsetCase{true, 0, 0},
                                           OffsetCase{true, -100.7, 100}, OffsetCase{true, 300, 300}));

TEST_F(VoiceRotation, ChangingTheDocumentSilencesVoicesUndoDoesNot) {
  AudioEngine& e = startEngine();
  e.loadAudioData(0, "ramp_1", {});
  e.playSound(0, 1, 1, 1, 0.5f, false, false);
  render(256);
  e.updateWithSessionFromUndo();
  EXPECT_GT(soundingFrames(render(256)), 0u);
  e.updateWithSession();
  // The note has read just 512 of its 1000 frames by now, so this silence comes from the document
  // change and not from the end of the sample.
  EXPECT_EQ(soundingFrames(render(256)), 0u);
  EXPECT_EQ(posts.count(EngineNotifications::kUpdateMaxSteps), 3);  // first document, undo, change
}

TEST_F(Sends, WhileTheDocumentLoadsTheReturnsGetNoStaleSends) {
  AudioEngine& e = startEngine();
  SumReturns returns;
  e.setEffectReturnRenderer(&returns);
  e.loadAudioData(5, "ramp_1", {});
  e.playSound(5, 1, 1, 1, 0.5f, true, true);
  render(256);
  e.pauseFromSession();
  auto out = render(256);
  // The block before left slot 5's sends in this buffer. No voice writes to it during the pause,
  // so it has to be cleared, or the return would repeat that block in each cycle.
  EXPECT_EQ(e.auxBuffer(0, 0).left()[10], 0.0f);
  EXPECT_EQ(out.left()[10], 0.0f);
  e.setEffectReturnRenderer(nullptr);
}
