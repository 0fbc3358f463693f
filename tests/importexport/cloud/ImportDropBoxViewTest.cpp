// The cloud import popup's rules with a recording fake of the service:
// sign-in first, the list filter and fillers, the progress text, the
// hand-over to the import popup and what closing and late results do.
#include "app/shell/ShellFakes.h"
#include "importexport/cloud/CloudFileNames.h"
#include "importexport/cloud/CloudServicesInstaller.h"
#include "importexport/cloud/CloudTestSupport.h"
#include "importexport/cloud/FakeCloudStorage.h"
#include "importexport/cloud/ImportDropBoxView.h"
#include "importexport/cloud/ServiceDialog.h"
#include "platform/ui/AlertView.h"
#include "stagetools/strips/SnapshotSupport.h"

namespace N = ImportExportNotifications;
using tarvo::Value;

namespace {

// Drives the popup through posted notifications and direct calls of its handlers, then checks the
// calls the fake recorded, the popup's own labels, rows and state, and the posts gathered in the
// log. A typical test opens the popup for a track, posts the listing the service would have sent
// and picks a row. Because nothing answers by itself, a late or failed result is only a matter of
// which post comes when. The display notification works both ways: with a track number it opens
// the popup, with a null value it closes it.
Value namesValue(const std::vector<std::string>& names) {
  Value::ArrayType a;
  for (const auto& n : names) a.push_back(Value(n));
  return Value(a);
}

// The popup under test is the one found in the shell's view tree after the installer has run; the
// fixture shares ownership of it and of the fake.
struct ImportDropBoxViewTest : ShellFixture {
  std::shared_ptr<FakeCloudStorage> cloud = std::make_shared<FakeCloudStorage>();
  std::shared_ptr<ImportDropBoxView> popup;
  PostLog log;

  // The fake must be in place before a test opens the popup, because opening calls the service at
  // once.
  void SetUp() override {
    ShellFixture::SetUp();
    launch();
    CloudServicesInstaller::install(*vc);
    vc->setdropbox(cloud);
    for (auto& v : vc->mount(RootMount::StagePopups)->subviews())
      if (auto p = std::dynamic_pointer_cast<ImportDropBoxView>(v)) popup = p;
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test dereferences a null
    // popup.
    ASSERT_TRUE(popup);
    // Watching starts last, so posts made during launch and installation stay out of the log.
    log.watch({N::kPopupImportdropboxProcess, N::kPopupImportdropboxDisplay, AppNotifications::kPopupImportDisplay});
  }
  // The log's tokens and the test's share of the popup are let go before the shell is torn down,
  // so neither outlasts it.
  void TearDown() override {
    log.tokens.clear();
    popup.reset();
    ShellFixture::TearDown();
  }
  void post(const char* name, Value v = {}) { tarvo::NotificationCenter::defaultCenter().post(name, v); }
  // Opens as the import row does; the log keeps only what follows.
  void open(int track) {
    // The track number given here comes back later in the download's target path and as trackindex
    // in the hand-over.
    post(N::kPopupImportdropboxDisplay, Value(track));
    log.posts.clear();
  }
  // The cast holds only while the content view contains nothing but buttons. The pointers are
  // borrowed from the view tree, so tests fetch them again after each new listing or scroll.
  std::vector<tarvo::Button*> rows() const {
    std::vector<tarvo::Button*> out;
    for (auto& v : popup->contentview().subviews()) out.push_back(static_cast<tarvo::Button*>(v.get()));
    return out;
  }
};

// What linked() says at opening decides the first request: the listing itself, or connect, with
// the listing asked for only once the sign-in notification arrives.
TEST_F(ImportDropBoxViewTest, SignedInListsAtOnceSignedOutSignsInFirst) {
  open(2);
  EXPECT_TRUE(popup->visible());
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_CLOUD_IMPORT);
  EXPECT_EQ(cloud->calls, std::vector<std::string>{"getfilelist"});
  EXPECT_EQ(popup->state(), ImportDropBoxView::State::Listing);
  EXPECT_EQ(popup->activitylabel().text(), "AUDIO FILES IN YOUR DROPBOX");
  EXPECT_EQ(popup->activitylabel().alpha(), 1);
  popup->onbgtouch();
  EXPECT_EQ(cloud->calls.back(), "downloadcancel");  // a running listing is cancelled
  post(N::kPopupImportdropboxDisplay);  // what the close posts hides it (the test's own post)

  // Cleared so that the exact comparisons below see only the second opening.
  cloud->calls.clear();
  cloud->signedin = false;
  open(1);
  EXPECT_EQ(cloud->calls, std::vector<std::string>{"connect"});
  EXPECT_EQ(popup->state(), ImportDropBoxView::State::SigningIn);
  // The fake's connect only records the call, so the test completes the sign-in by hand before
  // announcing it.
  cloud->signedin = true;
  post(AppNotifications::kDropboxImportGetfiles);
  EXPECT_EQ(cloud->calls, (std::vector<std::string>{"connect", "getfilelist"}));
}

// Five of the fifteen names pass the filter and keep their listing order; three empty rows bring
// the count to eight, hence a content height of 8 * 50u = 400u.
TEST_F(ImportDropBoxViewTest, OnlyAudioNamesBecomeRowsWithFillersUpToEight) {
  const double u = UIController::instance().uiratio;
  open(0);
  post(N::kDropboxImportGetfilesUpdate,
       namesValue({"a.wav", "b.aiff", "c.caf", "wav", "D.WAV", "e.txt", "f.m4a", "g.png", "h.mp3", "i.doc", "j.pdf",
                   ".mp", "k.flac", "l.ogg", "m.aif"}));
  const auto r = rows();
  ASSERT_EQ(r.size(), 8u);
  const std::vector<std::string> titles = {"a.wav", "D.WAV", "f.m4a", "h.mp3", "m.aif", "", "", ""};
  for (size_t i = 0; i < r.size(); ++i) {
    EXPECT_EQ(r[i]->title(), titles[i]) << i;
    // Fillers take no touches, so an empty name cannot be picked.
    EXPECT_EQ(r[i]->isUserInteractionEnabled(), i < 5) << i;
    EXPECT_EQ(r[i]->frame().origin.y, 50 * u * double(i)) << i;
    // Rows repeat every 50u but are one unit shorter, which leaves a gap between neighbours.
    EXPECT_EQ(r[i]->frame().size.height, 50 * u - 1) << i;
    EXPECT_EQ(r[i]->tag(), i < 5 ? 0 : 0) << i;
  }
  EXPECT_EQ(popup->contentview().frame().size.height, 400 * u);
  EXPECT_EQ(popup->state(), ImportDropBoxView::State::Choosing);
  EXPECT_EQ(popup->activitylabel().alpha(), 0);
}

// A folder of many audio names: buttons only for the rows on screen, given
// the names of the rows the list scrolls to; a tap downloads the name shown.
TEST_F(ImportDropBoxViewTest, TheListMakesRowsOnlyForWhatIsOnScreen) {
  const double u = UIController::instance().uiratio;
  auto many = std::make_shared<CloudFileNames>();
  // Even numbers give "take N.wav" and odd ones a .txt name, so 10000 of the 20000 are listed and
  // row k carries the number 2k.
  for (int i = 0; i < 20000; ++i)
    many->add((i % 2 ? "note" : "take ") + std::to_string(i) + (i % 2 ? ".txt" : ".wav"));
  open(5);
  // The names travel as one shared object here, where other tests post an array of strings; the
  // popup accepts both.
  post(N::kDropboxImportGetfilesUpdate, Value(Value::ObjectRef(many)));
  EXPECT_EQ(popup->rowcount(), 10000u);
  EXPECT_EQ(popup->contentview().frame().size.height, 50 * u * 10000);
  const double onscreen = popup->scrollview().bounds().size.height / (50 * u);
  // A view n rows tall touches at most ceil(n) + 1 rows, which is below n + 2: 8.5 rows of height
  // can touch 10.
  EXPECT_LE(double(rows().size()), onscreen + 2);
  EXPECT_GE(double(rows().size()), onscreen);
  EXPECT_EQ(rows()[0]->title(), "take 0.wav");
  EXPECT_EQ(rows()[1]->title(), "take 2.wav");
  // One offset on a row boundary, one half way through a row, and the very end of the list.
  for (const double at : {50 * u * 500, 50 * u * 4321.5, popup->scrollview().maxContentOffset().y}) {
    popup->scrollview().setContentOffset({0, at});
    // Read back from the view, so the checks use the position it really holds.
    const double top = popup->scrollview().contentOffset().y;
    size_t shown = 0;
    for (tarvo::Button* row : rows()) {
      if (row->isHidden()) continue;
      const double y = row->frame().origin.y;
      // Buttons wholly above or below the visible band do not count; a row that is partly in view
      // does.
      if (y + 50 * u <= top || y >= top + popup->scrollview().bounds().size.height) continue;
      // Rounding absorbs floating-point error in the position. A button at 500 rows down has index
      // 500 and must read "take 1000.wav".
      const int index = int(std::lround(y / (50 * u)));
      EXPECT_EQ(row->title(), "take " + std::to_string(2 * index) + ".wav") << at;
      ++shown;
    }
    // Without this count the title checks would also pass if no row were in view.
    EXPECT_GE(double(shown), onscreen) << at;
  }
  tarvo::Button* fourth = nullptr;
  popup->scrollview().setContentOffset({0, 50 * u * 700});
  // The button is looked up by position, as the order of the subviews after a scroll is not relied
  // on. Row 703 stands for "take 1406.wav".
  for (tarvo::Button* row : rows())
    if (std::lround(row->frame().origin.y / (50 * u)) == 703) fourth = row;
  ASSERT_NE(fourth, nullptr);
  popup->selectfile(*fourth);
  EXPECT_EQ(cloud->lastname, "take 1406.wav");
  EXPECT_TRUE(popup->cutlabel().text().empty());
}

// A listing cut at its cap says so under the list; the next one that is whole
// does not.
TEST_F(ImportDropBoxViewTest, ACutListingIsToldOfUnderTheList) {
  // With a limit of 3, the fourth name is one too many and turns cut() true.
  auto cut = std::make_shared<CloudFileNames>(3);
  for (const char* n : {"a.wav", "b.wav", "c.wav", "d.wav"}) cut->add(n);
  ASSERT_TRUE(cut->cut());
  open(0);
  post(N::kDropboxImportGetfilesUpdate, Value(Value::ObjectRef(cut)));
  EXPECT_EQ(popup->cutlabel().text(), "Only the first 3 files of your Dropbox folder are looked at.");
  EXPECT_EQ(rows()[2]->title(), "c.wav");
  // Closing and reopening before an uncut listing shows that the earlier notice does not linger.
  popup->onbgtouch();
  post(N::kPopupImportdropboxDisplay);
  open(0);
  post(N::kDropboxImportGetfilesUpdate, namesValue({"a.wav"}));
  EXPECT_TRUE(popup->cutlabel().text().empty());
}

// The whole extension has to match, whatever its case: ".wav" alone passes, while "wav" without
// its dot, "c.wav " with a trailing space and ".aiff" are refused.
TEST(ImportDropBoxViewNames, Filter) {
  for (const char* in : {"a.wav", "A.WAV", ".wav", "x.Mp3", "y.aif", "z.m4a"}) EXPECT_TRUE(ImportDropBoxView::islisted(in)) << in;
  for (const char* out : {"wav", "a.aiff", "b.caf", "", "c.wav ", "d.flac"}) EXPECT_FALSE(ImportDropBoxView::islisted(out)) << out;
}

// Picking a row shows 0% before any progress arrives. Halves round up: 0.125 is exactly 12.5% and
// must read 13, where rounding to even would give 12.
TEST_F(ImportDropBoxViewTest, TheStatusLineShowsTheRoundedPercentage) {
  open(4);
  post(N::kDropboxImportGetfilesUpdate, namesValue({"kick.wav"}));
  popup->selectfile(*rows()[0]);
  EXPECT_EQ(cloud->lastname, "kick.wav");
  EXPECT_EQ(cloud->lastpath, ImportDropBoxView::sourcepath(4));
  EXPECT_EQ(popup->activitylabel().text(), "DOWNLOADING... 0%");
  const std::vector<std::pair<double, std::string>> cases = {
      {1000.f / 3000.f, "33"}, {0.5, "50"}, {0.125, "13"}, {1.0, "100"}};
  for (const auto& [f, pct] : cases) {
    post(N::kDropboxImportFileProgress, Value(float(f)));
    EXPECT_EQ(popup->activitylabel().text(), "DOWNLOADING... " + pct + "%") << f;
  }
}

TEST_F(ImportDropBoxViewTest, ADownloadedFileGoesToTheImportPopupAndTheViewCloses) {
  open(3);
  post(N::kDropboxImportGetfilesUpdate, namesValue({"snare.wav", "hat.wav"}));
  popup->selectfile(*rows()[1]);
  // The fake transfers nothing, so the test puts the file at the path the popup asked for.
  writeBytes(cloud->lastpath, "RIFF new bytes");  // as the wrapper's rename leaves it
  cloud->downloadingflag = false;
  post(N::kDropboxImportFileDownloaded, Value("hat.wav"));
  // The order is part of the rule: the file is handed over first, then the cloud popup closes, and
  // only then is the import popup asked for.
  ASSERT_EQ(log.posts.size(), 3u);
  EXPECT_EQ(log.posts[0].first, N::kPopupImportdropboxProcess);
  EXPECT_EQ(log.posts[0].second.intFor("trackindex"), 3);
  EXPECT_EQ(log.posts[0].second["filename"].asString(), "hat.wav");
  EXPECT_EQ(readFile(ImportDropBoxView::sourcepath(3)), "RIFF new bytes");
  EXPECT_EQ(log.posts[1].first, N::kPopupImportdropboxDisplay);
  EXPECT_TRUE(log.posts[1].second.isNull());
  EXPECT_EQ(log.posts[2].first, AppNotifications::kPopupImportDisplay);
  EXPECT_FALSE(popup->visible());
}

TEST_F(ImportDropBoxViewTest, ClosingMidDownloadCancelsAndLateResultsDoNothing) {
  // Known content at the target path, so that a late result that touched the file would show at
  // the end.
  writeBytes(ImportDropBoxView::sourcepath(0), "previous source");
  open(0);
  post(N::kDropboxImportGetfilesUpdate, namesValue({"a.wav"}));
  popup->selectfile(*rows()[0]);
  popup->onbgtouch();
  EXPECT_EQ(cloud->calls.back(), "downloadcancel");
  EXPECT_FALSE(popup->visible());
  // Closing makes a display post of its own, which must not be counted below.
  log.posts.clear();
  // Late answers of every kind: no hand-over, no alert, no reopening.
  post(N::kDropboxImportFileDownloaded, Value("a.wav"));
  post(N::kDropboxImportFileError);
  post(N::kDropboxImportGetfilesError);
  post(N::kDropboxImportGetfilesUpdate, namesValue({"b.wav"}));
  post(AppNotifications::kDropboxImportGetfiles);
  post(N::kPopupImportdropboxDisplay);
  // The one entry is the test's own display post just above; anything the popup sent in reply to
  // the late results would add to it.
  EXPECT_TRUE(log.posts.size() == 1 && log.posts[0].first == N::kPopupImportdropboxDisplay);
  EXPECT_FALSE(popup->visible());
  EXPECT_EQ(tarvo::AlertView::current(), nullptr);
  EXPECT_EQ(readFile(ImportDropBoxView::sourcepath(0)), "previous source");
}

// Both rounds use the same popup, so the second also shows that it can be opened again after a
// failure.
TEST_F(ImportDropBoxViewTest, AnErrorAlertsAndClosesOnceAndASignInCancelCloses) {
  struct Case {
    const char* what;
    const char* error;
    bool download;
  };
  for (const Case& c : {Case{"listing", N::kDropboxImportGetfilesError, false},
                        Case{"download", N::kDropboxImportFileError, true}}) {
    // Removes the alert of the previous round, which would otherwise satisfy the check for a new
    // one.
    tarvo::AlertView::resetForTests();
    log.posts.clear();
    open(1);
    if (c.download) {
      post(N::kDropboxImportGetfilesUpdate, namesValue({"a.wav"}));
      popup->selectfile(*rows()[0]);
    }
    post(c.error);
    ASSERT_NE(tarvo::AlertView::current(), nullptr) << c.what;
    EXPECT_EQ(tarvo::AlertView::current()->message(), "Error") << c.what;
    // The log is emptied right after opening, so this single display post is the close.
    EXPECT_EQ(log.count(N::kPopupImportdropboxDisplay), 1u) << c.what;
    EXPECT_FALSE(popup->visible()) << c.what;
    // A repeated error finds the popup already closed and must not post a second close.
    post(c.error);
    EXPECT_EQ(log.count(N::kPopupImportdropboxDisplay), 1u) << c.what;
    EXPECT_FALSE(popup->visible()) << c.what;
  }
  tarvo::AlertView::resetForTests();
  // Signed out, the popup waits at the sign-in step, where a cancel closes it without an alert:
  // the user's choice is not an error.
  cloud->signedin = false;
  open(2);
  post(AppNotifications::kDropboxImportLogincancel);
  EXPECT_FALSE(popup->visible());
  EXPECT_EQ(tarvo::AlertView::current(), nullptr);
}

TEST_F(ImportDropBoxViewTest, SnapshotsOfTheListAndTheDialogs) {
  // Scale 1 in the app's window, scale 2 in a second window the views move to.
  tarvo::Window twice(tarvo::Window::Options{{1024, 768}, 2, true, "snap"});
  open(0);
  auto listed = std::make_shared<CloudFileNames>(4);
  for (const char* n : {"Kick 808.wav", "Snare.WAV", "Vocal take 3.m4a", "notes.txt", "more.wav"})
    listed->add(n);
  post(N::kDropboxImportGetfilesUpdate, Value(Value::ObjectRef(listed)));
  // Time is moved on by hand so that the pictures do not depend on how fast the test runs.
  advance(1);
  tarvo::Animator::shared().advance(1);
  snapshottest::shoot(*window, "cloud_import_list", 1);
  // The popup leaves one window before it joins the other; the fixture's own reference keeps it
  // alive in between.
  popup->removeFromSuperview();
  twice.rootView().addSubview(popup);
  snapshottest::shoot(twice, "cloud_import_list", 2);
  // Taken out again so that it does not appear behind the dialogs in the second window.
  popup->removeFromSuperview();
  // One dialog of each kind, with and without progress, is drawn in both windows; dismissing it
  // lets the same object be shown again elsewhere.
  for (bool progress : {false, true}) {
    auto dialog = std::make_shared<ServiceDialog>(progress ? "Tarvo" : "Sign in",
                                                  progress ? "Sending your recording…"
                                                           : "Sign in through your browser. Tarvo goes on when the "
                                                             "browser is done.",
                                                  progress, [] {});
    const char* name = progress ? "cloud_share_dialog" : "cloud_signin_dialog";
    dialog->showOn(*vc->mount(RootMount::StagePopups));
    dialog->setProgress(0.4);
    snapshottest::shoot(*window, name, 1);
    dialog->dismiss();
    dialog->showOn(twice.rootView());
    snapshottest::shoot(twice, name, 2);
    dialog->dismiss();
  }
}

}  // namespace
