// The microphone in the whole app: a row's microphone button opens the
// popup for its track, SDL's disk driver plays a 440 Hz tone into the real
// capture device, the clock is stepped by hand, and Save hands the take on
// to the row, the conversion and the trim editor. Cancel, and a microphone
// that cannot open, leave the track's source as it was.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "app/controls/MButton.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/import/ImportAppFixture.h"
#include "importexport/import/ImportRowView.h"
#include "importexport/kitsources/KitSourcesInstaller.h"
#include "importexport/microphone/DiskAudioDriver.h"
#include "importexport/microphone/FakeCapture.h"
#include "importexport/microphone/ImportMicView.h"
#include "importexport/trim/ImportTrimView.h"
#include "platform/foundation/TestFiles.h"

namespace {

namespace N = ImportExportNotifications;
namespace fs = std::filesystem;

// Safety net for a driver that never delivers; never an assertion about speed.
constexpr auto kGiveUp = std::chrono::seconds(60);
constexpr int kMicrophoneSource = 1;  // the rows' source buttons: cloud, microphone, ...

struct MicrophoneFlowTest : ImportAppFixture {
  tarvo::testing::TempFolder dir;
  std::vector<int16_t> tone;
  std::vector<std::string> posted;
  std::vector<tarvo::Value> objects;
  std::vector<tarvo::ObserverToken> tokens;

  void SetUp() override {
    ImportAppFixture::SetUp();
    // Ten seconds of a 440 Hz tone as the microphone's raw input.
    tone.resize(10 * 44100);
    for (size_t i = 0; i < tone.size(); ++i)
      tone[i] = static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440 * double(i) / 44100)));
    testaudio::put(dir.file("mic.raw"),
                   std::vector<uint8_t>(reinterpret_cast<uint8_t*>(tone.data()),
                                        reinterpret_cast<uint8_t*>(tone.data() + tone.size())));
  }
  void TearDown() override {
    tokens.clear();
    ImportAppFixture::TearDown();
    KitSourcesInstaller::useCaptureForTests(nullptr);
  }
  void listen() {
    for (const char* name : {N::kPopupImportmicProcess, N::kPopupImportTrackUpdate, N::kPopupImportmicDisplay,
                             N::kPopupImporttrimDisplay, AppNotifications::kPopupImportDisplay})
      tokens.push_back(
          NotificationCenter::defaultCenter().addObserver(name, [this](const tarvo::Notification& n) {
            posted.push_back(n.name);
            objects.push_back(n.object);
          }));
  }
  // The microphone popup, trim editor and the rest the launch installed.
  KitSources* sources() { return app.assembly->kitSources(); }
  ImportMicView& mic() { return *sources()->mic; }
  std::string tmp() const { return tarvo::AppPaths::temporary() + "/"; }
  std::string source(int track) const { return tmp() + "tmpuserkit_" + std::to_string(track + 1) + ".wav"; }
  // The row's microphone button, from the shown import popup.
  void openMicrophone(int track) {
    press(*importview->row(track)->sourcebutton(kMicrophoneSource));
    advance(0.5);
  }
  // REC, then the hand-driven clock steps while the device delivers in real time (the take
  // stops itself only after 31 s of the hand clock, far beyond what this waits for).
  void record(int64_t frames) {
    press(*mic().recbutton());
    const auto start = std::chrono::steady_clock::now();
    while (mic().recorder().takeFrames() < frames && std::chrono::steady_clock::now() - start < kGiveUp) {
      advance(0.03);
      usleep(30000);  // the hand clock keeps about the pace of the device
    }
    ASSERT_GE(mic().recorder().takeFrames(), frames);
    EXPECT_EQ(mic().recorder().state(), tarvo::MicrophoneRecorder::State::Recording);
  }
  // Where the take's opening samples sit in the tone that went in; -1 when nowhere.
  long offsetInTone(const std::vector<int16_t>& take) const {
    constexpr size_t kMatch = 300;
    if (take.size() < kMatch) return -1;
    const auto at = std::search(tone.begin(), tone.end(), take.begin(), take.begin() + kMatch);
    return at == tone.end() ? -1 : long(at - tone.begin());
  }
};

TEST_F(MicrophoneFlowTest, SaveHandsTheToneOnToTheRowTheConversionAndTheTrimEditor) {
  tarvo::testing::DiskAudioDriver driver(dir.file("mic.raw"));
  openStage();
  openImport(0);
  listen();
  struct Case {
    int track;
    const char* file;
  };
  for (const Case& c : {Case{0, "tmpuserkit_1.wav"}, Case{5, "tmpuserkit_6.wav"}}) {
    SCOPED_TRACE(c.file);
    ASSERT_TRUE(importview->visible());
    openMicrophone(c.track);
    ASSERT_TRUE(mic().recorder().visible());
    EXPECT_EQ(mic().recorder().trackindex(), c.track);
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_MICROPHONE);
    posted.clear();
    objects.clear();
    record(22050);
    press(*mic().savebutton());

    EXPECT_EQ(posted, (std::vector<std::string>{N::kPopupImportmicProcess, N::kPopupImportTrackUpdate,
                                                N::kPopupImportmicDisplay, N::kPopupImporttrimDisplay}));
    ASSERT_EQ(objects.size(), 4u);
    EXPECT_EQ(objects[0].asInt(-1), c.track);
    EXPECT_EQ(objects[3].asInt(-1), c.track);
    const std::regex label(R"(Recording \d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})");
    EXPECT_TRUE(std::regex_match(objects[1].stringFor("filename"), label));
    EXPECT_EQ(importview->row(c.track)->currentfilename(), objects[1].stringFor("filename"));
    EXPECT_EQ(importview->row(c.track)->currentimporttype(), "micro");
    EXPECT_FALSE(mic().recorder().visible());
    EXPECT_TRUE(sources()->trim->visible());
    EXPECT_FALSE(fs::exists(mic().recorder().takePath()));

    // The track's source is the take, and the take is the tone that went in.
    const testaudio::Info take = testaudio::read(tmp() + c.file);
    EXPECT_EQ(take.rate, 44100);
    EXPECT_EQ(take.channels, 1);
    EXPECT_GE(take.frames, 22050);
    const long at = offsetInTone(take.samples);
    ASSERT_GE(at, 0) << "the take holds the tone";
    const size_t inTone = std::min(take.samples.size(), tone.size() - size_t(at));
    EXPECT_TRUE(std::equal(take.samples.begin(), take.samples.begin() + long(inTone), tone.begin() + at));
    finishConversions();
    EXPECT_GT(testaudio::read(tmp() + "userkit_" + std::to_string(c.track + 1) + ".wav").frames, 0);

    sources()->trim->onbgtouch();  // back to the import popup
    advance(0.5);
  }
}

TEST_F(MicrophoneFlowTest, CancelLeavesTheSourceAndTheNextShowDeletesTheTake) {
  tarvo::testing::DiskAudioDriver driver(dir.file("mic.raw"));
  openStage();
  openImport(0);
  const auto before = testaudio::bytes(source(2));
  openMicrophone(2);
  record(4410);
  listen();
  press(*mic().cancelbutton());
  advance(0.5);
  EXPECT_EQ(posted,
            (std::vector<std::string>{N::kPopupImportmicDisplay, AppNotifications::kPopupImportDisplay}));
  EXPECT_FALSE(mic().recorder().visible());
  EXPECT_TRUE(importview->visible());
  EXPECT_EQ(testaudio::bytes(source(2)), before);
  EXPECT_TRUE(fs::exists(mic().recorder().takePath()));
  openMicrophone(2);
  EXPECT_FALSE(fs::exists(mic().recorder().takePath()));
}

TEST_F(MicrophoneFlowTest, NoDeviceIsAlertedAndTheSourceStays) {
  tarvo::testing::DiskAudioDriver driver(dir.file("missing.raw"));  // the disk driver cannot open it
  openStage();
  openImport(0);
  const auto before = testaudio::bytes(source(1));
  listen();
  openMicrophone(1);
  ASSERT_NE(tarvo::AlertView::current(), nullptr) << "a microphone that cannot open is shown";
  tarvo::AlertView::current()->dismiss(0);
  advance(0.3);
  press(*mic().recbutton());
  advance(1.0);
  press(*mic().savebutton());
  advance(0.3);
  EXPECT_NE(tarvo::AlertView::current(), nullptr);
  for (const auto& name : posted) EXPECT_NE(name, N::kPopupImportmicProcess);
  EXPECT_EQ(testaudio::bytes(source(1)), before);
  EXPECT_TRUE(mic().recorder().visible());
}

TEST_F(MicrophoneFlowTest, ADeviceLostMidTakeIsShownAndTheTakeIsSaved) {
  tarvo::testing::FakeCapture::Control control;
  KitSourcesInstaller::useCaptureForTests(
      [&control] { return std::make_unique<tarvo::testing::FakeCapture>(control); });
  openStage();
  openImport(0);
  openMicrophone(4);
  press(*mic().recbutton());
  advance(1.0);
  control.lost = true;
  advance(0.1);
  EXPECT_EQ(mic().recorder().state(), tarvo::MicrophoneRecorder::State::TakeReady);
  ASSERT_NE(tarvo::AlertView::current(), nullptr) << "the lost device is shown";
  tarvo::AlertView::current()->dismiss(0);
  advance(0.3);
  listen();
  press(*mic().savebutton());
  ASSERT_FALSE(posted.empty());
  EXPECT_EQ(posted.front(), N::kPopupImportmicProcess);
  EXPECT_GE(testaudio::read(source(4)).frames, 44100 - 1323) << "the frames taken before the loss";
}

}  // namespace
