// The export destinations with the recording in the temporary folder: the
// Documents copy, the mail hand-over to a fake client, the share dialog
// against a scripted server, the cloud step, long presses and services off.
#include "app/shell/ShellFakes.h"
#include "importexport/cloud/CloudTestSupport.h"
#include "importexport/cloud/FakeCloudStorage.h"
#include "importexport/cloud/ServiceDialog.h"
#include "importexport/cloud/TokenStore.h"
#include "importexport/destinations/ExportDestinations.h"
#include "importexport/mail/FakeXdgEmail.h"
#include "importexport/sharing/SoundSharing.h"
#include "platform/foundation/AppPaths.h"
#include "platform/ui/AlertView.h"

namespace fs = std::filesystem;

namespace {

// Tests ExportDestinations directly, without the handler or the export popup: sharing talks to a
// local server, mail goes to a fake client, and the cloud storage is a fake handed to each call
// that needs it.
struct ExportDestinationsTest : ShellFixture {
  ScriptedServer server;
  std::unique_ptr<ExportDestinations> destinations;
  std::unique_ptr<FakeXdgEmail> mailer;
  FakeCloudStorage cloudfake;
  std::string wav, m4a;

  void SetUp() override {
    ShellFixture::SetUp();
    launch();
    mailer = std::make_unique<FakeXdgEmail>(home / "mailer");
    SoundSharing::Settings s;
    s.clientId = "CID";
    s.clientSecret = "SECRET";
    s.apiBase = s.webBase = server.base();
    // Written before SoundSharing is made, so it starts out linked; the sharing test needs no
    // sign-in and the long press has an account to log out of.
    TokenStore(tarvo::AppPaths::config() + "/soundsharing.tokens").save({"SAT", "SRT"});
    destinations = std::make_unique<ExportDestinations>(std::make_unique<SoundSharing>(s));
    wav = tarvo::AppPaths::temporary() + "/session.wav";
    m4a = tarvo::AppPaths::temporary() + "/session.m4a";
    // The length counts the zeros inside: 4 letters, 4 size bytes and the 8 characters of "WAVEfmt
    // " make 16.
    writeBytes(wav, std::string("RIFF\x10\0\0\0WAVEfmt ", 16));
    // The literal is split after \x18 because "f" is a hex digit and would be read as part of the
    // escape. The pieces add up to 4 + 8 + 4 = 16 bytes.
    writeBytes(m4a, std::string("\0\0\0\x18"
                                "ftypM4A \0\0\0\0",
                                16));
  }
  void TearDown() override {
    // Goes before the fixture takes down the app in which its dialog is shown.
    destinations.reset();
    mailer.reset();
    ShellFixture::TearDown();
  }
  std::string alertText() const {
    return tarvo::AlertView::current() ? tarvo::AlertView::current()->message() : std::string("(none)");
  }
};

TEST_F(ExportDestinationsTest, DocumentsGetsTheCompressedCopyAndTwoExportsInASecondAreBothKept) {
  // A fixed name stands for two exports within one second, whose names would be the same.
  const ExportDestinations::Recording r{m4a, "Tarvo_12-14 20-00-00.m4a"};
  const std::string first = ExportDestinations::documents(r);
  EXPECT_EQ(alertText(), "Your recording was saved in the Documents folder of Tarvo:\n" + first);
  tarvo::AlertView::resetForTests();
  const std::string second = ExportDestinations::documents(r);
  EXPECT_EQ(first, tarvo::AppPaths::documents() + "/Tarvo_12-14 20-00-00.m4a");
  EXPECT_EQ(second, tarvo::AppPaths::documents() + "/Tarvo_12-14 20-00-00 (2).m4a");
  EXPECT_EQ(readFile(first), readFile(m4a));
  EXPECT_EQ(readFile(second), readFile(m4a));
}

TEST_F(ExportDestinationsTest, MailHandsTheNamedAttachmentToTheMailClient) {
  mailer->install();
  // Both kinds of recording go through the same steps, so the attachment must follow the given
  // name and not the type.
  for (const auto& [path, name] : {std::pair{wav, std::string("Tarvo_12-14 20-00-00.wav")},
                                   std::pair{m4a, std::string("Tarvo_12-14 20-00-00.m4a")}}) {
    // Clears what the last pass left, so that waitForArgs() cannot be satisfied by the mail
    // before.
    mailer->clear();
    ASSERT_TRUE(ExportDestinations::mail({path, name}));
    ASSERT_TRUE(mailer->waitForArgs());
    const std::string args = mailer->args();
    EXPECT_NE(args.find("--subject\nTarvo - Export\n"), std::string::npos) << args;
    EXPECT_NE(args.find("--body\nProduced with Tarvo - https://tarvo.app/\n"), std::string::npos) << args;
    // The client gets a copy under the export's name in the mail folder; the recording itself is
    // called session.wav or session.m4a.
    EXPECT_NE(args.find("--attach\n" + tarvo::AppPaths::temporary() + "/mail/" + name + "\n"),
              std::string::npos)
        << args;
    EXPECT_EQ(mailer->attached(), readFile(path));
    EXPECT_EQ(tarvo::AlertView::current(), nullptr);
  }
  EXPECT_TRUE(ExportDestinations::checkmail());
  mailer->removeAll();
  // The check shows the alert itself, so it is reset below before mail() has to bring up its own.
  EXPECT_FALSE(ExportDestinations::checkmail());
  EXPECT_EQ(alertText(), "The mail could not be sent.");
  tarvo::AlertView::resetForTests();
  EXPECT_FALSE(ExportDestinations::mail({wav, "x.wav"}));
  EXPECT_EQ(alertText(), "The mail could not be sent.");
}

TEST_F(ExportDestinationsTest, SharingSendsTheWaveAndAlertsOnlyOnFailures) {
  struct Case {
    int status;
    bool cancel;
    std::string alert;
  };
  // A success, a failure of the server and a cancel; the cancel would have succeeded, so its
  // silence is not due to the answer.
  for (const Case& c : {Case{201, false, "(none)"}, Case{500, false, "The upload to SoundCloud failed."},
                        Case{201, true, "(none)"}}) {
    tarvo::AlertView::resetForTests();
    Gate& release = server.gate();
    // The case is copied and the gate is kept by address, because the handler runs outside this
    // function's flow and must not refer to the loop's own variables.
    server.on("/tracks", [c, release = &release](const RecordedRequest&, httplib::Response& res) {
      if (c.cancel) release->wait();
      res.status = c.status;
    });
    bool done = false;
    destinations->share(wav, vc->mount(RootMount::StagePopups), [&] { done = true; });
    // The answer is still held at this point, so the cancel comes before any result.
    if (c.cancel) destinations->sharing()->dialog()->pressCancel();
    ASSERT_TRUE(pumpUntil([&] { return done; }));
    // Opened before the wait for the worker, which might otherwise sit on the held answer; in the
    // cases that do not wait at the gate it changes nothing.
    release.open();
    destinations->sharing()->waitForWorker();
    EXPECT_EQ(alertText(), c.alert) << c.status << c.cancel;
  }
  const auto posts = server.requestsTo("/tracks");
  // The number of requests is left open, since a cancelled upload may or may not have reached the
  // server. The first one belongs to the successful case.
  ASSERT_FALSE(posts.empty());
  EXPECT_EQ(posts[0].parts.at("track[asset_data]").content, readFile(wav));
}

TEST_F(ExportDestinationsTest, TheCloudUploadsWhenSignedInAndSignsInOtherwise) {
  const ExportDestinations::Recording r{wav, "Tarvo_12-14 20-00-00.wav"};
  // The fake starts signed in, so the first call uploads without any setup.
  EXPECT_EQ(ExportDestinations::cloud(&cloudfake, r), ExportDestinations::CloudStep::Uploading);
  EXPECT_EQ(cloudfake.calls, std::vector<std::string>{"upload"});
  cloudfake.calls.clear();
  cloudfake.signedin = false;
  EXPECT_EQ(ExportDestinations::cloud(&cloudfake, r), ExportDestinations::CloudStep::SigningIn);
  EXPECT_EQ(cloudfake.calls, std::vector<std::string>{"connect"});
}

TEST_F(ExportDestinationsTest, AMissingRecordingAlertsAtEveryDestinationInsteadOfSending) {
  mailer->install();
  // This file is never written. Each destination has to notice that before it uses its service,
  // and the alert is reset in between so that each must show its own.
  const ExportDestinations::Recording gone{tarvo::AppPaths::temporary() + "/gone.wav", "Tarvo_x.wav"};
  EXPECT_EQ(ExportDestinations::documents(gone), "");
  EXPECT_EQ(alertText(), "Error");
  tarvo::AlertView::resetForTests();
  EXPECT_FALSE(ExportDestinations::mail(gone));
  EXPECT_EQ(alertText(), "Error");
  tarvo::AlertView::resetForTests();
  EXPECT_EQ(ExportDestinations::cloud(&cloudfake, gone), ExportDestinations::CloudStep::Refused);
  EXPECT_EQ(alertText(), "Error");
  tarvo::AlertView::resetForTests();
  bool done = false;
  // No view is given because no dialog may open; the callback must still run, and before share()
  // returns, or the caller would stay locked.
  destinations->share(gone.path, nullptr, [&] { done = true; });
  EXPECT_TRUE(done);
  EXPECT_EQ(alertText(), "Error");
  EXPECT_TRUE(cloudfake.calls.empty());
  EXPECT_TRUE(server.requests().empty());
  // The fake client writes this file when it is called, so its absence shows that no mail was
  // handed over.
  EXPECT_FALSE(fs::exists(mailer->dir / "args.txt"));
  EXPECT_TRUE(fs::is_empty(tarvo::AppPaths::documents()) ||
              !fs::exists(tarvo::AppPaths::documents() + "/Tarvo_x.wav"));
}

TEST_F(ExportDestinationsTest, LongPressesSignOutOnlyWhenSignedIn) {
  struct Case {
    int index;
    bool signedin;
    std::string alert;
  };
  // The order matters for sharing: the case that expects the question needs the account still
  // linked, and the next one really signs it out. Index 3 is mail, which has no account to leave.
  for (const Case& c : {Case{0, true, "Do you want to unlink your Dropbox account?"},
                        Case{0, false, "(none)"}, Case{1, true, "Do you want to log out of SoundCloud?"},
                        Case{1, false, "(none)"}, Case{3, true, "(none)"}}) {
    tarvo::AlertView::resetForTests();
    cloudfake.signedin = c.signedin;
    if (c.index == 1 && !c.signedin) destinations->sharing()->signout();
    // The result says whether a question was put, so it must agree with the alert in all five
    // cases.
    EXPECT_EQ(destinations->longpress(c.index, &cloudfake), c.alert != "(none)") << c.index << c.signedin;
    EXPECT_EQ(alertText(), c.alert) << c.index << c.signedin;
  }
  EXPECT_FALSE(destinations->sharing()->linked());
  // One disconnect, from the first case; the press while signed out left the storage alone.
  EXPECT_EQ(cloudfake.calls, std::vector<std::string>{"disconnect"});
}

TEST_F(ExportDestinationsTest, ServicesWithoutSettingsAreOff) {
  // Without a sharing object and without a storage both services are off, while mail depends on
  // neither.
  ExportDestinations off(nullptr);
  EXPECT_FALSE(off.enabled(ExportDestinations::kCloud, nullptr));
  EXPECT_FALSE(off.enabled(ExportDestinations::kSharing, nullptr));
  EXPECT_TRUE(off.enabled(ExportDestinations::kMail, nullptr));
  EXPECT_TRUE(destinations->enabled(ExportDestinations::kCloud, &cloudfake));
  EXPECT_TRUE(destinations->enabled(ExportDestinations::kSharing, &cloudfake));
  // The destinations run from 0 to 4, so 5 is the first index past the end and counts as off.
  EXPECT_FALSE(destinations->enabled(5, &cloudfake));
  // From the settings: both services' keys empty.
  ExportDestinations fromsettings;
  EXPECT_FALSE(fromsettings.enabled(ExportDestinations::kSharing, nullptr));
}

}  // namespace
