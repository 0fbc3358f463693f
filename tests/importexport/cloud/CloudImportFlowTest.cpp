// The whole road of a cloud sample: the import row's cloud button opens the
// cloud popup over the import popup, the list comes from the scripted
// service, the tapped file downloads into the track's source, the import
// popup converts it and the row shows it with the "dropbox" type. With the
// service off the cloud button stays disabled.
#include "importexport/cloud/NotSetUpMark.h"
#include "importexport/cloud/CloudServicesInstaller.h"
#include "importexport/cloud/CloudTestSupport.h"
#include "importexport/cloud/ImportDropBoxView.h"
#include "importexport/cloud/TokenStore.h"
#include "importexport/import/ImportAppFixture.h"
#include "importexport/import/ImportRowView.h"
#include "importexport/ImportExportSettingsKeys.h"
#include "platform/foundation/UserDefaults.h"

namespace names = ImportExportNotifications;

namespace {

// Drives the whole import screen rather than its parts: openWithCloud writes the settings and the
// tokens, launches the app and keeps the two mounted popups, and the tests then act through posted
// notifications and look at the rows. The scripted server stands in for all three service hosts,
// so a tapped file really travels over HTTP to disk and through the conversion. Settings have to
// be in place before the launch, and answers from the workers arrive only while the main loop is
// pumped.
struct CloudImportFlowTest : ImportAppFixture {
  ScriptedServer server;
  std::shared_ptr<ImportDropBoxView> cloudview;

  void openWithCloud(bool serviceOn) {
    auto& d = tarvo::UserDefaults::standard();
    // The service counts as set up when its app key is not empty; this is the one thing that
    // differs between the on and the off launch.
    d.setObject(AppSettingsKeys::kCloudStorageAppKey, serviceOn ? "KEY" : "");
    for (const char* key : {ImportExportSettingsKeys::kCloudStorageApiBase, ImportExportSettingsKeys::kCloudStorageContentBase,
                            ImportExportSettingsKeys::kCloudStorageWebBase})
      d.setObject(key, server.base());
    // Tokens are saved even when the service is off, so the disabled button there comes from the
    // missing key and not from being signed out.
    TokenStore(tarvo::AppPaths::config() + "/cloudstorage.tokens").save({"AT", "RT"});
    launchWithTools();
    post(AppNotifications::kHomeNew);
    advance(1.0);
    importview = mountedpopup<ImportView>();
    cloudview = mountedpopup<ImportDropBoxView>();
    ASSERT_NE(importview, nullptr);
    ASSERT_NE(cloudview, nullptr);
  }
  void TearDown() override {
    cloudview.reset();
    // The hook is static and would outlive this fixture; an empty one is put back so that the next
    // test does not meet it.
    ImportRowView::setCloudHook({});
    ImportAppFixture::TearDown();
  }
  void press(const char* prefix, int track) {
    post((std::string(prefix) + names::kRoleImportTrackdropboxPrefix + std::to_string(track)).c_str());
  }
};

TEST_F(CloudImportFlowTest, ACloudFileBecomesTheTracksSample) {
  const std::string remote = tarvo::AppPaths::temporary() + "/remote.wav";
  ASSERT_TRUE(testaudio::write(remote, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1, 44100 * 4,
                               testaudio::sine(330, 44100, 0.5)));
  const std::string bytes = readFile(remote);
  server.json("/2/files/list_folder",
              R"({"entries":[{".tag":"file","name":"bell.wav"},{".tag":"file","name":"notes.txt"}],"has_more":false})");
  server.on("/2/files/download", [bytes](const RecordedRequest&, httplib::Response& res) {
    res.set_content(bytes, "application/octet-stream");
  });
  openWithCloud(true);
  openImport(-1);
  ASSERT_TRUE(importview->visible());
  EXPECT_FALSE(importview->row(2)->sourcebutton(0)->isdisabled());
  // Down and up follow each other with no time advanced between them, so this is a short press,
  // which opens the popup instead of signing out.
  press(AppNotifications::kMbuttonTouchdownPrefix, 2);
  press(AppNotifications::kMbuttonTouchupPrefix, 2);
  advance(0.3);
  EXPECT_FALSE(importview->visible());
  ASSERT_TRUE(cloudview->visible());
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_CLOUD_IMPORT);
  // The listing comes from a worker, so the rows exist only once the popup has reached Choosing;
  // reading them earlier would find no file to tap.
  ASSERT_TRUE(pumpUntil([&] { return cloudview->state() == ImportDropBoxView::State::Choosing; }));
  auto rows = cloudview->contentview().subviews();
  auto first = std::static_pointer_cast<tarvo::Button>(rows.at(0));
  EXPECT_EQ(first->title(), "bell.wav");
  cloudview->selectfile(*first);
  ASSERT_TRUE(pumpUntil([&] { return !cloudview->visible(); }));
  advance(0.3);
  EXPECT_TRUE(importview->visible());
  finishConversions();
  EXPECT_EQ(importview->row(2)->currentfilename(), "bell.wav");
  EXPECT_EQ(importview->row(2)->currentimporttype(), "dropbox");
  // The remote file holds 4 x 44100 = 176400 frames; the converted sample is expected to have
  // 132300, which is three seconds at 44100 Hz.
  EXPECT_EQ(testaudio::read(ImportView::samplepath(2)).frames, 132300);
  EXPECT_EQ(server.requestsTo("/2/files/download").at(0).header("Dropbox-API-Arg"), R"({"path":"/bell.wav"})");
}

TEST_F(CloudImportFlowTest, TheCloudButtonIsOffWithoutTheService) {
  openWithCloud(false);
  openImport(-1);
  ASSERT_TRUE(importview->visible());
  // Button 0 is the cloud source. Button 1 is another source, checked beside it to show that only
  // the cloud one is switched off.
  EXPECT_TRUE(importview->row(0)->sourcebutton(0)->isdisabled());
  EXPECT_EQ(importview->row(0)->sourcebutton(1)->isdisabled(), false);
  // It says why, on every row.
  for (int r = 0; r < 6; ++r) {
    EXPECT_TRUE(NotSetUpMark::shown(*importview->row(r)->sourcebutton(0))) << r;
    EXPECT_EQ(NotSetUpMark::of(*importview->row(r)->sourcebutton(0))->text(), "NOT SET UP");
    EXPECT_FALSE(NotSetUpMark::shown(*importview->row(r)->sourcebutton(1))) << r;
  }
}

TEST_F(CloudImportFlowTest, TheCloudButtonOfASetUpServiceHasNoMark) {
  openWithCloud(true);
  openImport(-1);
  ASSERT_TRUE(importview->visible());
  EXPECT_FALSE(NotSetUpMark::shown(*importview->row(0)->sourcebutton(0)));
}

}  // namespace
