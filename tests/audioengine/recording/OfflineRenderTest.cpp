// The offline export render: a table of renders (exact frame counts whatever
// the buffer sizes, a song's entries counted once whatever their repeat, an
// empty song), step counts of patterns, the play state put back, a writer that
// cannot begin, a cancel that leaves no file and no descriptor, and one
// "EXPORT_END" per render.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audioengine/sequencer/RecorderRig.h"
#include "audioengine/session/Session.h"
#include "audioengine/session/SessionArchiveWriter.h"

namespace {

using namespace recorderrig;

// Runs the export recorder's offline render against a fake host that counts calls and holds the
// metronome and latency switches. The fixture hands this host to the recorder, and renderPass()
// opens it, starts it, advances the run loop past the delayed start and then feeds buffers until
// the recording ends by itself. The tests then look at the file, the notifications and the host's
// counters. The play state is put back by finish(), so what holds during a pass has to be checked
// before that call. The recorder and its host pointer outlive a single test, which is why the
// fixture takes the host out again.
struct FakeHost : ExportRenderHost {
  Sequencer& seq;
  std::shared_ptr<Session> current = std::make_shared<Session>("Demo");
  bool metronome = true;
  // Starts on, so that a test can see the pass switch it off and the end of the render switch it
  // on again.
  bool latency = true;
  int passes = 0, passEnds = 0, effectResets = 0;
  explicit FakeHost(Sequencer& s) : seq(s) {}
  Sequencer& sequencer() override { return seq; }
  void setMidiLatency(bool on) override { latency = on; }
  bool metronomeIsOn() const override { return metronome; }
  void setMetronome(bool on) override { metronome = on; }
  void resetEffects() override { ++effectResets; }
  void playCommon() override {
    seq.play();
    // The recorders write nothing while the sequencer is still starting, so the flag is cleared
    // here to let the first buffer count.
    seq.setIsStarting(false);
  }
  std::shared_ptr<Session> session() const override { return current; }
  // The incremented count is at least 1, so the fake accepts each pass and records it in one step.
  bool beginOfflinePass() override { return ++passes > 0; }
  void endOfflinePass() override { ++passEnds; }
};

class OfflineRender : public RecorderRigTest {
 protected:
  std::unique_ptr<FakeHost> host;
  int ends = 0;
  void SetUp() override {
    RecorderRigTest::SetUp();
    host = std::make_unique<FakeHost>(seq);
    seq.updateWithSession(host->current);
    ExportRecController::instance().setHost(host.get());
    plentyOfSpace(ExportRecController::instance());
    tokens.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
        EngineNotifications::kExportEnd, [this](const tarvo::Notification&) { ++ends; }));
  }
  void TearDown() override {
    // The recorder was given a plain pointer, so it has to drop it before the fixture destroys the
    // host.
    ExportRecController::instance().setHost(nullptr);
    RecorderRigTest::TearDown();
  }
  // Starts a render and runs it to its end with buffers of the given sizes in
  // turn, each waiting, as the offline pass's worker does, until the writer
  // has room for it.
  void renderPass(int64_t mode, const std::vector<uint32_t>& sizes, int maxBuffers = 2000) {
    ExportRecController& exp = ExportRecController::instance();
    exp.open();
    ASSERT_TRUE(exp.start(mode, 0, true));
    tarvo::RunLoop::main().advance(0.02);  // the recording starts 10 ms later
    ASSERT_TRUE(exp.isRecording);
    // The recording normally ends the loop: 264,600 frames in buffers of 1,024 take 259 rounds.
    // The upper bound keeps a render that never ends from hanging the test.
    for (int i = 0; i < maxBuffers && exp.isRecording; ++i) {
      bufferFrames = sizes[size_t(i) % sizes.size()];
      // Gives up after 100,000 waits of at least 100 microseconds, about ten seconds, so a stuck
      // writer shows up as a failed check and not as a hang.
      for (int wait = 0; wait < 100000 && !exp.writerHasRoomFor(bufferFrames); ++wait) usleep(100);
      cycle();
      EXPECT_EQ(left[0], 0.0f) << "the output stays silent";
    }
  }
  // Counts this process's open descriptors whose link in /proc points at the path, so it works on
  // Linux only and needs the path in the absolute form the kernel reports.
  int openDescriptorsTo(const std::string& path) {
    int count = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d)) {
      char target[PATH_MAX] = {};
      const std::string link = std::string("/proc/self/fd/") + e->d_name;
      // readlink() adds no terminator, so one byte less than the buffer is offered and the zero
      // fill ends the string. Entries that are not links, such as "." and "..", return -1 and are
      // passed over.
      if (readlink(link.c_str(), target, sizeof target - 1) > 0 && path == target) ++count;
    }
    closedir(d);
    return count;
  }
};

TEST(OfflineRenderFrames, SixteenStepsAtOneHundredTwentyBpm) {
  // A step is a quarter of a beat: 60 / 120 / 4 = 0.125 s, or 5,512.5 frames at 44,100 Hz. Sixteen
  // steps make 88,200, so the half frame must not be rounded off step by step.
  EXPECT_EQ(ExportRecController::framesForSteps(16, 120), 88200u);
  EXPECT_EQ(ExportRecController::framesForSteps(0, 120), 0u);
  EXPECT_EQ(ExportRecController::framesForSteps(1'000'000, 60), 11'025'000'000ull) << "beyond 32 bits";
}

TEST(OfflineRenderNames, SongsPatternsAndTheLiveTakesName) {
  struct Case {
    const char* session;
    int64_t mode, pattern;
    const char* name;
  };
  // Mode 1 names a song and mode 0 a pattern, whose index counts from 0 in the code and from 1 in
  // the name, so 4 becomes "_p5". Slashes turn into underscores, which keeps the name a single
  // path component.
  for (const Case& c : {Case{"Demo", 1, 0, "Demo.wav"},
                        {"Demo", 0, 4, "Demo_p5.wav"},
                        {"session", 1, 0, "session_song.wav"},
                        {"session", 0, 0, "session_p1.wav"},
                        {"a/../b", 1, 0, "a_.._b.wav"}})
    EXPECT_EQ(ExportRecController::renderFileName(c.session, c.mode, c.pattern, ".wav"), c.name) << c.session;
}

TEST_F(OfflineRender, StepCountsOfPatternsAreClamped) {
  ExportRecController& exp = ExportRecController::instance();
  struct Case {
    int stored, counted;
  };
  // Stored counts are brought into the range 1 to 32.
  for (const Case& c : {Case{16, 16}, {0, 1}, {-3, 1}, {40, 32}}) {
    host->current->setPatternStepCount(0, c.stored);
    seq.setCurrentPatternIndex(0);
    EXPECT_EQ(exp.calculateStepsCount(0), c.counted) << c.stored;
  }
}

// The documents the render table plays: pattern 0 of 16 steps; a song whose
// entries play patterns of 16 and 32 steps, the second with a repeat count of
// 4 (the song mode plays every entry once, whatever its repeat); an empty song.
enum class Doc { Pattern16, Song16And32Times4, EmptySong };

std::shared_ptr<Session> documentOf(Doc doc) {
  Session steps("Demo");
  steps.setPatternStepCount(0, 16);
  steps.setPatternStepCount(1, 16);
  steps.setPatternStepCount(2, 32);
  // Each entry is a repeat count followed by a pattern index. The array has its full fixed length
  // whatever the document, and the separate count says how many entries are in use.
  std::vector<SongStruct> song(kSessionSongLength, SongStruct{1, 0});
  song[0] = {1, 1};
  song[1] = {4, 2};
  const int count = doc == Doc::Song16And32Times4 ? 2 : doc == Doc::EmptySong ? 0 : 1;
  // The document goes through the archive decoder like a stored one, so the repeat count of 4 has
  // to survive decoding to reach the render.
  return sessionarchive::decodeWith([&](tarvo::KeyedArchiver& a) {
    a.encodeString("name", "Demo");
    a.encodeFloat("bpm", 120);
    a.encodeBytes("patterns", steps.patternsBytes());
    a.encodeBytes("song", reinterpret_cast<const uint8_t*>(song.data()), song.size() * sizeof(SongStruct));
    a.encodeInt("songCount", count);
  });
}

int32_t songRepeatAt(const Session& s, int i) {
  int32_t repeat = 0;
  // The entry is copied out of the raw bytes because they need not be aligned for an int32_t. The
  // index is not checked against the array.
  std::memcpy(&repeat, s.songBytes().data() + size_t(i) * sizeof(SongStruct) + offsetof(SongStruct, repeat),
              sizeof repeat);
  return repeat;
}

TEST_F(OfflineRender, StepsFramesAndFilesOfEachRender) {
  struct Case {
    const char* what;
    Doc doc;
    int64_t mode;
    std::vector<uint32_t> buffers;
    int64_t steps;
    sf_count_t frames;
    const char* file;
  };
  // 48 steps are 48 * 5,512.5 = 264,600 frames. The pattern's end falls inside a buffer: 86
  // buffers of 1,024 hold 88,064 frames, so only 136 of the next one belong in the file.
  const Case cases[] = {
      {"16 steps, buffers of 1,024", Doc::Pattern16, 0, {1024}, 16, 88200, "Demo_p1.wav"},
      {"16 steps, buffers of 512", Doc::Pattern16, 0, {512}, 16, 88200, "Demo_p1.wav"},
      {"16 steps, buffers of 480 and 512 in turn", Doc::Pattern16, 0, {480, 512}, 16, 88200, "Demo_p1.wav"},
      {"song [16, 32 x 4]", Doc::Song16And32Times4, 1, {1024}, 48, 264600, "Demo.wav"},
      {"empty song", Doc::EmptySong, 1, {512}, 0, 0, "Demo.wav"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host->current = documentOf(c.doc);
    ASSERT_TRUE(host->current);
    if (c.doc == Doc::Song16And32Times4) {
      ASSERT_EQ(songRepeatAt(*host->current, 1), 4) << "the document's repeat";
    }
    seq.updateWithSession(host->current);
    seq.setBpm(120);
    seq.setCurrentPatternIndex(0);
    // Pattern mode and loop mode are set before each row, so the checks after finish() can tell
    // that a song render put them back.
    seq.setPatternModeOn();
    seq.setLoopModeOn();
    host->metronome = true;
    ends = 0;
    posted.clear();
    ExportRecController& exp = ExportRecController::instance();
    EXPECT_EQ(exp.calculateStepsCount(c.mode), c.steps);
    renderPass(c.mode, c.buffers);
    EXPECT_FALSE(exp.isRecording);
    EXPECT_EQ(ends, 1) << "EXPORT_END once per render";
    EXPECT_EQ(exp.framesTotal.load(), uint64_t(c.frames));
    sf_count_t frames = -1;
    ASSERT_TRUE(isWholeWave(exp.filePath, &frames)) << exp.filePath;
    EXPECT_EQ(frames, c.frames);
    EXPECT_EQ(std::filesystem::path(exp.filePath).filename(), c.file);
    EXPECT_EQ(openDescriptorsTo(exp.filePath), 0) << "the writer let the file go";
    // The empty song writes no buffer and so posts no progress, and back() must not be called on
    // an empty list.
    if (c.frames > 0) {
      EXPECT_EQ(posted.back(), EngineNotifications::kExportProgress);
    }
    exp.finish();
    exp.close();
    EXPECT_FALSE(seq.isSongMode()) << "the play state is back";
    EXPECT_TRUE(seq.loopModeIsOn());
    EXPECT_TRUE(host->metronome);
    EXPECT_EQ(seq.currentPatternIndex(), 0);
  }
}

// Every song's Session is named "session": its render must not take the live
// recorder's "session.wav", which may hold a take the user has not exported.
TEST_F(OfflineRender, RendersOfTheSessionNamedSessionLeaveTheLiveTakeAlone) {
  const std::string take = LiveRecController::instance().temporaryFilePath();
  host->current = std::make_shared<Session>("session");
  seq.updateWithSession(host->current);
  seq.setBpm(120);
  for (int64_t mode : {1, 0}) {
    SCOPED_TRACE(mode);
    // Written anew for each mode, so each render is checked against an untouched take.
    std::ofstream(take) << "the live take";
    renderPass(mode, {1024});
    ExportRecController& exp = ExportRecController::instance();
    EXPECT_NE(exp.filePath, take);
    EXPECT_TRUE(isWholeWave(exp.filePath)) << exp.filePath;
    std::string kept;
    std::getline(std::ifstream(take), kept);
    EXPECT_EQ(kept, "the live take");
    exp.finish();
    exp.close();
  }
}

TEST_F(OfflineRender, ThePlayStateIsPutBack) {
  seq.setLoopModeOn();
  // Song mode is on while the render below is of a pattern, so the pass has to leave this mode and
  // finish() has to return to it.
  seq.setSongModeOn();
  seq.setCurrentPatternIndex(3);
  seq.setCurrentSongIndex(0);
  host->metronome = true;
  renderPass(0, {1024});
  EXPECT_FALSE(host->latency) << "no MIDI latency during the pass";
  ExportRecController::instance().finish();
  EXPECT_TRUE(seq.loopModeIsOn());
  EXPECT_TRUE(seq.isSongMode());
  EXPECT_TRUE(host->metronome);
  EXPECT_TRUE(host->latency);
  EXPECT_EQ(seq.currentSongIndex(), 0);
}

TEST_F(OfflineRender, AWriterThatCannotBeginPutsThePlayStateBack) {
  seq.setLoopModeOn();
  host->metronome = true;
  ExportRecController& exp = ExportRecController::instance();
  // An empty stream format is what keeps the writer from beginning.
  exp.streamFormat = [] { return RecController::StreamFormat{}; };
  exp.open();
  EXPECT_FALSE(exp.start(0, 0, true));
  EXPECT_EQ(alerts.writeFailures, 1);
  EXPECT_TRUE(seq.loopModeIsOn());
  EXPECT_TRUE(host->metronome);
  // Goes well past the 10 ms start delay, to show that the failed start left no delayed start
  // behind.
  tarvo::RunLoop::main().advance(0.05);
  EXPECT_FALSE(exp.isRecording);
  EXPECT_EQ(host->passes, 0);
}

TEST_F(OfflineRender, ACancelLeavesNoFileNoDescriptorAndNoEnd) {
  seq.setBpm(120);
  // 32 steps are 176,400 frames, far more than the ten buffers below, so the render is still
  // running when it is cancelled.
  host->current->setPatternStepCount(0, 32);
  ExportRecController& exp = ExportRecController::instance();
  exp.open();
  ASSERT_TRUE(exp.start(0, 0, true));
  tarvo::RunLoop::main().advance(0.02);
  for (int i = 0; i < 10; ++i) cycle();
  const std::string path = exp.filePath;
  EXPECT_EQ(openDescriptorsTo(path), 1) << "the writer holds the file";
  exp.cancelFromUI();
  // The cancel is carried out with a rendered buffer, so one more has to run before the results
  // are checked.
  cycle();
  EXPECT_FALSE(exp.isRecording);
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_EQ(openDescriptorsTo(path), 0);
  EXPECT_EQ(host->passEnds, 1);
  tarvo::RunLoop::main().advance(1.1);  // the clean-up
  EXPECT_EQ(ends, 0);
  EXPECT_TRUE(host->latency);
}

}  // namespace
