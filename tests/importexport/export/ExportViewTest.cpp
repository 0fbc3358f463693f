// The export popup in the whole app: file names, one player per showing made
// only after the recorder finished the file, the stage's play state kept, the
// compressed choice kept, the empty sixth slot, a missing file, a preview
// whose sound device cannot open, the destinations' names, and pictures of
// the popup on a tablet (at scales 1 and 2) and a phone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/controls/ControlsLook.h"
#include "importexport/ImportExportNotifications.h"
#include "importexport/export/ExportPopupClose.h"
#include "importexport/export/FakePreviewPlayer.h"
#include "importexport/export/StageToolsExportView.h"
#include "importexport/preview/PreviewPlayer.h"
#include "importexport/recording/RecordingInstaller.h"
#include "platform/audio/HeldSoundOutput.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Strings.h"
#include "stagetools/StageToolsAppFixture.h"

namespace {

namespace N = ImportExportNotifications;
namespace fs = std::filesystem;

bool samePicture(const tarvo::ImageRef& a, const tarvo::ImageRef& b) {
  if (!a || !b || a->pixelWidth() != b->pixelWidth() || a->pixelHeight() != b->pixelHeight()) return false;
  for (int y = 0; y < a->pixelHeight(); ++y)
    for (int x = 0; x < a->pixelWidth(); ++x)
      if (a->pixel(x, y) != b->pixel(x, y)) return false;
  return true;
}

struct ExportView : StageToolsAppFixture {
  std::vector<std::string> madeFor;
  void SetUp() override {
    StageToolsAppFixture::SetUp();
    openNewSong(1);
    StageToolsExportView::setPlayerFactory([this](const std::string& path) {
      madeFor.push_back(path);
      if (!fs::exists(path)) return StageToolsExportView::Preview{};
      auto p = std::make_shared<FakePreviewPlayer>();
      return StageToolsExportView::Preview{p, [p] { p->playing = false; }};
    });
  }
  void TearDown() override {
    tarvo::AlertView::resetForTests();
    StageToolsAppFixture::TearDown();
  }
  std::shared_ptr<StageToolsExportView> popup() { return mountedpopup<StageToolsExportView>(); }
  // REC, some rendered buffers, REC again (which opens the popup).
  void record(int buffers) {
    command().rec();
    ASSERT_TRUE(LiveRecController::instance().isRecording);
    std::vector<float> l(512), r(512);
    for (int i = 0; i < buffers; ++i) AudioEngine::instance().offlineBackend()->pull(l.data(), r.data(), 512);
    advance(0.05);
    command().rec();
    advance(0.1);  // no buffer yet: the file is not finished, the player waits
    EXPECT_EQ(popup()->playersmade(), 0);
    AudioEngine::instance().offlineBackend()->pull(l.data(), r.data(), 512);
  }
};

TEST(ExportNames, DateAndExtension) {
  std::tm t{};
  t.tm_year = 126;
  t.tm_mon = 1;
  t.tm_mday = 1;
  t.tm_hour = 9;
  t.tm_min = 5;
  t.tm_sec = 3;
  t.tm_isdst = -1;
  EXPECT_EQ(StageToolsExportView::getfilename("wav", std::mktime(&t)), "Tarvo_02-01 09-05-03.wav");
}

TEST_F(ExportView, OnePlayerPerShowingOnTheFinishedFile) {
  const std::string path = LiveRecController::instance().temporaryFilePath();
  std::ofstream(path) << "x";
  UIController::instance().stage->play();
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportShow);
  EXPECT_TRUE(popup()->doplayonhide());
  EXPECT_TRUE(UIController::instance().stage->paused);
  EXPECT_EQ(popup()->playersmade(), 0) << "not before the opening has ended";
  advance(0.5);
  EXPECT_EQ(popup()->playersmade(), 1);
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportShow);
  advance(0.5);
  EXPECT_EQ(popup()->playersmade(), 1) << "a second show makes no second player";
  EXPECT_TRUE(popup()->doplayonhide()) << "and keeps doplayonhide";
  ASSERT_NO_FATAL_FAILURE(exporttest::closeDroppingTheTake());
  EXPECT_TRUE(UIController::instance().stage->paused) << "the stage plays after the close animation";
  advance(0.5);
  EXPECT_FALSE(UIController::instance().stage->paused);
  EXPECT_EQ(popup()->audioplayer(), nullptr);
}

TEST_F(ExportView, APausedStageStaysPausedAndTheCompressedChoiceStays) {
  std::ofstream(LiveRecController::instance().temporaryFilePath()) << "x";
  UIController::instance().stage->pause();
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportShow);
  advance(0.5);
  EXPECT_FALSE(popup()->doplayonhide());
  popup()->compressedquality()->touchup();
  EXPECT_TRUE(popup()->compressedquality()->ison());
  EXPECT_FALSE(popup()->highquality()->ison());
  popup()->compressedquality()->touchup();  // the one that is on stays on
  EXPECT_TRUE(popup()->compressedquality()->ison());
  EXPECT_FALSE(popup()->highquality()->ison());
  ASSERT_NO_FATAL_FAILURE(exporttest::closeDroppingTheTake());
  advance(0.5);
  EXPECT_TRUE(UIController::instance().stage->paused);
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportShow);
  advance(0.5);
  EXPECT_TRUE(popup()->compressedquality()->ison()) << "the choice lasts until the app ends";
}

TEST_F(ExportView, APreviewWhoseDeviceCannotOpenSaysSoAndKeepsItsButton) {
  // The app's own preview players, on a desktop whose only output is taken.
  HeldSoundOutput held;
  ASSERT_NE(held.device, 0u) << SDL_GetError();
  tarvo::PreviewPlayer::setSilentForTests(false);
  StageToolsExportView::setPlayerFactory([](const std::string& path) {
    std::shared_ptr<tarvo::PreviewPlayer> p = tarvo::PreviewPlayer::create(path);
    return StageToolsExportView::Preview{p, [p] {
                                           if (p) p->stop();
                                         }};
  });
  ASSERT_TRUE(testaudio::write(LiveRecController::instance().temporaryFilePath(),
                               SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 44100,
                               testaudio::sine(440, 44100)));
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportShow);
  advance(0.5);
  ASSERT_NE(popup()->audioplayer(), nullptr);
  popup()->playpause();
  advance(0.1);
  EXPECT_FALSE(popup()->audioplayer()->isPlaying());
  EXPECT_TRUE(samePicture(popup()->playbutton()->getimgview()->image(), tarvo::Image::named("play")))
      << "the button still offers play";
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  // The reason the sound layer gave, and no guess at another program.
  const std::string why = popup()->audioplayer()->deviceError();
  EXPECT_NE(why.find("already open"), std::string::npos) << why;
  const std::string message = tarvo::AlertView::current()->message();
  EXPECT_NE(message.find(why), std::string::npos) << message;
  EXPECT_EQ(message.find("program"), std::string::npos) << message;
  advance(0.3);
  snapshot("export_nodevice.png");
}

TEST_F(ExportView, TheSixthSlotIsInertAndAMissingFileMakesNoPlayer) {
  fs::remove(LiveRecController::instance().temporaryFilePath());
  int presses = 0;
  auto token = NotificationCenter::defaultCenter().addObserver(
      N::kMbuttonTouchupExportDestination, [&](const tarvo::Notification&) { ++presses; });
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportShow);
  advance(0.5);
  EXPECT_EQ(popup()->audioplayer(), nullptr);
  popup()->playpause();  // nothing to play: nothing happens
  EXPECT_FALSE(popup()->destinationbutton(5)->isUserInteractionEnabled());
  const tarvo::Label* slot5 = popup()->destinationbutton(5)->getlabel();
  EXPECT_TRUE(!slot5 || slot5->text().empty()) << "an empty title";
  press(*popup()->destinationbutton(5));
  advance(0.2);
  EXPECT_EQ(presses, 0);
  press(*popup()->destinationbutton(4));
  advance(0.2);
  EXPECT_EQ(presses, 1);
}

TEST_F(ExportView, TheRecordingStopOpensThePopupAfterTheFileIsFinished) {
  record(40);
  advance(0.5);
  ASSERT_TRUE(popup()->isopen());
  EXPECT_EQ(popup()->playersmade(), 1);
  ASSERT_EQ(madeFor.size(), 1u);
  EXPECT_GT(wavFrames(madeFor[0]), 0) << "a finished file";
  snapshot("export_popup_tablet.png");
}

// The fixture launched at scale 1; one more launch per test at most (a third
// launch inside a test showed the stage without its popup).
TEST_F(ExportView, PicturesAtScaleOneAndTwo) {
  for (double scale : {1.0, 2.0}) {
    if (scale != 1) openNewSong(scale);
    std::ofstream(LiveRecController::instance().temporaryFilePath()) << "x";
    NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportShow);
    advance(0.5);
    ASSERT_TRUE(popup()->isopen());
    snapshot(scale == 1 ? "export_popup.png" : "export_popup@2x.png");
  }
}

TEST_F(ExportView, ARecordingThatCannotBeginLeavesRecDarkAndTheOldTakeGone) {
  const std::string path = LiveRecController::instance().temporaryFilePath();
  std::ofstream(path) << "an old take";
  LiveRecController::instance().streamFormat = [] { return RecController::StreamFormat{}; };
  command().rec();
  EXPECT_FALSE(command().recording().recording()) << "REC stays dark";
  EXPECT_FALSE(LiveRecController::instance().isUp);
  EXPECT_FALSE(fs::exists(path));
  advance(0.5);
  EXPECT_FALSE(popup()->isopen());
}

// The quality titles are read whole on a tablet and on a phone: each ends
// inside its own toggle, before the next one begins.
TEST(ExportViewLayout, TheQualityTitlesFitTheirToggles) {
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  tarvo::AppPaths::resetForTests();
  tarvo::Strings::resetForTests();
  DeviceSettings phone;
  phone.plateform = 1;
  phone.screenBounds = {568, 320};
  for (const DeviceSettings& device : {DeviceSettings{}, phone}) {
    SCOPED_TRACE(device.plateform);
    UIController::resetForTests(device);
    auto popup = std::make_shared<StageToolsExportView>();
    for (MButtonToggle* toggle : {popup->highquality(), popup->compressedquality()}) {
      const tarvo::Label& title = *toggle->getlabel();
      ASSERT_FALSE(title.text().empty());
      EXPECT_LE(title.frame().origin.x + title.textSize().width, toggle->bounds().size.width) << title.text();
    }
  }
  UIController::resetForTests();
}

// The destinations are named by what they are on the desktop: the services by
// their own names (their clients speak those services' protocols), the rest by
// the desktop's clipboard and the app's Documents folder. Each title fits its button.
TEST(ExportViewLayout, TheDestinationsSayWhereTheRecordingGoes) {
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  tarvo::AppPaths::resetForTests();
  tarvo::Strings::resetForTests();
  UIController::resetForTests();
  auto popup = std::make_shared<StageToolsExportView>();
  const char* titles[] = {"Dropbox", "SoundCloud", "Clipboard", "Mail", "Documents"};
  for (int i = 0; i < 5; ++i) {
    const tarvo::Label& title = *popup->destinationbutton(i)->getlabel();
    EXPECT_EQ(title.text(), titles[i]);
    EXPECT_LE(title.frame().origin.x + title.textSize().width,
              popup->destinationbutton(i)->bounds().size.width)
        << title.text();
  }
}

TEST(ExportViewPhone, Picture) {
  // The built resources, whatever an earlier test of this process left set.
  setenv("TARVO_RESOURCES", TARVO_BUILD_RESOURCES, 1);
  tarvo::AppPaths::resetForTests();
  DeviceSettings phone;
  phone.plateform = 1;
  phone.screenBounds = {568, 320};
  UIController::resetForTests(phone);
  tarvo::Window window(tarvo::Window::Options{{568, 320}, 2, true, "Tarvo", {}});
  auto bg = std::make_shared<tarvo::View>(tarvo::Rect{0, 0, 568, 320});
  bg->setBackgroundColor(ControlsLook::wine);
  window.rootView().addSubview(bg);
  auto popup = std::make_shared<StageToolsExportView>();
  window.rootView().addSubview(popup);
  popup->setAlpha(0.9);
  popup->sliderbar()->update();  // as a showing does: no player, an empty bar
  ASSERT_NE(popup->playbutton()->getimgview(), nullptr);
  EXPECT_NE(popup->playbutton()->getimgview()->image(), nullptr) << "the play picture";
  EXPECT_NE(popup->highquality()->getimgview()->image(), nullptr) << "the toggle's knob";
  EXPECT_NEAR(popup->center().x, 284, 1e-9);
  EXPECT_TRUE(window.snapshotPNG(std::string(TARVO_BINARY_DIR) + "/export_popup_phone.png"));
  UIController::resetForTests();
}

}  // namespace
