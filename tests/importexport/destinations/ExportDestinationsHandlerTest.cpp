// The export popup's destinations with the whole app: the cloud's sign-in,
// upload and confirmation, the compressed Documents copy after the processing
// popup's conversion, mail without a client, and services that are off.
#include "importexport/destinations/ExportDestinationsHandler.h"

#include "importexport/cloud/CloudTestSupport.h"
#include "importexport/cloud/FakeCloudStorage.h"
#include "importexport/destinations/ExportDestinationsInstaller.h"
#include "importexport/export/StageToolsExportView.h"
#include "importexport/mail/FakeXdgEmail.h"
#include "importexport/recording/RecordingInstaller.h"
#include "importexport/sharing/SoundSharing.h"
#include "platform/ui/AlertView.h"
#include "stagetools/StageToolsAppFixture.h"

namespace N = ImportExportNotifications;
namespace fs = std::filesystem;

namespace {

struct ExportDestinationsHandlerTest : StageToolsAppFixture {
  std::shared_ptr<FakeCloudStorage> cloud = std::make_shared<FakeCloudStorage>();
  std::unique_ptr<ExportDestinationsHandler> handler;
  std::shared_ptr<StageToolsExportView> popup;
  PostLog log;

  void SetUp() override {
    StageToolsAppFixture::SetUp();
    launchOptions = [this](AppDelegate::LaunchOptions& o) {
      o.installStageTools = [this](ViewController& vc) {
        bar = StageToolsInstaller::install(vc);
        RecordingInstaller::installPopups(vc);
      };
    };
    launch();
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.0);
    popup = mountedpopup<StageToolsExportView>();
    ASSERT_NE(popup, nullptr);
    ViewController& vc = *app->viewController();
    vc.setdropbox(cloud);
    handler = std::make_unique<ExportDestinationsHandler>(*popup, vc, std::make_unique<ExportDestinations>(nullptr));
    writeBytes(ExportDestinationsHandler::wavpath(), std::string("RIFF\0\0\0\0WAVE", 12));
    log.watch({N::kStagetoolsprocessingShow, N::kStagetoolsprocessingHide, N::kStagetoolsprocessingRoleupdate});
    NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportShow);
    advance(0.5);
  }
  void TearDown() override {
    handler.reset();
    popup.reset();
    log.tokens.clear();
    tarvo::AlertView::resetForTests();
    StageToolsAppFixture::TearDown();
  }
  void touch(int index) { NotificationCenter::defaultCenter().post(N::kMbuttonTouchupExportDestination, tarvo::Value(index)); }
  std::string alertText() const {
    return tarvo::AlertView::current() ? tarvo::AlertView::current()->message() : std::string("(none)");
  }
};

TEST_F(ExportDestinationsHandlerTest, CloudSignsInThenUploadsAndConfirmsOnTheSameRecording) {
  cloud->signedin = false;
  touch(0);
  EXPECT_FALSE(popup->exportview()->isUserInteractionEnabled());
  advance(0.3);
  EXPECT_EQ(cloud->calls, std::vector<std::string>{"connect"});
  // Cancelled: the buttons come back.
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportDropboxConnectedcancel);
  advance(0.3);
  EXPECT_TRUE(popup->exportview()->isUserInteractionEnabled());
  EXPECT_EQ(popup->exportview()->alpha(), 1);
  // Again, and signed in this time: the upload starts without a second touch.
  touch(0);
  advance(0.3);
  cloud->signedin = true;
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportDropboxConnected);
  ASSERT_EQ(cloud->calls.back(), "upload");
  ASSERT_EQ(log.posts.size(), 1u);
  EXPECT_EQ(log.posts[0].second.asInt(), 4);
  NotificationCenter::defaultCenter().post(N::kStagetoolsexportDropboxDone);
  advance(0.3);
  EXPECT_EQ(log.posts.back().first, N::kStagetoolsprocessingHide);
  EXPECT_EQ(alertText(), "Your recording was uploaded to Dropbox.");
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_EXPORT);
  EXPECT_TRUE(popup->isopen());
  EXPECT_TRUE(popup->exportview()->isUserInteractionEnabled());
}

TEST_F(ExportDestinationsHandlerTest, CompressedDocumentsCopyFollowsTheConversion) {
  popup->compressedquality()->touchup();
  ASSERT_TRUE(popup->compressedquality()->ison());
  touch(4);
  advance(0.3);
  ASSERT_EQ(log.posts.size(), 1u);
  EXPECT_EQ(log.posts[0].first, N::kStagetoolsprocessingShow);
  EXPECT_EQ(log.posts[0].second.asInt(), 0);
  writeBytes(ExportDestinationsHandler::m4apath(), "m4a bytes");
  NotificationCenter::defaultCenter().post(N::kStagetoolsexportAacdone);
  advance(0.3);
  std::vector<std::string> copies;
  for (const auto& e : fs::directory_iterator(tarvo::AppPaths::documents()))
    if (e.path().extension() == ".m4a") copies.push_back(e.path().filename().string());
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(copies[0].rfind("Tarvo_", 0), 0u);
  EXPECT_EQ(readFile(tarvo::AppPaths::documents() + "/" + copies[0]), "m4a bytes");
  EXPECT_EQ(alertText(), "Your recording was saved in the shared folder.");
  EXPECT_TRUE(popup->exportview()->isUserInteractionEnabled());
}

TEST_F(ExportDestinationsHandlerTest, MailWithoutAClientAlertsAndNothingStepsAside) {
  FakeXdgEmail mailer(home / "mailer");
  mailer.removeAll();
  touch(3);
  EXPECT_EQ(alertText(), "The mail could not be sent.");
  EXPECT_TRUE(popup->exportview()->isUserInteractionEnabled());
  EXPECT_EQ(popup->exportview()->alpha(), 1);
  EXPECT_TRUE(log.posts.empty());
}

TEST_F(ExportDestinationsHandlerTest, ServicesThatAreOffDisableTheirButtons) {
  EXPECT_FALSE(popup->destinationbutton(0)->isdisabled());
  EXPECT_TRUE(popup->destinationbutton(1)->isdisabled());  // no sharing identity
  app->viewController()->setdropbox(nullptr);
  handler->updatebuttons();
  EXPECT_TRUE(popup->destinationbutton(0)->isdisabled());
  EXPECT_FALSE(popup->destinationbutton(4)->isdisabled());
}

}  // namespace
