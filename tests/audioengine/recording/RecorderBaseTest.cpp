// The recorder base and the live recorder through the offline back end: file
// types, the receiver's contract (a zero-buffer render, a starting sequencer),
// the live file's exact frames and clipping, one finish however many end
// hooks, a start that cannot begin, failures that keep the file, the size
// limit, one disk alert per recording, and the alert's answer racing a render
// thread.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "audioengine/sequencer/RecorderRig.h"

namespace {

using namespace recorderrig;

// Checks the behaviour common to the recorders, mostly through the live one. A rendered buffer
// appends audio or serves a pending end, and the work that follows on the main loop finishes or
// removes the file. cycle() is used where both halves should run, while render() and drain() take
// them apart so that several buffers can pass before the main loop reacts. The recorders are
// shared instances, so hooks, limits and alert counts set by a test matter to whatever uses them
// next. The last test runs the two halves on separate threads.
class RecorderBase : public RecorderRigTest {};

TEST(RecorderFileTypes, CodesAndNames) {
  struct Case {
    int64_t code;
    const char* ext;
  };
  LiveRecController::resetForTests();
  RecController& r = LiveRecController::instance();
  EXPECT_EQ(r.getCurrentAudioFileExt(), ".wav") << "a new recorder writes WAVE";
  // Codes 0, 2 and 3 pick their own type, and 1 as well as unknown or negative codes give WAVE.
  // The names here carry no dot, whereas getCurrentAudioFileExt() returns one.
  for (const Case& c : {Case{0, "aif"}, {2, "m4a"}, {3, "caf"}, {1, "wav"}, {7, "wav"}, {-1, "wav"}}) {
    r.setAudioType(c.code);
    EXPECT_EQ(r.fileAudioExtension, c.ext) << c.code;
  }
  struct Name {
    const char* name;
    bool valid;
  };
  // A known extension counts anywhere in the name, so "take.wav.txt" passes, and the comparison is
  // case-sensitive, so "Take.WAV" does not.
  for (const Name& n :
       {Name{"take.wav.txt", true}, {"Take.WAV", false}, {"a.caf", true}, {"notes.txt", false}})
    EXPECT_EQ(RecController::fileTypeIsValid(n.name), n.valid) << n.name;
  LiveRecController::resetForTests();
}

TEST_F(RecorderBase, AnOfflineRenderOfNoBufferEndsOnTheFirst) {
  ExportRecController& exp = ExportRecController::instance();
  plentyOfSpace(exp);
  // Arming directly with a total of 0 frames skips start(), so the first buffer finds nothing left
  // to write and only ends the recording.
  ASSERT_TRUE(exp.arm(home + "/none.wav", 0));
  seq.play();
  seq.setIsStarting(false);
  cycle();
  EXPECT_FALSE(exp.isRecording);
  EXPECT_TRUE(posted.empty()) << "no buffer written, no progress";
}

TEST_F(RecorderBase, ABufferWhileTheSequencerStartsWritesAndServesNothing) {
  LiveRecController& live = LiveRecController::instance();
  plentyOfSpace(live);
  ASSERT_TRUE(live.start());
  cycle();
  // This only asks for the end; with the engine running, a later buffer has to serve it.
  live.stop();
  seq.play();  // starting
  cycle();
  EXPECT_TRUE(live.isRecording) << "the pending end waits";
  seq.setIsStarting(false);
  cycle();
  EXPECT_FALSE(live.isRecording);
  // The buffer that serves the end is not written itself, so the count stays at one buffer.
  EXPECT_EQ(live.lastFramesWritten(), bufferFrames) << "only the buffer before the start was written";
}

TEST_F(RecorderBase, FiftyBuffersStopThreeMoreMakeFiftyBuffersAndOneFinish) {
  LiveRecController& live = LiveRecController::instance();
  plentyOfSpace(live);
  ASSERT_TRUE(live.start());
  for (int i = 0; i < 50; ++i) cycle();
  live.stop();
  // Rendering without draining lets several buffers see the ended recording before the main loop
  // has dealt with the first.
  for (int i = 0; i < 3; ++i) render();  // three end hooks queued
  drain();
  EXPECT_EQ(live.filesFinished(), 1u);
  EXPECT_FALSE(live.isUp);
  sf_count_t frames = 0;
  ASSERT_TRUE(isWholeWave(live.temporaryFilePath(), &frames));
  EXPECT_EQ(frames, 50 * sf_count_t(bufferFrames));
  SF_INFO info;
  const std::vector<float> data = readWav(live.temporaryFilePath(), &info);
  // Samples are interleaved, so the left one of frame i is at 2 * i. The last index, 25,599, is
  // the final frame of 50 buffers of 512. The tolerance is one 16-bit step.
  for (int i : {0, 777, 50 * 512 - 1})
    EXPECT_NEAR(data[size_t(2 * i)], rampAt(uint64_t(i)), 1.0 / 32768) << i;
}

TEST_F(RecorderBase, SamplesBeyondFullScaleClip) {
  ramp->amplitude = 1.5f;
  LiveRecController& live = LiveRecController::instance();
  plentyOfSpace(live);
  ASSERT_TRUE(live.start());
  for (int i = 0; i < 4; ++i) cycle();
  live.stop();
  cycle();
  SF_INFO info{};
  SNDFILE* f = sf_open(live.temporaryFilePath().c_str(), SFM_READ, &info);
  ASSERT_TRUE(f);
  // Two samples for each frame; sf_readf_short() counts in frames, not samples.
  std::vector<short> pcm(size_t(info.frames * 2));
  sf_readf_short(f, pcm.data(), info.frames);
  sf_close(f);
  // Frame 999 is 1.5 × 0.999 on the left and its negative on the right.
  EXPECT_EQ(pcm[2 * 999], 32767);
  EXPECT_EQ(pcm[2 * 999 + 1], -32768);
  // Frame 500 is 1.5 * 0.5 = 0.75 of full scale, about 24,576.
  EXPECT_NEAR(pcm[2 * 500], 0.75 * 32768, 2) << "within full scale nothing changes";
}

TEST_F(RecorderBase, CancelLeavesNoFileAndPostsOnce) {
  LiveRecController& live = LiveRecController::instance();
  plentyOfSpace(live);
  ASSERT_TRUE(live.start());
  for (int i = 0; i < 5; ++i) cycle();
  live.cancel();
  for (int i = 0; i < 3; ++i) render();
  drain();
  cycle();
  EXPECT_FALSE(std::filesystem::exists(live.temporaryFilePath()));
  // Comparing the whole list also shows that the three late buffers posted nothing more.
  EXPECT_EQ(posted, std::vector<std::string>{EngineNotifications::kLiveRecCancelled});
  EXPECT_FALSE(live.isUp);
}

// However the recorder is told to stop, as itself or as a recorder, with the
// engine rendering or not, the take ends with a whole file and an idle recorder.
TEST_F(RecorderBase, EveryStopFinishesTheTake) {
  struct Case {
    const char* name;
    bool throughBase;
    bool engineRuns;
  };
  LiveRecController& live = LiveRecController::instance();
  plentyOfSpace(live);
  for (const Case& c : {Case{"live stop", false, true}, {"recorder stop", true, true},
                        {"live stop, engine stopped", false, false}, {"recorder stop, engine stopped", true, false}}) {
    // The hook refers to the current row, so it is replaced in each round and cleared after the
    // loop.
    live.engineIsRunning = [&c] { return c.engineRuns; };
    const uint64_t finished = live.filesFinished();
    ASSERT_TRUE(live.start()) << c.name;
    for (int i = 0; i < 4; ++i) cycle();
    RecController& recorder = live;
    // Stopping through a reference to the base type has to end the take just as the live
    // recorder's own call does.
    c.throughBase ? recorder.stop() : live.stop();
    // With the engine stopped no buffer is run, so stop() must have finished the file by itself.
    if (c.engineRuns) cycle();
    EXPECT_FALSE(live.isRecording) << c.name;
    EXPECT_FALSE(live.isUp) << c.name;
    // The counter runs on over the recorder's lifetime, so only the difference from before the
    // start tells anything.
    EXPECT_EQ(live.filesFinished(), finished + 1) << c.name;
    sf_count_t frames = 0;
    EXPECT_TRUE(isWholeWave(live.temporaryFilePath(), &frames)) << c.name;
    EXPECT_EQ(frames, 4 * sf_count_t(bufferFrames)) << c.name;
  }
  live.engineIsRunning = nullptr;
}

TEST_F(RecorderBase, AStartRemovesTheOldFileAlsoWhenTheWriterCannotBegin) {
  LiveRecController& live = LiveRecController::instance();
  const std::string path = live.temporaryFilePath();
  struct Case {
    bool begins;
  };
  for (const Case& c : {Case{true}, Case{false}}) {
    // Planted for each row, so that both outcomes are seen to remove an existing file.
    std::ofstream(path) << "an old take";
    live.streamFormat = [&] {
      return c.begins ? RecController::StreamFormat{44100, 2} : RecController::StreamFormat{};
    };
    alerts.startFailures = 0;
    EXPECT_EQ(live.start(), c.begins);
    EXPECT_EQ(live.isUp.load(), c.begins) << "a start that failed leaves the recorder idle";
    EXPECT_EQ(live.isRecording.load(), c.begins);
    EXPECT_EQ(alerts.startFailures, c.begins ? 0 : 1);
    if (c.begins) {
      live.stop();
      cycle();
      EXPECT_TRUE(isWholeWave(path)) << "the new take replaced the old file";
    } else {
      EXPECT_FALSE(std::filesystem::exists(path)) << "the old take is gone";
    }
  }
}

TEST_F(RecorderBase, AFailedAppendAtBufferKKeepsTheBuffersBeforeItWithOneAlert) {
  LiveRecController& live = LiveRecController::instance();
  plentyOfSpace(live);
  // Counted from 1: refusing append k leaves k - 1 buffers. For 1 that is a valid WAVE of no
  // frames, and for 37 it is 36 buffers.
  for (uint64_t k : {1u, 2u, 37u}) {
    alerts.stoppedWrite = 0;
    ASSERT_TRUE(live.start());
    live.refuseAppendsFromForTests(k);
    // Forty buffers go beyond the largest k, so the refusal is reached in each round, and the
    // buffers after it must not raise a second alert.
    for (int i = 0; i < 40; ++i) cycle();
    EXPECT_FALSE(live.isRecording);
    EXPECT_EQ(alerts.stoppedWrite, 1) << k;
    sf_count_t frames = -1;
    ASSERT_TRUE(isWholeWave(live.temporaryFilePath(), &frames)) << k;
    EXPECT_EQ(frames, sf_count_t(k - 1) * bufferFrames) << k;
  }
  EXPECT_TRUE(posted.empty()) << "nothing was cancelled";
}

TEST_F(RecorderBase, TheRecordingEndsAndIsKeptAtTheFrameLimit) {
  LiveRecController& live = LiveRecController::instance();
  plentyOfSpace(live);
  // With buffers of 512 the limit is 5,220 frames. Ten buffers make 5,120 and an eleventh would
  // make 5,632, so it is left out whole and not cut to fit.
  live.frameLimit = 10 * bufferFrames + 100;
  ASSERT_TRUE(live.start());
  for (int i = 0; i < 20; ++i) cycle();
  EXPECT_FALSE(live.isRecording);
  EXPECT_EQ(alerts.stoppedSize, 1);
  sf_count_t frames = -1;
  ASSERT_TRUE(isWholeWave(live.temporaryFilePath(), &frames));
  EXPECT_EQ(frames, 10 * sf_count_t(bufferFrames));
}

TEST(RecorderFrameLimit, TheWaveLimitKeepsTheFileUnderFourGiB) {
  // 44 bytes of header and 4 bytes for each frame of two 16-bit samples have to fit the 32-bit
  // sizes of a WAVE file, which allows at most 1,073,741,812 frames.
  EXPECT_LE(44 + tarvo::AsyncAudioFileWriter::kWaveFrameLimit * 4, 0xFFFFFFFFull);
}

TEST_F(RecorderBase, ExactlyOneHundredMiBFreeAsksOnceInTenBuffers) {
  LiveRecController& live = LiveRecController::instance();
  int checks = 0;
  live.freeSpace = [&] {
    ++checks;
    // Returns exactly the threshold, so this fixes that being at the limit already counts as low.
    return RecController::kLowDiskSpaceBytes;
  };
  ASSERT_TRUE(live.start());
  for (int i = 0; i < 10; ++i) {
    cycle();
    live.checkLiveRecDiskSpace();  // as if every buffer were checked
  }
  // A lower bound only, since a rendered buffer may bring a check of its own besides the direct
  // calls.
  EXPECT_GE(checks, 10);
  EXPECT_EQ(alerts.questions.size(), 1u);
  EXPECT_EQ(posted, std::vector<std::string>{EngineNotifications::kOutOfDiskSpace});
  // "Yes" keeps the recording.
  alerts.questions[0](true);
  // The answer ends the recording directly, with no further buffer rendered in between.
  EXPECT_FALSE(live.isRecording);
  EXPECT_TRUE(isWholeWave(live.temporaryFilePath()));
  // The next recording may ask again.
  ASSERT_TRUE(live.start());
  cycle();
  live.checkLiveRecDiskSpace();
  EXPECT_EQ(alerts.questions.size(), 2u);
  alerts.questions[0](false);  // a late answer to the first recording's alert
  EXPECT_TRUE(live.isRecording) << "leaves the newer recording alone";
  alerts.questions[1](false);  // "No" drops it
  EXPECT_FALSE(live.isRecording);
  EXPECT_FALSE(std::filesystem::exists(live.temporaryFilePath()));
}

TEST_F(RecorderBase, AStopWhileTheEngineIsStoppedFinishesAtOnce) {
  LiveRecController& live = LiveRecController::instance();
  plentyOfSpace(live);
  bool running = true;
  live.engineIsRunning = [&] { return running; };
  ASSERT_TRUE(live.start());
  cycle();
  running = false;
  live.stop();
  EXPECT_FALSE(live.isRecording) << "no buffer will come to serve the end";
  EXPECT_TRUE(isWholeWave(live.temporaryFilePath()));
}

TEST_F(RecorderBase, TheDiskAlertAnsweredWhileRenderingFlatOutLeavesValidFiles) {
  LiveRecController& live = LiveRecController::instance();
  live.freeSpace = [] { return RecController::kLowDiskSpaceBytes; };
  std::atomic<bool> done{false};
  // Pulls without any pause, so the answers given on the main thread can fall at any point of an
  // append.
  std::thread render([&] {
    std::vector<float> l(512), r(512);
    while (!done.load()) offline->pull(l.data(), r.data(), 512);
  });
  // 100 recordings, each alert answered ten times (the first answer ends the
  // recording, the others find it ended): 1,000 answers, each while the render
  // thread may be appending.
  int answers = 0, kept = 0, whole = 0;
  for (int i = 0; i < 100; ++i) {
    alerts.questions.clear();
    ASSERT_TRUE(live.start());
    // The disk check comes with a written buffer; a recording the ring's
    // overflow ended first is kept too.
    while (live.isRecording && alerts.questions.empty()) {
      // The question arises from events handled here on the main thread, so waiting without
      // draining would never see one.
      receiver->drainEvents();
      std::this_thread::yield();
    }
    // Even rounds keep the file and odd ones drop it, so at least 50 of the 100 are kept. A
    // recording ended by overflow is kept whatever its round, hence the lower bound in the check
    // below.
    const bool keep = i % 2 == 0;
    for (auto& answer : alerts.questions)
      for (int k = 0; k < 10; ++k, ++answers) answer(keep);
    receiver->drainEvents();
    if (live.isRecording) live.stop();
    while (live.isRecording) receiver->drainEvents();
    // A dropped recording leaves no file, so only the kept ones are counted and opened.
    if (std::filesystem::exists(live.temporaryFilePath())) {
      ++kept;
      whole += isWholeWave(live.temporaryFilePath()) ? 1 : 0;
    }
  }
  done = true;
  // The render thread is joined before the last drain, so no new events can arrive after it.
  render.join();
  receiver->drainEvents();
  // A recording that overflows before its disk check asks nothing and gets no answers, so the full
  // 1,000 cannot be required.
  EXPECT_GE(answers, 500);
  EXPECT_GE(kept, 50);
  EXPECT_EQ(whole, kept) << "every kept file is a whole WAVE";
}

}  // namespace
