// The export popup's destinations with the whole app: the cloud's sign-in,
// upload and confirmation, the compressed Documents copy after the processing
// popup's conversion, a cancelled upload, sharing and the clipboard copy
// (the WAVE even when compressed, the preview playing on), mail without a
// client or with a client that finds no mail program, and services that are
// off.
#include <fcntl.h>
#include <unistd.h>

#include "app/AppSettingsKeys.h"
#include "importexport/ImportExportSettingsKeys.h"
#include "importexport/clipboard/FileUri.h"
#include "importexport/cloud/CloudTestSupport.h"
#include "importexport/cloud/DropBox.h"
#include "importexport/cloud/NotSetUpMark.h"
#include "importexport/cloud/FakeCloudStorage.h"
#include "importexport/cloud/TokenStore.h"
#include "importexport/destinations/ExportDestinationsHandler.h"
#include "importexport/destinations/ExportDestinationsInstaller.h"
#include "importexport/export/ExportPopupClose.h"
#include "importexport/export/FakePreviewPlayer.h"
#include "importexport/export/StageToolsExportView.h"
#include "importexport/export/StageToolsProcessingView.h"
#include "importexport/kitsources/KitSourcesInstaller.h"
#include "importexport/mail/FakeXdgEmail.h"
#include "importexport/recording/RecordingInstaller.h"
#include "importexport/sharing/SoundSharing.h"
#include "platform/audio/TestAudioFiles.h"
#include "platform/foundation/Log.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AudioClipboard.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/strips/SnapshotSupport.h"

namespace N = ImportExportNotifications;
namespace fs = std::filesystem;

namespace {

// Runs the tests against a whole app whose cloud storage and preview player are fakes. Tests act
// by posting the notifications the buttons would post, then look at the popup, the alert and the
// posts in the log.
struct ExportDestinationsHandlerTest : StageToolsAppFixture {
  std::shared_ptr<FakeCloudStorage> cloud = std::make_shared<FakeCloudStorage>();
  // Points into the app's assembly, so it is cleared before the app is reset and fetched again
  // after each launch.
  ExportDestinationsHandler* handler = nullptr;  // the app's
  std::shared_ptr<StageToolsExportView> popup;
  // Collects the processing popup's posts; an empty log means that no conversion or upload popup
  // was asked for.
  PostLog log;
  // The player made last by the factory in open(); a second open() can put a new one here.
  std::shared_ptr<FakePreviewPlayer> player;

  void SetUp() override {
    StageToolsAppFixture::SetUp();
    open();
  }
  // The export popup of a new song, open, over the fake cloud storage, its preview a fake player.
  void open(double scale = 1) {
    // Tests call open() again to restart the app with other settings. Whatever watches or points
    // into the old app is let go first, then the bar and the app itself.
    log.tokens.clear();
    popup.reset();
    handler = nullptr;
    bar.reset();
    app.reset();
    launchWithTools(scale);
    // Set before the new song and the popup's opening, so that the preview made for them is the
    // fake. The stop function holds its own pointer to its player, so it still stops the right one
    // after the player field has moved on to a newer one.
    StageToolsExportView::setPlayerFactory([this](const std::string&) {
      player = std::make_shared<FakePreviewPlayer>();
      return StageToolsExportView::Preview{player, [p = player] { p->playing = false; }};
    });
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.0);
    popup = mountedpopup<StageToolsExportView>();
    ASSERT_NE(popup, nullptr);
    app->viewController()->setdropbox(cloud);
    // The fake cloud arrives after the launch, so the buttons are brought up to date by hand; the
    // tests count on button 0 being enabled.
    handler = app.assembly->exportDestinations();
    ASSERT_NE(handler, nullptr);
    handler->updatebuttons();
    // A stub of a recording: 4 letters, 4 zero bytes and 4 letters make the 12 bytes. The length
    // is given because the literal would otherwise end at its first zero.
    writeBytes(ExportDestinationsHandler::wavpath(), std::string("RIFF\0\0\0\0WAVE", 12));
    log.watch(
        {N::kStagetoolsprocessingShow, N::kStagetoolsprocessingHide, N::kStagetoolsprocessingRoleupdate});
    // The popup opens last, with the recording in place and the log already watching.
    NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportShow);
    advance(0.5);
  }
  void TearDown() override {
    // The same order as in open(): the pointers into the app go before the fixture takes the app
    // down.
    handler = nullptr;
    popup.reset();
    log.tokens.clear();
    tarvo::AlertView::resetForTests();
    StageToolsAppFixture::TearDown();
    // One test puts its own clipboard in place, and that has to outlast a call of open(), so it is
    // taken out here after whichever test ran.
    KitSourcesInstaller::useClipboardForTests(nullptr);
  }
  // Stands for a touch on a destination button: 0 is the cloud, 1 sharing, 2 the clipboard's copy
  // screen, 3 mail and 4 the Documents folder.
  void touch(int index) {
    NotificationCenter::defaultCenter().post(N::kMbuttonTouchupExportDestination, tarvo::Value(index));
  }
  // Gives "(none)" when no alert is up, so one comparison covers both the text and the absence of
  // an alert.
  std::string alertText() const {
    return tarvo::AlertView::current() ? tarvo::AlertView::current()->message() : std::string("(none)");
  }
};

TEST_F(ExportDestinationsHandlerTest, CloudSignsInThenUploadsAndConfirmsOnTheSameRecording) {
  cloud->signedin = false;
  touch(0);
  // Checked before any time passes: the lock is set while the touch is handled, so a second touch
  // cannot start another sign-in.
  EXPECT_FALSE(popup->exportview()->isUserInteractionEnabled());
  advance(0.3);
  // Signed out, the touch connects and does not try an upload first.
  EXPECT_EQ(cloud->calls, std::vector<std::string>{"connect"});
  // Cancelled: the buttons come back.
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportDropboxConnectedcancel);
  advance(0.3);
  EXPECT_TRUE(popup->exportview()->isUserInteractionEnabled());
  EXPECT_EQ(popup->exportview()->alpha(), 1);
  EXPECT_FALSE(popup->takesent()) << "a sign-in given up sent nothing";
  // Again, and signed in this time: the upload starts without a second touch.
  touch(0);
  advance(0.3);
  // Set before the post, so the handler finds the account signed in while it handles the
  // notification.
  cloud->signedin = true;
  NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportDropboxConnected);
  // No time is advanced after the post, so the upload must have been started from within it.
  ASSERT_EQ(cloud->calls.back(), "upload");
  // One post over both attempts: neither the sign-in nor its cancelling brought up the processing
  // popup, the upload did.
  ASSERT_EQ(log.posts.size(), 1u);
  EXPECT_EQ(log.posts[0].second.asInt(), 4);
  // The fake storage uploads nothing, so the test itself reports the end of the upload.
  NotificationCenter::defaultCenter().post(N::kStagetoolsexportDropboxDone);
  advance(0.3);
  EXPECT_EQ(log.posts.back().first, N::kStagetoolsprocessingHide);
  EXPECT_EQ(alertText(), "Your recording was uploaded to Dropbox.");
  EXPECT_TRUE(popup->takesent()) << "closing the popup then asks nothing";
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_EXPORT);
  EXPECT_TRUE(popup->isopen());
  EXPECT_TRUE(popup->exportview()->isUserInteractionEnabled());
}

// Uses the real DropBox class against a local server that holds back its answer, so that the
// cancel is certain to come in the middle of an upload.
TEST_F(ExportDestinationsHandlerTest, ACancelledUploadCallsUploadcancelShowsNoAlertAndThePreviewPlaysOn) {
  ScriptedServer server;
  Gate& answer = server.gate();
  // The handler waits at the gate until the test opens it. It captures the gate's address, because
  // it runs later and on the server's side, not in this function.
  server.on("/2/files/upload", [answer = &answer](const RecordedRequest&, httplib::Response& res) {
    answer->wait();
    res.set_content(R"({"name":"x.wav"})", "application/json");
  });
  DropBox::Settings s;
  s.clientId = "KEY";
  // All three addresses lead to the local server, so no request leaves the machine.
  s.apiBase = s.contentBase = s.webBase = server.base();
  // Saved before the DropBox object is made, so it starts out signed in and the touch leads
  // straight to the upload.
  TokenStore(tarvo::AppPaths::config() + "/cloudstorage.tokens").save({"ACCESS1", "REFRESH1"});
  auto dropbox = std::make_shared<DropBox>(s);
  app->viewController()->setdropbox(dropbox);
  // Watches both ways an upload can report its end; after a cancel neither may come.
  PostLog results({N::kStagetoolsexportDropboxDone, N::kStagetoolsexportDropboxError});
  ASSERT_NE(player, nullptr);
  popup->playpause();
  ASSERT_TRUE(player->playing);

  touch(0);
  advance(0.3);
  ASSERT_TRUE(dropbox->uploading());
  auto processing = mountedpopup<StageToolsProcessingView>();
  ASSERT_NE(processing, nullptr);
  EXPECT_TRUE(processing->isopen());
  // The request leaves from a worker, so the test polls in steps of a millisecond, 10000 times at
  // most, or about 10 seconds. Without this wait the cancel could come before anything was sent.
  for (int i = 0; i < 10000 && server.requestsTo("/2/files/upload").empty(); ++i) usleep(1000);
  ASSERT_EQ(server.requestsTo("/2/files/upload").size(), 1u) << "the server holds its answer";

  // The order matters: cancel while the answer is held, then open the gate, then wait for the
  // workers. Waiting before the gate is open could block on the held answer, and opening it first
  // could let the upload succeed.
  NotificationCenter::defaultCenter().post(N::kMbuttonTouchupProcessingCancel);
  answer.open();
  dropbox->waitForWorkers();
  // Gives a late result time to arrive and show itself before the checks that nothing was
  // reported.
  advance(0.5);
  EXPECT_FALSE(dropbox->uploading()) << "uploadcancel was called";
  EXPECT_TRUE(results.posts.empty()) << "a cancelled upload reports nothing";
  EXPECT_FALSE(popup->takesent());
  EXPECT_EQ(alertText(), "(none)");
  EXPECT_FALSE(processing->isopen());
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_EXPORT);
  EXPECT_TRUE(popup->isopen());
  EXPECT_TRUE(popup->exportview()->isUserInteractionEnabled());
  EXPECT_EQ(popup->exportview()->alpha(), 1);
  // The same object as before the upload: the preview was not stopped and made anew.
  EXPECT_EQ(popup->audioplayer(), player);
  EXPECT_TRUE(player->playing) << "the preview plays on";
  // The server is local to this test, so the app is given the fake again before the server goes
  // away.
  app->viewController()->setdropbox(cloud);
}

TEST_F(ExportDestinationsHandlerTest, CompressedDocumentsCopyFollowsTheConversion) {
  // The compressed quality is off in a new popup, and this touch turns it on.
  popup->compressedquality()->touchup();
  ASSERT_TRUE(popup->compressedquality()->ison());
  touch(4);
  advance(0.3);
  ASSERT_EQ(log.posts.size(), 1u);
  EXPECT_EQ(log.posts[0].first, N::kStagetoolsprocessingShow);
  // The value tells the processing popup what it is shown for: 0 here for the conversion, 4 in the
  // cloud test for the upload.
  EXPECT_EQ(log.posts[0].second.asInt(), 0);
  // The test plays the converter. The file is written before the notification, because the handler
  // copies it in answer to that post.
  writeBytes(ExportDestinationsHandler::m4apath(), "m4a bytes");
  NotificationCenter::defaultCenter().post(N::kStagetoolsexportAacdone);
  advance(0.3);
  std::vector<std::string> copies;
  // The name holds the time of the export, so the test looks through the folder for the one .m4a
  // file and checks just the start of its name.
  for (const auto& e : fs::directory_iterator(tarvo::AppPaths::documents()))
    if (e.path().extension() == ".m4a") copies.push_back(e.path().filename().string());
  ASSERT_EQ(copies.size(), 1u);
  // A search backwards from position 0 can match at the very start and nowhere else, so the result
  // 0 means that the name begins with the prefix.
  EXPECT_EQ(copies[0].rfind("Tarvo_", 0), 0u);
  EXPECT_EQ(readFile(tarvo::AppPaths::documents() + "/" + copies[0]), "m4a bytes");
  EXPECT_EQ(alertText(), "Your recording was saved in the Documents folder of Tarvo:\n" +
                            tarvo::AppPaths::documents() + "/" + copies[0]);
  EXPECT_TRUE(popup->takesent());
  EXPECT_TRUE(popup->exportview()->isUserInteractionEnabled());
}

TEST_F(ExportDestinationsHandlerTest, TheCopyScreenCopiesTheWaveRecordingEvenWhenCompressed) {
  auto clipboard = std::make_shared<tarvo::MemoryAudioClipboard>();
  // The clipboard is put in place first and the app is then started again, so that the new app is
  // built with it.
  KitSourcesInstaller::useClipboardForTests(clipboard);
  // An ASSERT that fails inside open() leaves open() alone; this wrapper makes it end the test as
  // well.
  ASSERT_NO_FATAL_FAILURE(open());
  const std::string wav = ExportDestinationsHandler::wavpath();
  // A real sound replaces the 12-byte stub from open(): 441 frames at 44100 Hz, which is 10 ms of
  // a 440 Hz sine in stereo.
  ASSERT_TRUE(
      testaudio::write(wav, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2, 441, testaudio::sine(440, 44100)));
  // Different bytes from the WAVE, so a copy of the wrong file would show in the comparison below.
  writeBytes(ExportDestinationsHandler::m4apath(), "m4a bytes");
  popup->playpause();
  popup->compressedquality()->touchup();
  ASSERT_TRUE(popup->compressedquality()->ison());
  touch(2);
  advance(0.3);
  EXPECT_EQ(clipboard->content.kind, tarvo::ClipboardPaste::Kind::Nothing) << "the copy screen copies, not the touch";
  EXPECT_FALSE(popup->takesent());
  // The touch on the destination just opened the copy screen; this is that screen's own button.
  NotificationCenter::defaultCenter().post(N::kMbuttonTouchupAudiocopyCopy);
  advance(0.3);
  EXPECT_EQ(clipboard->content.kind, tarvo::ClipboardPaste::Kind::WaveBytes);
  EXPECT_TRUE(popup->takesent());
  const std::string copied(clipboard->content.bytes.begin(), clipboard->content.bytes.end());
  // Compared inside EXPECT_TRUE, so a failure prints the message and not the bytes of the whole
  // sound.
  EXPECT_TRUE(copied == readFile(wav)) << "the clipboard holds the bytes of session.wav";
  EXPECT_EQ(clipboard->content.uri, tarvo::FileUri::fromPath(wav));
  EXPECT_EQ(alertText(), "(none)");
  EXPECT_TRUE(log.posts.empty()) << "nothing converts for the clipboard";
  EXPECT_TRUE(popup->exportview()->isUserInteractionEnabled());
  EXPECT_EQ(popup->exportview()->alpha(), 1);
  EXPECT_TRUE(player->playing) << "the preview plays on";
}

TEST_F(ExportDestinationsHandlerTest, SharingSendsTheWaveWhenCompressedAndThePreviewPlaysOn) {
  ScriptedServer server;
  server.on("/tracks", [](const RecordedRequest&, httplib::Response& res) { res.status = 201; });
  SoundSharing::Settings s;
  s.clientId = "CID";
  s.clientSecret = "SECRET";
  s.apiBase = s.webBase = server.base();
  // With tokens stored the account counts as linked, so sharing goes on to its dialog without a
  // sign-in.
  TokenStore(tarvo::AppPaths::config() + "/soundsharing.tokens").save({"SAT", "SRT"});
  // The sharing service's settings, as a user sets them, and the app started again.
  tarvo::UserDefaults& d = tarvo::UserDefaults::standard();
  d.setString(AppSettingsKeys::kSoundSharingClientId, s.clientId);
  d.setString(AppSettingsKeys::kSoundSharingClientSecret, s.clientSecret);
  d.setString(ImportExportSettingsKeys::kSoundSharingApiBase, s.apiBase);
  d.setString(ImportExportSettingsKeys::kSoundSharingWebBase, s.webBase);
  // The app builds its sharing service when it starts, so the settings above need this restart to
  // count.
  ASSERT_NO_FATAL_FAILURE(open());
  // Proves that the settings were taken up, since button 1 is disabled in an app without them.
  ASSERT_FALSE(popup->destinationbutton(1)->isdisabled());
  writeBytes(ExportDestinationsHandler::m4apath(), "m4a bytes");
  ASSERT_NE(player, nullptr);
  popup->playpause();
  popup->compressedquality()->touchup();
  ASSERT_TRUE(popup->compressedquality()->ison());
  touch(1);
  // Checked right after the touch, before the event loop runs and the share can end.
  EXPECT_FALSE(popup->exportview()->isUserInteractionEnabled()) << "locked while the share dialog is up";
  EXPECT_EQ(popup->exportview()->alpha(), 1) << "and not faded";
  EXPECT_TRUE(player->playing);
  // The popup unlocks when the share is over, so this waits for the end of the whole exchange. The
  // worker is then joined before the server's requests are read.
  ASSERT_TRUE(pumpUntil([&] { return popup->exportview()->isUserInteractionEnabled(); }));
  handler->destinations().sharing()->waitForWorker();
  const auto posts = server.requestsTo("/tracks");
  ASSERT_EQ(posts.size(), 1u);
  // An .m4a file is there and the compressed quality is on, yet the upload must hold the WAVE's
  // bytes.
  EXPECT_EQ(posts[0].parts.at("track[asset_data]").content, readFile(ExportDestinationsHandler::wavpath()));
  EXPECT_TRUE(log.posts.empty()) << "nothing converts for sharing";
  EXPECT_TRUE(popup->takesent());
  EXPECT_EQ(alertText(), "(none)");
  EXPECT_TRUE(player->playing) << "the preview plays on";
}

TEST_F(ExportDestinationsHandlerTest, MailWithoutAClientAlertsAndNothingStepsAside) {
  FakeXdgEmail mailer(home / "mailer");
  // Takes the fake's programs away, so that the handler finds no mail client at all.
  mailer.removeAll();
  touch(3);
  // The alert is up without any time passing: the client is looked for during the touch, before
  // the popup is locked or faded.
  EXPECT_EQ(alertText(), "The mail could not be sent.");
  EXPECT_FALSE(popup->takesent());
  EXPECT_TRUE(popup->exportview()->isUserInteractionEnabled());
  EXPECT_EQ(popup->exportview()->alpha(), 1);
  EXPECT_TRUE(log.posts.empty());
}

// What the process writes on its terminal (both outputs, children included)
// while it lives.
struct TerminalCapture {
  fs::path file;
  // Copies of the real outputs, at index 0 for descriptor 1 and at index 1 for descriptor 2.
  int saved[2] = {-1, -1};
  explicit TerminalCapture(fs::path f) : file(std::move(f)) {
    // Text still buffered from before belongs on the real terminal; without the flush it would end
    // up in the file.
    std::fflush(stdout);
    std::fflush(stderr);
    // In append mode both outputs, and child processes that inherit them, add to the end of the
    // file and do not write over each other.
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    for (int i = 0; i < 2; ++i) {
      // The copy has to come first, because dup2 closes what the number stood for. Once both
      // outputs lead to the file, the first descriptor is no longer needed.
      saved[i] = ::dup(i + 1);
      ::dup2(fd, i + 1);
    }
    ::close(fd);
  }
  ~TerminalCapture() {
    // The other way round: captured text still in the buffers must reach the file before the
    // outputs are put back, or it would show on the terminal.
    std::fflush(stdout);
    std::fflush(stderr);
    for (int i = 0; i < 2; ++i) {
      ::dup2(saved[i], i + 1);
      ::close(saved[i]);
    }
    fs::remove(file);
  }
  std::string text() const {
    // May be called while the capture goes on, so what the process itself has buffered is pushed
    // out before the file is read.
    std::fflush(stdout);
    std::fflush(stderr);
    return readFile(file.string());
  }
};

// Counts overlapping matches too, since the search goes on one character after the last hit: "aa"
// is found twice in "aaa", at 0 and at 1.
size_t count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// Mail on a desktop where xdg-email finds no mail program (it takes seconds
// to say so): at once the processing popup says the mail is being prepared;
// then the take is kept in the Documents folder, never overwriting, and the
// window says so and where (a path under the home folder starting with ~).
// It is still there after a restart, which removes the run's temporary
// folder. The helper's own lines reach the terminal only in the verbose
// trace. Pictures of the wait and of the alert at both screen scales.
TEST_F(ExportDestinationsHandlerTest, MailWithNoMailProgramKeepsTheTakeInDocumentsAndSaysWhere) {
  FakeXdgEmail mailer(home / "mailer");
  // Copied into a string, because setenv below may make the pointer from getenv invalid. An unset
  // HOME becomes an empty string, as a string cannot be built from null.
  const std::string oldhome = std::getenv("HOME") ? std::getenv("HOME") : "";
  const bool wasverbose = tarvo::Log::verbose();
  // A shared_ptr calls its deleter even for a null pointer, so this puts HOME and the trace
  // setting back on every way out, including an ASSERT that fails halfway.
  const std::shared_ptr<void> restore(nullptr, [&](void*) {
    tarvo::Log::setVerbose(wasverbose);
    ::setenv("HOME", oldhome.c_str(), 1);
  });
  ::setenv("HOME", home.c_str(), 1);
  // Two passes cover both settings: quiet at scale 1 and verbose at scale 2.
  for (bool verbose : {false, true}) {
    SCOPED_TRACE(verbose ? "verbose" : "quiet");
    const double scale = verbose ? 2 : 1;
    // The first pass uses the app that SetUp opened; the second needs a new one at the larger
    // scale.
    if (scale != 1) {
      ASSERT_NO_FATAL_FAILURE(open(scale));
    }
    tarvo::Log::setVerbose(verbose);
    mailer.install(true, true);
    mailer.clear();
    // The take and the path of the temporary folder are noted now, because the restart at the end
    // removes that folder.
    const std::string take = readFile(ExportDestinationsHandler::wavpath());
    const std::string temporary = tarvo::AppPaths::temporary();
    std::string terminal;
    bool alerted = false;
    {
      TerminalCapture capture(home / "terminal.txt");
      // Presses the button itself where other tests call touch(), so the way from the button to
      // the handler is covered too.
      press(*popup->destinationbutton(ExportDestinations::kMail));
      advance(0.6);
      // xdg-email is still looking for a mail program: the wait is on screen.
      auto processing = mountedpopup<StageToolsProcessingView>();
      ASSERT_NE(processing, nullptr);
      EXPECT_TRUE(processing->isopen());
      EXPECT_EQ(processing->role(), StageToolsProcessingView::kMailRole);
      EXPECT_EQ(processing->progresssliderbar()->titleofflabel()->text(), "Preparing the mail...");
      EXPECT_TRUE(processing->cancelbutton()->isHidden()) << "a hand-over cannot be taken back";
      EXPECT_EQ(tarvo::AlertView::current(), nullptr);
      snapshottest::shoot(*app->window(), "mail_preparing", scale);
      // Until here the fake holds back its answer, which keeps the wait on screen long enough to
      // be checked and pictured.
      mailer.release();
      alerted = pumpUntil([] { return tarvo::AlertView::current() != nullptr; });
      // In the trace, every line of both outputs.
      if (verbose) pumpUntil([&] { return count(capture.text(), FakeXdgEmail::kChatter) == 40; });
      // Read before the block ends, since the capture deletes its file when it goes.
      terminal = capture.text();
      advance(0.5);
      EXPECT_FALSE(processing->isopen()) << "the wait ends with the hand-over";
    }
    // Checked after the block, with the outputs back in place, so that a failure and the captured
    // text can be seen on the terminal.
    ASSERT_TRUE(alerted) << terminal;
    EXPECT_TRUE(fs::exists(mailer.dir / "args.txt")) << "xdg-email was asked";
    EXPECT_EQ(count(terminal, FakeXdgEmail::kChatter), verbose ? 40u : 0u) << terminal;
    const std::string message = alertText();
    // The fixed part of the message is compared whole; what follows it is the path, which holds
    // the time of the export and is checked by its start and its end.
    const std::string intro =
        "No mail program could be opened, so the recording was not sent. It was kept in the Documents folder "
        "of Tarvo:\n";
    ASSERT_EQ(message.substr(0, intro.size()), intro) << message;
    const std::string shown = message.substr(intro.size());
    const std::string folder = "~/" + fs::relative(tarvo::AppPaths::documents(), home).string() + "/Tarvo_";
    EXPECT_EQ(shown.substr(0, folder.size()), folder) << shown;
    EXPECT_EQ(shown.substr(shown.size() - 4), ".wav") << shown;
    // Dropping the first two characters removes "~/": a shown "~/a/b.wav" becomes a/b.wav under
    // the test's home folder.
    const std::string kept = (home / shown.substr(2)).string();
    EXPECT_EQ(readFile(kept), take) << "the take is there";
    EXPECT_TRUE(popup->takesent());
    EXPECT_TRUE(popup->exportview()->isUserInteractionEnabled());
    EXPECT_EQ(popup->exportview()->alpha(), 1);
    advance(0.3);
    snapshottest::shoot(*app->window(), "mail_no_program_alert", scale);
    // The alert must also close by the keyboard, and has to be gone before the app is taken down.
    app->window()->pressKey("Return");
    advance(0.3);
    EXPECT_EQ(tarvo::AlertView::current(), nullptr);

    // A restart removes the run's temporary folder; the kept take stays.
    popup.reset();
    handler = nullptr;
    bar.reset();
    app.reset();
    // Makes the paths be worked out afresh, as in a new process; otherwise the second app would go
    // on with the same temporary folder.
    tarvo::AppPaths::resetForTests();
    ASSERT_NO_FATAL_FAILURE(open(scale));
    EXPECT_FALSE(fs::exists(temporary)) << temporary;
    EXPECT_EQ(readFile(kept), take) << "the take is there after a restart";
  }
}

TEST_F(ExportDestinationsHandlerTest, ServicesThatAreOffDisableTheirButtonsAndSaySo) {
  EXPECT_FALSE(popup->destinationbutton(0)->isdisabled());
  EXPECT_FALSE(NotSetUpMark::shown(*popup->destinationbutton(0)));
  EXPECT_TRUE(popup->destinationbutton(1)->isdisabled());  // no sharing identity
  EXPECT_TRUE(NotSetUpMark::shown(*popup->destinationbutton(1)));
  // Having no storage object is how the app knows that the cloud service is not set up.
  app->viewController()->setdropbox(nullptr);
  handler->updatebuttons();
  EXPECT_TRUE(popup->destinationbutton(0)->isdisabled());
  EXPECT_TRUE(NotSetUpMark::shown(*popup->destinationbutton(0)));
  EXPECT_EQ(NotSetUpMark::of(*popup->destinationbutton(0))->text(), "NOT SET UP");
  // The clipboard, mail and Documents need no service, so they stay enabled whatever the settings.
  for (int i = 2; i < 5; ++i) {
    EXPECT_FALSE(popup->destinationbutton(i)->isdisabled()) << i;
    EXPECT_FALSE(NotSetUpMark::shown(*popup->destinationbutton(i))) << i;
  }
  // The title makes room for the mark, and takes its place again once the service is set up.
  const double marked = popup->destinationbutton(0)->getlabel()->center().y;
  app->viewController()->setdropbox(cloud);
  handler->updatebuttons();
  EXPECT_FALSE(NotSetUpMark::shown(*popup->destinationbutton(0)));
  // y grows downwards, so the larger value means that the title has moved down again from where it
  // stood above the mark.
  EXPECT_GT(popup->destinationbutton(0)->getlabel()->center().y, marked);
}

// "Log out" shows only while an account is signed in, and goes with a sign-out.
TEST_F(ExportDestinationsHandlerTest, LogOutShowsOnlyWhileSignedIn) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    // The first pass ends signed out, so the account is signed in again before the new popup opens
    // and reads it.
    if (scale == 2) {
      cloud->signedin = true;
      open(2);
    }
    const std::string size = "_" + std::to_string(int(scale)) + "x.png";
    // Bound after open(2) has run, because that call replaces the popup and its caption.
    MButton& caption = *popup->accountcaption();
    // The test changes the fake's flag directly, which tells the popup nothing; closing and
    // opening it again makes it look.
    auto reopen = [] {
      exporttest::closeDroppingTheTake();
      advance(0.5);
      NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportShow);
      advance(0.5);
    };
    // The popup ends under its last shown row (the caption, else the quality
    // toggles), with no empty strip, and keeps its centre.
    const tarvo::Point centre = popup->center();
    // The lower edge of a row in the popup's own coordinates, so that it can be compared with the
    // popup's lower edge at any nesting.
    auto bottom = [this](const tarvo::View& v) {
      return v.convertPointTo({0, v.bounds().maxY()}, popup.get()).y;
    };
    auto endsUnder = [&](const tarvo::View& row) {
      // Up to 1.5 points of space may be left under the row, but the centre must not move: the
      // popup shrinks and grows evenly at both ends.
      EXPECT_NEAR(popup->bounds().maxY(), bottom(row), 1.5);
      EXPECT_NEAR(popup->center().y, centre.y, 1e-9);
    };
    EXPECT_EQ(caption.getlabel()->text(), "Log out") << "signed in to the cloud storage";
    EXPECT_FALSE(caption.isHidden());
    endsUnder(caption);
    cloud->signedin = false;
    reopen();
    EXPECT_EQ(caption.getlabel()->text(), "") << "nobody is signed in";
    EXPECT_TRUE(caption.isHidden());
    endsUnder(*popup->highquality());
    snapshot("export_signedout" + size);
    cloud->signedin = true;
    reopen();
    EXPECT_EQ(caption.getlabel()->text(), "Log out");
    EXPECT_FALSE(caption.isHidden());
    endsUnder(caption);
    snapshot("export_signedin" + size);
    // A long touch on the cloud's button signs out; caption and height must follow at once,
    // without the popup being opened again.
    NotificationCenter::defaultCenter().post(N::kMbuttonLongtouchupExportDestination, tarvo::Value(0));
    advance(0.1);
    EXPECT_FALSE(cloud->signedin);
    EXPECT_EQ(caption.getlabel()->text(), "");
    endsUnder(*popup->highquality());
    // The sign-out's confirmation goes before the next closing asks its question.
    ASSERT_NE(tarvo::AlertView::current(), nullptr);
    tarvo::AlertView::current()->dismiss(0);
  }
}

}  // namespace
