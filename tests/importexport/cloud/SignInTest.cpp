// The browser sign-in with the test as the browser: the authorisation
// address, the one-shot redirect listener, the code exchange with its proof
// key, the routing of the result by the open popup, and the token file.
#include <sys/stat.h>

#include "app/shell/ShellFakes.h"
#include "importexport/cloud/CloudTestSupport.h"
#include "importexport/cloud/LoopbackRedirectListener.h"
#include "importexport/cloud/Pkce.h"
#include "importexport/cloud/ServiceDialog.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/URLOpener.h"

namespace {

// Drives the Dropbox sign-in from end to end with a scripted server as the service and the test as
// the browser. Connecting hands an address to the replaced launcher, which stores it in the list
// of opened addresses; the helpers read the redirect port and the state back out of the newest one
// and send the browser's answer to that port. The outcome then arrives through the main run loop,
// so a test pumps the loop before it reads the posted names, the link state or the token file. A
// connect must come before either helper is used.
struct SignInTest : ShellFixture {
  ScriptedServer server;
  std::unique_ptr<DropBox> dropbox;
  PostLog log;
  std::vector<std::string> opened;

  void SetUp() override {
    ShellFixture::SetUp();
    launch();
    log.watch({AppNotifications::kDropboxImportGetfiles, AppNotifications::kDropboxImportLogincancel,
               AppNotifications::kStagetoolsexportDropboxConnected,
               AppNotifications::kStagetoolsexportDropboxConnectedcancel});
    // The launcher captures this fixture, so TearDown has to replace it before the fixture goes.
    // It keeps only the last argument, which is the address to open.
    tarvo::URLOpener::shared().setLauncher([this](const std::vector<std::string>& argv) {
      opened.push_back(argv.back());
      return true;
    });
    DropBox::Settings s;
    s.clientId = "APPKEY";
    // One server plays all three roles, so both the authorisation address and the token exchange
    // can be checked against the same base.
    s.apiBase = s.contentBase = s.webBase = server.base();
    dropbox = std::make_unique<DropBox>(s);
    // The default answer to a code exchange. A test that scripts the same path again replaces it,
    // since the server keeps one handler per path.
    server.json("/oauth2/token", R"({"access_token":"AT-secret","refresh_token":"RT-secret","token_type":"bearer"})");
  }
  void TearDown() override {
    // The client goes first, while the server it talks to and the shell fixture still exist.
    dropbox.reset();
    tarvo::URLOpener::shared().setLauncher({});
    log.tokens.clear();
    ShellFixture::TearDown();
  }
  std::map<std::string, std::string> authorizeQuery() const {
    const std::string& url = opened.back();
    return LoopbackRedirectListener::parseQuery(url.substr(url.find('?') + 1));
  }
  // The browser comes back to the redirect address with `query`; answers the status.
  int browserReturns(const std::string& query) {
    const std::string redirect = authorizeQuery().at("redirect_uri");
    const int port = std::stoi(redirect.substr(redirect.rfind(':') + 1));
    httplib::Client browser("127.0.0.1", port);
    browser.set_read_timeout(10, 0);
    // This call blocks the test's thread, which also pumps the main loop, so the listener has to
    // answer without help from that loop.
    auto res = browser.Get(("/?" + query).c_str());
    // -1 means that no HTTP answer came at all, which no expected status can match.
    return res ? res->status : -1;
  }
  std::string tokenFile() const { return tarvo::AppPaths::config() + "/cloudstorage.tokens"; }
};

TEST_F(SignInTest, CodeAndStateGiveTokensAndTheSuccessNameOfTheOpenPopup) {
  struct Case {
    int popup;
    const char* success;
  };
  for (const Case& c : {Case{POPUP_CLOUD_IMPORT, AppNotifications::kDropboxImportGetfiles},
                        Case{POPUP_EXPORT, AppNotifications::kStagetoolsexportDropboxConnected}}) {
    // The second pass must start unlinked, and the first pass's workers must be done before the
    // posts are cleared and stderr is captured.
    dropbox->disconnect();
    dropbox->waitForWorkers();
    log.posts.clear();
    UIController::instance().currentpopup = c.popup;
    // Capturing starts before connect and ends after the post, so whatever the sign-in logs in
    // between is searched for secrets below.
    testing::internal::CaptureStderr();
    dropbox->connect();
    ASSERT_TRUE(dropbox->signin().active());
    ASSERT_NE(dropbox->signin().dialog(), nullptr);
    EXPECT_EQ(dropbox->signin().dialog()->superview(), vc->mount(RootMount::StagePopups));
    const auto q = authorizeQuery();
    EXPECT_EQ(opened.back().rfind(server.base() + "/oauth2/authorize?", 0), 0u);
    EXPECT_EQ(q.at("client_id"), "APPKEY");
    EXPECT_EQ(q.at("response_type"), "code");
    EXPECT_EQ(q.at("code_challenge_method"), "S256");
    EXPECT_EQ(q.at("token_access_type"), "offline");
    EXPECT_EQ(q.at("redirect_uri").rfind("http://127.0.0.1:", 0), 0u);
    // The query parser has already decoded the state, so it is encoded again for the trip back.
    EXPECT_EQ(browserReturns("code=THE-CODE&state=" + HttpTransfer::formEncode(q.at("state"))), 200);
    ASSERT_TRUE(pumpUntil([&] { return !log.posts.empty(); }));
    const std::string err = testing::internal::GetCapturedStderr();
    // Exactly one post: the popup that is open hears its own name and the other one hears nothing.
    ASSERT_EQ(log.posts.size(), 1u);
    EXPECT_EQ(log.posts[0].first, c.success);
    EXPECT_TRUE(dropbox->linked());
    EXPECT_FALSE(dropbox->signin().active());
    EXPECT_EQ(vc->mount(RootMount::StagePopups)->subviews().size(), 0u);

    const auto exchange = server.requestsTo("/oauth2/token");
    ASSERT_FALSE(exchange.empty());
    // The server's record grows over both passes; the last exchange belongs to this one.
    const auto form = LoopbackRedirectListener::parseQuery(exchange.back().body);
    EXPECT_EQ(form.at("grant_type"), "authorization_code");
    EXPECT_EQ(form.at("code"), "THE-CODE");
    EXPECT_EQ(form.at("redirect_uri"), q.at("redirect_uri"));
    // The challenge went out with the authorisation address and the verifier only with the code.
    // Hashing the verifier must give the same challenge, or a real service would refuse the
    // exchange.
    EXPECT_EQ(Pkce::challengeFor(form.at("code_verifier")), q.at("code_challenge"));

    struct stat st {};
    ASSERT_EQ(::stat(tokenFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(readFile(tokenFile()).find("RT-secret"), std::string::npos);
    // The c_str() gives the fourth element the type of the three literals, which the braced list
    // needs to deduce a single element type.
    for (const std::string secret : {"AT-secret", "RT-secret", "THE-CODE", form.at("code_verifier").c_str()})
      EXPECT_EQ(err.find(secret), std::string::npos) << secret;
  }
}

TEST_F(SignInTest, AWrongStateIsRefusedAndTheRightOneStillCounts) {
  UIController::instance().currentpopup = POPUP_CLOUD_IMPORT;
  dropbox->connect();
  // A foreign state and a missing state both get 400, while a query with neither code nor error
  // gets 404. None of them may use up the listener, because the genuine answer below goes to the
  // same port.
  EXPECT_EQ(browserReturns("code=EVIL&state=forged"), 400);
  EXPECT_EQ(browserReturns("code=EVIL"), 400);
  EXPECT_EQ(browserReturns("favicon"), 404);
  // Nothing is expected, so there is no event to wait for; twenty turns of the loop give a wrongly
  // accepted answer the chance to show.
  for (int i = 0; i < 20; ++i) tarvo::RunLoop::main().runOnce(0);
  EXPECT_TRUE(log.posts.empty());
  EXPECT_TRUE(server.requestsTo("/oauth2/token").empty());
  EXPECT_EQ(browserReturns("code=GOOD&state=" + HttpTransfer::formEncode(authorizeQuery().at("state"))), 200);
  ASSERT_TRUE(pumpUntil([&] { return !log.posts.empty(); }));
  EXPECT_EQ(log.posts[0].first, AppNotifications::kDropboxImportGetfiles);
}

TEST_F(SignInTest, DeniedCancelledAndFailedSignInsTakeTheCancelRoute) {
  struct Case {
    const char* what;
    int popup;
    std::string answer;  // the browser's query; "" presses the dialog's Cancel
    const char* expected;
    bool alert;
  };
  const std::vector<Case> cases = {
      {"denied, import", POPUP_CLOUD_IMPORT, "error=access_denied", AppNotifications::kDropboxImportLogincancel, false},
      {"denied, export", POPUP_EXPORT, "error=access_denied", AppNotifications::kStagetoolsexportDropboxConnectedcancel,
       false},
      {"cancel, import", POPUP_CLOUD_IMPORT, "", AppNotifications::kDropboxImportLogincancel, false},
      {"cancel, export", POPUP_EXPORT, "", AppNotifications::kStagetoolsexportDropboxConnectedcancel, false},
      {"error, import", POPUP_CLOUD_IMPORT, "error=server_error", AppNotifications::kDropboxImportLogincancel, true},
      {"bad code, export", POPUP_EXPORT, "code=REFUSED", AppNotifications::kStagetoolsexportDropboxConnectedcancel,
       true},
  };
  // Replaces the tokens scripted in SetUp, so the "bad code" row fails at the exchange, after its
  // redirect was accepted.
  server.json("/oauth2/token", R"({"error":"invalid_grant"})", 400);
  for (const Case& c : cases) {
    log.posts.clear();
    // An alert left by an earlier row would otherwise be taken for this row's.
    tarvo::AlertView::resetForTests();
    UIController::instance().currentpopup = c.popup;
    dropbox->connect();
    ASSERT_TRUE(dropbox->signin().active()) << c.what;
    if (c.answer.empty()) {
      dropbox->signin().dialog()->pressCancel();
    } else {
      // The state is right in these rows too, so the listener answers 200 even to a denial or an
      // error: the status says that the redirect was taken, not that the sign-in succeeded.
      EXPECT_EQ(browserReturns(c.answer + "&state=" + HttpTransfer::formEncode(authorizeQuery().at("state"))), 200);
    }
    ASSERT_TRUE(pumpUntil([&] { return !log.posts.empty(); })) << c.what;
    ASSERT_EQ(log.posts.size(), 1u) << c.what;
    EXPECT_EQ(log.posts[0].first, c.expected) << c.what;
    EXPECT_FALSE(dropbox->linked()) << c.what;
    // Denial and Cancel are the user's own choice and stay quiet; a server error or a refused code
    // also shows an alert.
    EXPECT_EQ(tarvo::AlertView::current() != nullptr, c.alert) << c.what;
    if (c.alert) {
      EXPECT_EQ(tarvo::AlertView::current()->message(), "Error") << c.what;
    }
  }
}

TEST_F(SignInTest, OtherPopupsHearNothing) {
  UIController::instance().currentpopup = 0;
  dropbox->connect();
  EXPECT_EQ(browserReturns("code=C&state=" + HttpTransfer::formEncode(authorizeQuery().at("state"))), 200);
  // No post will come to wait for, so the link itself marks the end. The extra turns after it
  // would bring out a late post.
  ASSERT_TRUE(pumpUntil([&] { return dropbox->linked(); }));
  for (int i = 0; i < 20; ++i) tarvo::RunLoop::main().runOnce(0);
  EXPECT_TRUE(log.posts.empty());
}

}  // namespace
