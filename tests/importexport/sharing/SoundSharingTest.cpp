// The share dialog against a scripted track route: one multipart POST with
// the title, public sharing and the file; failures, the dialog's Cancel
// (code 100), a sign-out during a share, and the sign-in first when signed out.
#include "importexport/sharing/SoundSharing.h"

#include <atomic>
#include <filesystem>

#include "app/shell/ShellFakes.h"
#include "importexport/cloud/CloudTestSupport.h"
#include "importexport/cloud/LoopbackRedirectListener.h"
#include "importexport/cloud/ServiceDialog.h"
#include "importexport/cloud/TokenStore.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/URLOpener.h"

namespace {

// Signed-in starting state: stored tokens, a small file to send, and one scripted server for both
// the API and the web pages. Each callback adds an entry to results, so the tests can compare the
// codes and their number at once.
struct SoundSharingTest : ShellFixture {
  ScriptedServer server;
  SoundSharing::Settings settings;
  std::unique_ptr<SoundSharing> sharing;
  std::vector<int> results;
  std::vector<std::string> opened;
  std::string wav;

  void SetUp() override {
    ShellFixture::SetUp();
    launch();
    // Records the address, taken from the last argument, instead of starting a browser. The lambda
    // holds this, so TearDown has to replace it before the fixture goes away.
    tarvo::URLOpener::shared().setLauncher([this](const std::vector<std::string>& argv) {
      opened.push_back(argv.back());
      return true;
    });
    settings.clientId = "CID";
    settings.clientSecret = "CSECRET";
    settings.apiBase = settings.webBase = server.base();
    // Stored before the SoundSharing is built, so that it starts out linked and share() goes
    // straight to the upload.
    TokenStore(tokenFile()).save({"SAT", "SRT"});
    sharing = std::make_unique<SoundSharing>(settings);
    wav = tarvo::AppPaths::temporary() + "/session.wav";
    writeBytes(wav, std::string("RIFF....WAVEdata\x01\x02\x03", 19));
  }
  void TearDown() override {
    // Goes first because destroying it waits for its workers, so no transfer is still running when
    // the hook and the launcher are cleared.
    sharing.reset();
    HttpTransfer::setBeforeTransferForTests({});
    tarvo::URLOpener::shared().setLauncher({});
    ShellFixture::TearDown();
  }
  static std::string tokenFile() { return tarvo::AppPaths::config() + "/soundsharing.tokens"; }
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
  // rfind from position 0 can match only at the start, so this is a prefix test that leaves the
  // boundary's own text open.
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
  // held opens once the request has reached the handler, and release lets the handler answer.
  // Between the two the transfer is known to be in flight.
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
  // Checked without running the main loop: Cancel reports from inside pressCancel, while the
  // server still holds its answer.
  EXPECT_EQ(results, std::vector<int>{SoundSharing::kCancelledCode});
  release.open();
  sharing->waitForWorker();
  // The worker has ended; these turns run whatever it may have queued on the main loop, so a late
  // success would show up as a second entry in results.
  for (int i = 0; i < 20; ++i) tarvo::RunLoop::main().runOnce(0);
  EXPECT_EQ(results, std::vector<int>{SoundSharing::kCancelledCode});
}

// The user signs out while the service holds the track's answer, or the
// refresh that the track's 401 started. The share ends as cancelled there and
// then, its worker ends before the service answers, and what the service
// sends afterwards is neither reported nor kept.
TEST_F(SoundSharingTest, ASignOutCancelsTheRunningShareAndKeepsNothingItBringsBack) {
  struct Case {
    const char* held;
    int status;
    const char* answer;
  };
  for (const Case& c : {Case{"/tracks", 201, R"({"id":3})"},
                        Case{"/oauth/token", 200, R"({"access_token":"LATE","refresh_token":"LATER"})"}}) {
    SCOPED_TRACE(c.held);
    // A pass ends signed out with the token file gone, so each one stores the pair again and
    // builds a new object.
    TokenStore(tokenFile()).save({"SAT", "SRT"});
    sharing = std::make_unique<SoundSharing>(settings);
    results.clear();
    Gate& held = server.gate();
    Gate& release = server.gate();
    auto answered = std::make_shared<std::atomic<bool>>(false);
    server.json("/tracks", R"({"error":"expired"})", 401);
    // Registered after the 401 so that in the first case it replaces it. In the second case the
    // 401 stays and starts the refresh, which is then held at /oauth/token.
    server.on(c.held, [held = &held, release = &release, answered, c](const RecordedRequest&,
                                                                      httplib::Response& res) {
      held->open();
      release->wait();
      *answered = true;
      res.status = c.status;
      res.set_content(c.answer, "application/json");
    });
    share();
    ASSERT_TRUE(held.wait());
    sharing->signout();
    EXPECT_EQ(results, std::vector<int>{SoundSharing::kCancelledCode});
    EXPECT_EQ(sharing->dialog(), nullptr);
    sharing->waitForWorker();
    // The handler sets the flag only after release opens, further down. A worker that has ended by
    // now therefore broke off its transfer instead of waiting for the answer.
    EXPECT_FALSE(answered->load()) << "the transfer ended while the service still held its answer";
    release.open();
    for (int i = 0; i < 20; ++i) tarvo::RunLoop::main().runOnce(0);
    EXPECT_EQ(results, std::vector<int>{SoundSharing::kCancelledCode});
    EXPECT_FALSE(sharing->linked());
    EXPECT_FALSE(std::filesystem::exists(tokenFile()));
    EXPECT_FALSE(SoundSharing(settings).linked()) << "the next start is signed out";
    for (const RecordedRequest& r : server.requestsTo("/tracks"))
      EXPECT_NE(r.header("Authorization"), "OAuth LATE");
  }
}

// A new share replaces one whose transfer is stuck (held here before it
// sends, where no cancel reaches it): the main thread goes on at once and
// the old transfer ends on its own.
TEST_F(SoundSharingTest, ReplacingAStalledShareNeverWaitsForIt) {
  server.json("/tracks", R"({"id":2})", 201);
  Gate& held = server.gate();
  Gate& release = server.gate();
  auto calls = std::make_shared<std::atomic<int>>(0);
  auto firstEnded = std::make_shared<std::atomic<bool>>(false);
  HttpTransfer::setBeforeTransferForTests(
      [held = &held, release = &release, calls, firstEnded](const HttpRequest& r) {
        // Stalls only the first upload: other addresses return before the counter is touched, the
        // first /tracks request sees 0 and goes on to wait, and the next sees 1 and returns.
        if (r.url.find("/tracks") == std::string::npos || (*calls)++ > 0) return;
        held->open();
        release->wait();
        *firstEnded = true;
      });
  share();
  ASSERT_TRUE(held.wait());
  // release is still closed, so a share() that waited for the first transfer would not come back
  // from this call.
  share();
  EXPECT_FALSE(firstEnded->load()) << "the replacing share waited for the stalled transfer";
  release.open();
  ASSERT_TRUE(pumpUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results, std::vector<int>{0});
  // Destruction has to wait for the replaced worker too: the flag must be set when reset()
  // returns, with no further turn of the main loop.
  sharing.reset();
  EXPECT_TRUE(firstEnded->load());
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
  // Plays the browser. The port follows the last colon of the redirect address, and stoi stops at
  // whatever comes after the digits; the state goes back exactly as the opened address gave it.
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
