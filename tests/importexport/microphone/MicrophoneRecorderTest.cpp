/*
 * Checks the level meter's arithmetic on its own, then drives a MicrophoneRecorder through whole
 * takes with a fake capture device and a clock moved by hand, so half a minute of recording needs
 * no real wait. The fixture logs alerts and watched notifications in order, and passes the display
 * notification back to the recorder as the popup would. Each recorder test shows a track first,
 * then records, saves or cancels, and judges the outcome by state, posts and the files in a
 * temporary folder.
 */
#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <deque>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/AppNotifications.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/microphone/FakeCapture.h"
#include "importexport/microphone/LevelMeter.h"
#include "importexport/microphone/MicrophoneRecorder.h"
#include "importexport/preview/PreviewPlayer.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/TestFiles.h"

namespace tarvo {
namespace {

namespace N = ImportExportNotifications;
namespace fs = std::filesystem;

// The expected widths follow 330 * 10^(dB/20): -40 dB gives 330 * 0.01 = 3.3, and -160 dB gives
// 0.0000033, which the tolerance takes as zero.
TEST(LevelMeterTest, WidthTable) {
  EXPECT_NEAR(LevelMeter::widthForDb(0), 330.0f, 1e-3f);
  EXPECT_NEAR(LevelMeter::widthForDb(-40), 3.3f, 1e-4f);
  EXPECT_NEAR(LevelMeter::widthForDb(-160), 0.0f, 1e-5f);
  LevelMeter m;
  EXPECT_EQ(m.averagePowerDb(), LevelMeter::kFloorDb);
  std::vector<int16_t> square(LevelMeter::kWindow);
  // A square wave's RMS equals its amplitude, so 3277 / 32768 is about 0.1 of full scale and 20 *
  // log10(0.1) = -20 dB.
  for (size_t i = 0; i < square.size(); ++i) square[i] = i % 2 ? 3277 : -3277;  // -20 dB
  m.feed(square.data(), square.size());
  EXPECT_NEAR(m.averagePowerDb(), -20.0f, 0.01f);
}

struct MicrophoneRecorderTest : ::testing::Test {
  testing::TempFolder dir;
  std::string tmp;
  // Tests change this while a take runs, for instance to lose the device, so it has to outlive the
  // captures made from it.
  testing::FakeCapture::Control control;
  std::unique_ptr<MicrophoneRecorder> mic;
  std::vector<std::string> posted;
  std::vector<Value> objects;
  std::vector<std::string> alerts;
  std::vector<ObserverToken> tokens;

  void SetUp() override {
    // The loop and the notification centre are shared by the whole process, so both are cleared
    // before the recorder is built, and the manual clock is on before it can schedule anything.
    RunLoop::main().resetForTests();
    RunLoop::main().useManualClock(true);
    NotificationCenter::defaultCenter().resetForTests();
    PreviewPlayer::setSilentForTests(true);
    tmp = dir.path() + "/";
    mic = std::make_unique<MicrophoneRecorder>(
        tmp, [this] { return std::make_unique<testing::FakeCapture>(control); });
    mic->onAlert = [this](const std::string& m) { alerts.push_back(m); };
    for (const char* name : {N::kPopupImportmicProcess, N::kPopupImportTrackUpdate, N::kPopupImportmicDisplay,
                             N::kPopupImporttrimDisplay, AppNotifications::kPopupImportDisplay})
      tokens.push_back(NotificationCenter::defaultCenter().addObserver(name, [this](const Notification& n) {
        // Logged before the recorder is called back, so anything posted from inside display would
        // still appear after its cause.
        posted.push_back(n.name);
        objects.push_back(n.object);
        if (n.name == N::kPopupImportmicDisplay) mic->display(n.object);  // as the popup does
      }));
    // Each old source is 12 bytes of text, not audio: a size of 12 later shows it untouched, and
    // framesOf gives -1 for it.
    testaudio::put(sourceOf(0), std::string("old source 1"));
    testaudio::put(sourceOf(5), std::string("old source 6"));
  }
  void TearDown() override {
    mic.reset();
    tokens.clear();
    RunLoop::main().resetForTests();
  }
  // Tracks count from 0 but file names from 1, so track 5 is tmpuserkit_6.wav.
  std::string sourceOf(int track) const { return tmp + "tmpuserkit_" + std::to_string(track + 1) + ".wav"; }
  void advance(double s) { RunLoop::main().advance(s); }
  // Gives -1 when libsndfile cannot open the file, so a missing or non-audio file fails the frame
  // checks.
  static long framesOf(const std::string& path) {
    SF_INFO info{};
    SNDFILE* f = sf_open(path.c_str(), SFM_READ, &info);
    if (!f) return -1;
    sf_close(f);
    return static_cast<long>(info.frames);
  }
};

TEST_F(MicrophoneRecorderTest, TheThirtyFirstTickStopsTheTakeAndPlaysIt) {
  mic->display(0);
  mic->rec();
  advance(30.5);
  EXPECT_EQ(mic->state(), MicrophoneRecorder::State::Recording);
  EXPECT_EQ(mic->recordertime(), 30);
  // The clock now stands at 31.1 s, just past the 31st tick.
  advance(0.6);
  EXPECT_EQ(mic->state(), MicrophoneRecorder::State::Previewing);
  // 1323 frames are 30 ms at 44100 Hz, so the take may be off by 60 ms either way.
  EXPECT_NEAR(framesOf(mic->takePath()), 31 * 44100, 2 * 1323);
  EXPECT_GT(mic->meterWidth(), 100.0f);
}

TEST_F(MicrophoneRecorderTest, SaveWhileRecordingHandsTheTakeOn) {
  struct Case {
    int track;
    const char* file;
  };
  for (const Case& c : {Case{0, "tmpuserkit_1.wav"}, Case{5, "tmpuserkit_6.wav"}}) {
    SCOPED_TRACE(c.file);
    posted.clear();
    objects.clear();
    mic->display(c.track);
    mic->rec();
    advance(2.0);
    mic->save();
    // The order matters: the track is updated before the microphone popup is hidden, and the trim
    // popup opens last.
    EXPECT_EQ(posted, (std::vector<std::string>{N::kPopupImportmicProcess, N::kPopupImportTrackUpdate,
                                                N::kPopupImportmicDisplay, N::kPopupImporttrimDisplay}));
    ASSERT_EQ(objects.size(), 4u);
    // The fallback of -1 is no track, so a missing number cannot pass for track 0.
    EXPECT_EQ(objects[0].asInt(-1), c.track);
    EXPECT_EQ(objects[1].intFor("trackindex", -1), c.track);
    EXPECT_EQ(objects[1].stringFor("importtype"), "micro");
    EXPECT_TRUE(std::regex_match(objects[1].stringFor("filename"),
                                 std::regex(R"(Recording \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")));
    // A null object is the request to hide; the observer hands it to display, which is why the
    // recorder is no longer visible below.
    EXPECT_TRUE(objects[2].isNull());
    EXPECT_EQ(objects[3].asInt(-1), c.track);
    EXPECT_FALSE(mic->visible());
    EXPECT_GE(framesOf(tmp + c.file), 2 * 44100 - 1323);
    EXPECT_FALSE(fs::exists(mic->takePath()));
  }
}

TEST_F(MicrophoneRecorderTest, CancelLeavesTheSourceAndTheNextShowDeletesTheTake) {
  mic->display(0);
  mic->rec();
  advance(1.0);
  mic->cancel();
  EXPECT_EQ(posted,
            (std::vector<std::string>{N::kPopupImportmicDisplay, AppNotifications::kPopupImportDisplay}));
  EXPECT_FALSE(mic->visible());
  EXPECT_EQ(testaudio::bytes(sourceOf(0)).size(), 12u);
  // Cancel leaves the take on disk; it is the next display that deletes it.
  EXPECT_TRUE(fs::exists(mic->takePath()));
  mic->display(0);
  EXPECT_FALSE(fs::exists(mic->takePath()));
}

// With no device, showing the popup raises one alert yet leaves it visible. Recording and saving
// then add at least one more, post nothing and leave the 12-byte source alone.
TEST_F(MicrophoneRecorderTest, NoDeviceAlertsAndSaveKeepsTheSource) {
  control.opens = false;
  mic->display(0);
  EXPECT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(mic->visible());
  mic->rec();
  advance(2.0);
  mic->save();
  EXPECT_GE(alerts.size(), 2u);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(testaudio::bytes(sourceOf(0)), testaudio::bytes(sourceOf(0)));
  EXPECT_EQ(testaudio::bytes(sourceOf(0)).size(), 12u);
}

TEST_F(MicrophoneRecorderTest, SaveWithoutATakeKeepsTheSource) {
  mic->display(5);
  mic->save();
  EXPECT_EQ(alerts.size(), 1u);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(testaudio::bytes(sourceOf(5)).size(), 12u);
}

TEST_F(MicrophoneRecorderTest, ADeviceLostMidTakeKeepsTheTake) {
  mic->display(0);
  mic->rec();
  advance(1.0);
  control.lost = true;
  control.overruns = 3;
  advance(0.1);
  // A lost device ends the take without starting the preview that a full-length take gets, and the
  // loss and the overruns together raise one alert.
  EXPECT_EQ(mic->state(), MicrophoneRecorder::State::TakeReady);
  EXPECT_EQ(alerts.size(), 1u);
  mic->save();
  EXPECT_EQ(posted.front(), N::kPopupImportmicProcess);
  EXPECT_GE(framesOf(sourceOf(0)), 44100 - 1323);
}

}  // namespace
}  // namespace tarvo
