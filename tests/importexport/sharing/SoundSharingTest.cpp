// The share dialog against a scripted track route: one multipart POST with
// the title, public sharing and the file; failures, the dialog's Cancel
// (code 100) and the sign-in first when signed out.
#include "importexport/sharing/SoundSharing.h"

#include "app/shell/ShellFakes.h"
#include "importexport/cloud/CloudTestSupport.h"
#include "importexport/cloud/LoopbackRedirectListener.h"
#include "importexport/cloud/ServiceDialog.h"
#include "importexport/cloud/TokenStore.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/URLOpener.h"

namespace {

struct SoundSharingTest : ShellFixture {
  ScriptedServer server;
  std::unique_ptr<SoundSharing> sharing;
  std::vector<int> results;
  std::vector<std::string> opened;
  std::string wav;

  void SetUp() override {
    ShellFixture::SetUp();
    launch();
    tarvo::URLOpener::shared().setLauncher([this](const std::vector<std::string>& argv) {
      opened.push_back(argv.back());
      return true;
    });
    SoundSharing::Settings s;
    s.clientId = "CID";
    s.clientSecret = "CSECRET";
    s.apiBase = s.webBase = server.base();
    TokenStore(tarvo::AppPaths::config() + "/soundsharing.tokens").save({"SAT", "SRT"});
    sharing = std::make_unique<SoundSharing>(s);
    wav = tarvo::AppPaths::temporary() + "/session.wav";
    writeBytes(wav, std::string("RIFF....WAVEdata\x01\x02\x03", 19));
  }
  void TearDown() override {
    sharing.reset();
    tarvo::URLOpener::shared().setLauncher({});
    ShellFixture::TearDown();
  }
  void share() {
    sharing->share(wav, "Tarvo", false, vc->mount(RootMount::StagePopups), [this](int e) { results.push_back(e); });
  }
};

TEST_F(SoundSharingTest, OneMultipartPostCarriesTitlePublicAndTheFile) {
  server.json("/tracks", R"({"id":1})", 201);
  share();
  ASSERT_NE(sharing->dialog(), nullptr);
  EXPECT_EQ(sharing->dialog()->titleLabel().text(), "Tarvo");
  EXPECT_EQ(sharing->dialog()->superview(), vc->mount(RootMount::StagePopups));
  ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results, std::vector<int>{0});
  EXPECT_EQ(sharing->dialog(), nullptr);
  const auto posts = server.requestsTo("/tracks");
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].header("Authorization"), "OAuth SAT");
  EXPECT_EQ(posts[0].header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
  const auto& parts = posts[0].parts;
  ASSERT_EQ(parts.size(), 3u);
  EXPECT_EQ(parts.at("track[title]").content, "Tarvo");
  EXPECT_EQ(parts.at("track[sharing]").content, "public");
  EXPECT_EQ(parts.at("track[asset_data]").filename, "session.wav");
  EXPECT_EQ(parts.at("track[asset_data]").content, readFile(wav));
}

TEST_F(SoundSharingTest, FailuresGiveAnErrorAndCancelGivesCode100) {
  server.json("/tracks", "oops", 500);
  share();
  ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results, std::vector<int>{SoundSharing::kFailedCode});

  results.clear();
  Gate& held = server.gate();
  Gate& release = server.gate();
  server.on("/tracks", [held = &held, release = &release](const RecordedRequest&, httplib::Response& res) {
    held->open();
    release->wait();
    res.status = 201;
  });
  share();
  ASSERT_TRUE(held.wait());
  sharing->dialog()->pressCancel();
  EXPECT_EQ(results, std::vector<int>{SoundSharing::kCancelledCode});
  release.open();
  sharing->waitForWorker();
  for (int i = 0; i < 20; ++i) tarvo::RunLoop::main().runOnce(0);
  EXPECT_EQ(results, std::vector<int>{SoundSharing::kCancelledCode});
}

TEST_F(SoundSharingTest, SignedOutSignsInFirstWithTheClientSecret) {
  sharing->signout();
  EXPECT_FALSE(sharing->linked());
  server.json("/oauth/token", R"({"access_token":"NEW","refresh_token":"R"})");
  server.json("/tracks", R"({"id":2})", 201);
  share();
  ASSERT_FALSE(opened.empty());
  const auto q = LoopbackRedirectListener::parseQuery(opened.back().substr(opened.back().find('?') + 1));
  EXPECT_EQ(q.at("client_id"), "CID");
  const std::string redirect = q.at("redirect_uri");
  httplib::Client browser("127.0.0.1", std::stoi(redirect.substr(redirect.rfind(':') + 1)));
  auto res = browser.Get(("/?code=K&state=" + HttpTransfer::formEncode(q.at("state"))).c_str());
  ASSERT_TRUE(res);
  ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results, std::vector<int>{0});
  const auto token = server.requestsTo("/oauth/token");
  ASSERT_EQ(token.size(), 1u);
  EXPECT_NE(token[0].body.find("client_secret=CSECRET"), std::string::npos);
  EXPECT_EQ(server.requestsTo("/tracks").at(0).header("Authorization"), "OAuth NEW");
}

}  // namespace
