// The recorders' operations that the interface does not call yet: the
// countdown preference and its user default, a cancel from the interface, the
// out-of-disk-space alert answered through alertType, a take's length,
// dropping a take that ended, and the trim of the written file to AAC
// (through a fake trimmer).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audioengine/EngineSettingsKeys.h"
#include "audioengine/sequencer/RecorderRig.h"
#include "platform/foundation/UserDefaults.h"

namespace {

using namespace recorderrig;
namespace fs = std::filesystem;
namespace K = EngineSettingsKeys;

// Calls the live and export recorder singletons directly and checks what they leave behind: their
// flags, the settings file, the take on disk and the notifications posted. A stop, or a cancel
// while the engine runs, is only a request until cycle() runs a buffer that serves it, so the
// place of a check relative to cycle() matters. The singletons, the user defaults and the trimmer
// pointer outlive a table row, so the loops set up again what the row before changed. The fake
// trimmer holds the completion callback, which lets a test choose when and how a trim ends.
class RecorderControls : public RecorderRigTest {
 protected:
  static tarvo::UserDefaults& defaults() { return tarvo::UserDefaults::standard(); }
  // What the settings file on disk holds under `key`.
  static tarvo::Value storedOnDisk(const std::string& key) {
    // Drops what the shared defaults hold in memory, so the lookup below must come from the file.
    // Without this a value that was set but never written would pass.
    tarvo::UserDefaults::resetForTests();
    return defaults().objectForKey(key);
  }
  static std::string slurp(const std::string& path) {
    // A missing file gives an empty string, since the stream iterators are then at their end at
    // once.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

// Absent, NO and YES under a key.
const tarvo::Value kUnset;
const tarvo::Value kNo(false);
const tarvo::Value kYes(true);

// Runs every row for both recorders. They differ only when nothing is stored at a first creation:
// the live one stores NO, the export one leaves the key absent. The expected export value
// therefore repeats the stored one in each row.
TEST_F(RecorderControls, EachRecorderMirrorsTheCountdownDefaultAndTheLiveOneStoresNoAtItsFirstCreation) {
  struct Case {
    const char* name;
    bool ranBefore;
    tarvo::Value stored;
    bool hasCountdown;
    tarvo::Value storedAfterLive, storedAfterExport;
  };
  for (const Case& c : {Case{"first creation, nothing stored", false, kUnset, false, kNo, kUnset},
                        {"first creation, YES stored", false, kYes, true, kYes, kYes},
                        {"first creation, NO stored", false, kNo, false, kNo, kNo},
                        {"ran before, YES stored", true, kYes, true, kYes, kYes},
                        {"ran before, nothing stored", true, kUnset, false, kUnset, kUnset}}) {
    for (bool live : {true, false}) {
      // The order matters: the defaults are emptied and filled before the recorder is reset,
      // because a recorder looks at them when instance() creates it.
      tarvo::UserDefaults::resetForTests();
      const char* ranOnce = live ? K::kLiveRecControllerAlreadyRunOnce : K::kExportRecControllerAlreadyRunOnce;
      defaults().setObject(ranOnce, c.ranBefore ? kYes : kUnset);
      defaults().setObject(K::kHasCountdown, c.stored);
      if (live)
        LiveRecController::resetForTests();
      else
        ExportRecController::resetForTests();
      const RecController& r = live ? static_cast<RecController&>(LiveRecController::instance())
                                     : static_cast<RecController&>(ExportRecController::instance());
      EXPECT_EQ(r.hasCountdown, c.hasCountdown) << c.name << (live ? ", live" : ", export");
      // Holds in every row, so creating a recorder sets its run-once flag even where the key was
      // absent before.
      EXPECT_TRUE(defaults().boolForKey(ranOnce)) << c.name;
      EXPECT_EQ(defaults().objectForKey(K::kHasCountdown), live ? c.storedAfterLive : c.storedAfterExport)
          << c.name << (live ? ", live" : ", export");
    }
  }
  makeReceiver();
}

// A write needs both a change of the flag and a stored value that differs. "Off, already off" has
// YES stored and still writes nothing because the flag does not change; "on, the default already
// YES" changes the flag alone.
TEST_F(RecorderControls, TheCountdownSwitchWritesTheDefaultOnlyWhenItDoesNotHoldTheNewValue) {
  struct Case {
    const char* name;
    bool flag;
    tarvo::Value stored;
    bool on;
    bool written;
  };
  for (const Case& c : {Case{"on from off", false, kNo, true, true},
                        {"on from off, nothing stored", false, kUnset, true, true},
                        {"on, already on", true, kYes, true, false},
                        {"on, the default already YES", false, kYes, true, false},
                        {"off from on", true, kYes, false, true},
                        {"off, the default already NO", true, kNo, false, false},
                        {"off, already off", false, kYes, false, false}}) {
    tarvo::UserDefaults::resetForTests();
    RecController& r = LiveRecController::instance();
    // Set directly and not through the switch, so that the flag and the stored default can
    // disagree at the start of a row.
    r.hasCountdown = c.flag;
    defaults().setObject(K::kHasCountdown, c.stored);
    // Flushes the prepared value first and then deletes the file, so a file found after the switch
    // can only come from a write made by the switch itself.
    ASSERT_TRUE(defaults().synchronize());
    fs::remove(tarvo::UserDefaults::path());
    if (c.on)
      r.setCountdownOn();
    else
      r.setCountdownOff();
    EXPECT_EQ(r.hasCountdown, c.on) << c.name;
    EXPECT_EQ(fs::exists(tarvo::UserDefaults::path()), c.written) << c.name;
    if (c.written) {
      EXPECT_EQ(storedOnDisk(K::kHasCountdown), tarvo::Value(c.on)) << c.name;
    }
  }
}

// A cancel deletes the file and posts one notification while a take is running, and also when its
// end was asked but not yet served, so it overrides that pending end. Once the take has ended, the
// cancel leaves the file and posts nothing.
TEST_F(RecorderControls, ACancelFromTheInterfaceDropsTheTakeInProgressOnly) {
  struct Case {
    const char* name;
    bool ended;          // the take ended before the cancel
    bool endPending;     // an end was asked and no buffer has served it
    bool engineRunning;  // a buffer will come to serve the cancel
  };
  LiveRecController& live = LiveRecController::instance();
  plentyOfSpace(live);
  bool running = true;
  live.engineIsRunning = [&] { return running; };
  for (const Case& c : {Case{"recording", false, false, true},
                        {"recording, the engine stopped", false, false, false},
                        {"an end pending", false, true, true},
                        {"ended", true, false, true}}) {
    posted.clear();
    // The row before may have left the engine stopped, and the take needs a running engine to get
    // its five buffers.
    running = true;
    ASSERT_TRUE(live.start());
    for (int i = 0; i < 5; ++i) cycle();
    // stop() only asks for the end. Without the further cycle() the request stays open, which is
    // the "end pending" row; with it the take is finished.
    if (c.ended || c.endPending) live.stop();
    if (c.ended) cycle();
    running = c.engineRunning;
    live.cancelFromUI();
    // With the engine stopped no buffer comes, so the cancel has to complete without one.
    if (c.engineRunning)
      cycle();
    else
      drain();
    EXPECT_FALSE(live.isRecording) << c.name;
    EXPECT_FALSE(live.isBusy()) << c.name;
    EXPECT_EQ(fs::exists(live.temporaryFilePath()), c.ended) << c.name;
    EXPECT_EQ(posted.size(), c.ended ? 0u : 1u) << c.name << ": LIVE_REC_CANCELLED";
  }
}

// Button 1 ends the take and keeps its file, button 0 ends it and deletes the file. With no alert
// open the same buttons change nothing and the recording goes on.
TEST_F(RecorderControls, TheDiskAlertsAnswerActsOnlyWhileItsAlertIsOpen) {
  struct Case {
    const char* name;
    bool alertOpen;
    int button;
    bool recording, kept;  // afterwards
  };
  LiveRecController& live = LiveRecController::instance();
  uint64_t free = 0;
  live.freeSpace = [&] { return free; };
  for (const Case& c : {Case{"Yes", true, 1, false, true},
                        {"No", true, 0, false, false},
                        {"button 1, no alert", false, 1, true, true},
                        {"button 0, no alert", false, 0, true, true}}) {
    // Restores ample space (2^40 bytes) before the start, as an earlier row leaves the figure at
    // the low limit.
    free = uint64_t{1} << 40;
    ASSERT_TRUE(live.start());
    cycle();
    EXPECT_EQ(live.alertType, RecController::kNoAlert) << c.name;
    if (c.alertOpen) {
      // Free space exactly equal to the limit already raises the alert, so the comparison includes
      // the limit.
      free = RecController::kLowDiskSpaceBytes;
      live.checkLiveRecDiskSpace();
      EXPECT_EQ(live.alertType, RecController::kOutOfDiskSpaceAlert) << c.name;
    }
    live.alertView_clickedButtonAtIndex(c.button);
    EXPECT_EQ(live.alertType, RecController::kNoAlert) << c.name;
    // No buffer has run since the answer, so a take ended by the alert must be over at once.
    EXPECT_EQ(live.isRecording.load(), c.recording) << c.name;
    // Ends the take that an ignored button left running, so that the file check sees a finished
    // take and the next row can start.
    if (live.isRecording) {
      live.stop();
      cycle();
    }
    EXPECT_EQ(fs::exists(live.temporaryFilePath()), c.kept) << c.name;
  }
}

// The same call depends on the state: it does nothing during a recording and deletes the file once
// stop() and a buffer have ended the take.
TEST_F(RecorderControls, CancelSavingDropsATakeThatEndedAndLeavesOneBeingRecorded) {
  LiveRecController& live = LiveRecController::instance();
  plentyOfSpace(live);
  ASSERT_TRUE(live.start());
  cycle();
  live.cancelSaving();
  EXPECT_TRUE(live.isRecording);
  EXPECT_TRUE(fs::exists(live.temporaryFilePath())) << "a take being recorded stays";
  live.stop();
  cycle();
  live.cancelSaving();
  EXPECT_FALSE(fs::exists(live.temporaryFilePath()));
}

// Seconds are rounded to the nearest, not cut off. At 44100 frames per second 43 buffers are 22016
// frames or 0.499 s, giving 0; 44 buffers are 22528 frames or 0.511 s, giving 1; 259 buffers are
// 3.007 s, giving 3.
TEST_F(RecorderControls, ATakesLengthIsItsFramesInWholeSecondsFromItsStart) {
  struct Case {
    int buffers;  // of 512 frames
    int64_t seconds;
  };
  LiveRecController& live = LiveRecController::instance();
  plentyOfSpace(live);
  for (const Case& c : {Case{0, 0}, {43, 0}, {44, 1}, {259, 3}}) {
    ASSERT_TRUE(live.start());
    // The length of an ended take stays readable, so start() has to clear it before the first
    // buffer.
    EXPECT_EQ(live.getLengthInSec(), 0) << "a new take counts from 0";
    for (int i = 0; i < c.buffers; ++i) cycle();
    EXPECT_EQ(live.getLengthInSec(), c.seconds) << c.buffers << " buffers, recording";
    live.stop();
    cycle();
    EXPECT_EQ(live.getLengthInSec(), c.seconds) << c.buffers << " buffers, ended";
  }
}

// A trimmer that records what it was asked and finishes when the test says.
struct FakeTrimmer : RecorderTrimmer {
  bool refuse = false;
  // Both stay empty until a trim is accepted, which lets a test see that the trimmer was never
  // asked.
  std::string source, destination;
  uint64_t frames = 0;
  std::function<void(bool)> done;
  std::unique_ptr<Conversion> trimToAac(const std::string& s, const std::string& d, uint64_t f,
                                        std::function<void(bool)> finished) override {
    // A null result is how a trimmer refuses; the callback is then not kept.
    if (refuse) return nullptr;
    source = s;
    destination = d;
    frames = f;
    done = std::move(finished);
    return std::make_unique<Conversion>();
  }
};

// The wave file moves to "_take.wav" and the trimmer writes to the original path. If it refuses or
// reports failure, the wave file is back at its path and nothing is left aside. Only success keeps
// the aside copy and posts the end notification.
TEST_F(RecorderControls, ATrimMakesTheFileAacInPlaceKeepsTheOriginalAsideAndPutsItBackWhenItFails) {
  enum Outcome { NoTrimmer, Refused, Completed, Failed };
  struct Case {
    const char* name;
    Outcome outcome;
    bool begins;
    std::string atPath;  // what the file's path holds at the end
    bool aside;          // "_take.wav" is there at the end
    int ends;            // "EXPORT_END" from the completion hook
  };
  ExportRecController& exp = ExportRecController::instance();
  int ends = 0;
  tokens.push_back(tarvo::NotificationCenter::defaultCenter().addObserver(
      EngineNotifications::kExportEnd, [&](const tarvo::Notification&) { ++ends; }));
  exp.filePath = home + "/take.wav";
  const std::string aside = home + "/_take.wav";
  for (const Case& c : {Case{"no trimmer", NoTrimmer, false, "wave", false, 0},
                        {"refused", Refused, false, "wave", false, 0},
                        {"completed", Completed, true, "aac", true, 1},
                        {"failed", Failed, true, "wave", false, 0}}) {
    FakeTrimmer trimmer;
    trimmer.refuse = c.outcome == Refused;
    RecController::setTrimmer(c.outcome == NoTrimmer ? nullptr : &trimmer);
    // The completed row leaves "_take.wav" behind and AAC text at the path, so both are put back
    // to the starting state.
    fs::remove(aside);
    std::ofstream(exp.filePath) << "wave";
    ends = 0;
    EXPECT_EQ(exp.trimAudio(1.234f), c.begins) << c.name;
    if (c.begins) {
      EXPECT_EQ(trimmer.source, aside) << c.name;
      EXPECT_EQ(trimmer.destination, exp.filePath) << c.name;
      // The length is taken in hundredths of a second: 1.234 becomes 123 hundredths of 441 frames
      // each, or 54243 frames.
      EXPECT_EQ(trimmer.frames, 123u * 441u) << c.name << ": 1.23 s";
      EXPECT_FALSE(exp.trimAudio(1.0f)) << c.name << ": one trim at a time";
      // The fake writes no file, so the test plays that part before it reports success.
      if (c.outcome == Completed) std::ofstream(exp.filePath) << "aac";
      // Ends the trim in progress; otherwise the next row would be turned down by the
      // one-at-a-time rule.
      trimmer.done(c.outcome == Completed);
    }
    EXPECT_EQ(slurp(exp.filePath), c.atPath) << c.name;
    EXPECT_EQ(fs::exists(aside), c.aside) << c.name;
    if (c.aside) {
      EXPECT_EQ(slurp(aside), "wave") << c.name;
    }
    EXPECT_EQ(ends, c.ends) << c.name;
  }
  // The recorder class holds a plain pointer to a fake that lives only for one row, so it must not
  // keep it after the loop.
  RecController::setTrimmer(nullptr);
}

TEST_F(RecorderControls, AFileStillBeingWrittenIsNotTrimmed) {
  FakeTrimmer trimmer;
  RecController::setTrimmer(&trimmer);
  ExportRecController& exp = ExportRecController::instance();
  plentyOfSpace(exp);
  // Arming creates the file before any buffer has run, so the trim is turned down while the export
  // still owns it, and the file is neither moved nor handed to the trimmer.
  ASSERT_TRUE(exp.arm(home + "/render.wav", 10 * bufferFrames));
  EXPECT_FALSE(exp.trimAudio(1.0f));
  EXPECT_TRUE(fs::exists(home + "/render.wav"));
  EXPECT_TRUE(trimmer.source.empty());
  RecController::setTrimmer(nullptr);
}

}  // namespace
