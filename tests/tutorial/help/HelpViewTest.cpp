// The help popup in the whole app, driven by synthetic clicks: opening and
// closing from both pages, the guide for each language, damaged and missing
// guides, links, the stage's replay, and starting the tutorial.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "app/controls/MButton.h"
#include "audioengine/recording/LiveRecController.h"
#include "platform/foundation/VerboseLog.h"
#include "platform/ui/Strings.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/strips/StageToolsCommandView.h"
#include "tutorial/help/HelpAppFixture.h"
#include "tutorial/manager/TutorialManager.h"

using tarvo::Value;

namespace {

// Drives the help popup inside the whole running app and reads the outcome from the views, the
// current popup, the posted notifications and the recorded link launches. The tests launch the
// app, open the popup with openHelp and, where needed, the guide with openGuide; a tap at (20, 20)
// closes both again. Time moves only through advance, so each wait is chosen against the fades and
// must follow the click it belongs to. Loops that visit both pages start at home, since posting
// kHomeNew is what leads on to the stage page.
struct HelpViewTest : HelpAppFixture {
  MStage& stage() { return *UIController::instance().currentstage(); }
};

}  // namespace

TEST_F(HelpViewTest, HelpButtonsOpenItAndTheBackgroundClosesIt) {
  ASSERT_NO_FATAL_FAILURE(launchWithHelp());
  for (int page : {0, 1}) {
    SCOPED_TRACE(page);
    if (page == 1) {
      NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
      advance(1.0);
      ASSERT_EQ(UIController::instance().currentpage, 1);
    }
    // Made after the page change and anew for each page, so it holds just what opening and closing
    // post.
    NoteRecorder rec({AppNotifications::kHelpShow, AppNotifications::kHomeShowui});
    openHelp();
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_HELP);
    EXPECT_DOUBLE_EQ(help->alpha(), 1);
    EXPECT_NE(help->buttonsshadowimgview()->image(), nullptr);
    if (page == 0) {
      EXPECT_DOUBLE_EQ(vc().homeview()->buttonsview()->alpha(), 0) << "home fades its bar out";
      EXPECT_DOUBLE_EQ(vc().homeview()->titleimgview()->alpha(), 0);
    }
    tap({20, 20});  // the background button
    advance(0.3);
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
    EXPECT_DOUBLE_EQ(help->alpha(), 0);
    // Closing lets the shadow image go, and the second pass shows that opening brings it back.
    EXPECT_EQ(help->buttonsshadowimgview()->image(), nullptr);
    // The same two notes are expected on the stage page, so HOME_SHOWUI goes out there too.
    EXPECT_EQ(rec.names(),
              (std::vector<std::string>{AppNotifications::kHelpShow, AppNotifications::kHomeShowui}));
    if (page == 0) {
      EXPECT_DOUBLE_EQ(vc().homeview()->buttonsview()->alpha(), 1) << "HOME_SHOWUI brings it back";
    }
  }
}

// The language must match exactly to get the French guide: "fr" does, while "fr-CA" falls back to
// the English one. The app keeps running between rows, so a changed language has to count at the
// next opening.
TEST_F(HelpViewTest, TheLanguagePicksTheGuide) {
  ASSERT_NO_FATAL_FAILURE(launchWithHelp());
  struct Case {
    const char* language;
    const char* title;
  } cases[] = {
      {"fr", "Tarvo - Guide de l'utilisateur"},
      {"fr-CA", "Tarvo - User guide"},
      {"en", "Tarvo - User guide"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language);
    UIController::instance().language = c.language;
    openHelp();
    openGuide();
    ASSERT_NE(help->webview(), nullptr);
    EXPECT_EQ(help->webview()->title(), c.title);
    EXPECT_TRUE(help->webview()->isPageDrawn(0));
    // The presentation opacity gives the value in the middle of a fade, which the checks below
    // need.
    auto cover = [&] { return help->webviewcacheview()->layer().presentation().opacity; };
    EXPECT_DOUBLE_EQ(cover(), 1) << "the cover waits 1.0 s after the first page";
    // This makes 1.5 s since the click. With the page drawn in the first half second, the 0.6 s
    // fade has begun and not ended; 0.7 s more, 2.2 s in all, puts it past its end.
    advance(1.0);
    EXPECT_GT(cover(), 0.0) << "then lifts over 0.6 s";
    EXPECT_LT(cover(), 1.0);
    advance(0.7);
    EXPECT_DOUBLE_EQ(cover(), 0);
    tap({20, 20});
    advance(0.3);
    // The web view goes with the popup, so the next row's title comes from a guide loaded afresh.
    EXPECT_EQ(help->webview(), nullptr);
  }
}

TEST_F(HelpViewTest, MissingOrDamagedGuidesLeaveTheCover) {
  VerboseLog verbose;  // what it traces is read
  ASSERT_NO_FATAL_FAILURE(launchWithHelp());
  const std::string good = scratch("good.pdf"), cut = scratch("cut.pdf");
  writeGuidePdf(good, 3);
  // A third of a valid file: it exists and starts like a guide, but the rest of it is gone.
  truncateCopy(good, cut, std::filesystem::file_size(good) / 3);
  struct Case {
    const char* name;
    std::string file;
    bool logged;
  } cases[] = {{"missing", "", false}, {"truncated", cut, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The first row has already deleted the guide, so the second finds nothing to remove;
    // std::filesystem::remove just returns false then, and the cut file is copied in.
    replaceGuide("UserGuide_EN", c.file);
    openHelp();
    // Capturing starts after the popup is open, so the log holds only what is written while the
    // guide loads.
    testing::internal::CaptureStderr();
    // Three seconds is well past the 1.0 s wait and 0.6 s fade of a good guide, so a cover still
    // there is there to stay.
    openGuide(3.0);
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(help->webview(), nullptr);
    EXPECT_EQ(help->webview()->pageCount(), 0);
    EXPECT_DOUBLE_EQ(help->webviewcacheview()->alpha(), 1) << "the cover stays";
    // Compared both ways: the truncated file must log the failure, and the missing one must not.
    EXPECT_EQ(log.find("StageHelpView webView:didFailLoadWithError:") != std::string::npos, c.logged) << log;
    tap({20, 20});
    advance(0.3);
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
  }
}

TEST_F(HelpViewTest, LinksLeaveOnlyForTheWebAndMail) {
  ASSERT_NO_FATAL_FAILURE(launchWithHelp());
  const std::string fixture = scratch("links.pdf");
  writeGuidePdf(fixture, 3,
                {{{50, 100, 300, 40}, "uri='https://example.org/tarvo'"},
                 {{50, 200, 300, 40}, "uri='file:///etc/passwd'"},
                 {{50, 300, 300, 40}, "dest='target'"}});
  replaceGuide("UserGuide_EN", fixture);
  openHelp();
  openGuide(2.0);
  tarvo::GuideView& guide = *help->webview();
  ASSERT_EQ(guide.pageCount(), 3);
  // A point of the first page, as a window point.
  auto at = [&](double x, double y) {
    // k turns a point of the 612 wide PDF page into one of the page as drawn. Were the page drawn
    // 918 wide, k would be 1.5 and (60, 115) would become (90, 172.5).
    const double k = guide.pageFrame(0).size.width / 612;
    return guide.scrollView().convertPointTo({x * k, y * k}, nullptr);
  };
  struct Case {
    tarvo::Point pdf;
    // A running total, as launched is not cleared between rows: the 1 in the second and third rows
    // means that the file link and the inner link launched nothing.
    size_t launches;
    int page;
  } cases[] = {{{60, 115}, 1, 0}, {{60, 215}, 1, 0}, {{60, 315}, 1, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pdf.y);
    // at() works from the first page, so each row starts there. The inner link must move the guide
    // from index 0 to index 2, its third page.
    guide.scrollToPage(0);
    tap(at(c.pdf.x, c.pdf.y));
    advance(0.3);
    EXPECT_EQ(launched.size(), c.launches);
    EXPECT_EQ(guide.currentPage(), c.page);
  }
  // Stops the test on an empty list, before launched[0] would read past its end.
  ASSERT_FALSE(launched.empty());
  EXPECT_EQ(launched[0], (std::vector<std::string>{"xdg-open", "https://example.org/tarvo"}));
}

// Opening the popup alone leaves the stage as it was, and so does closing it; opening the guide
// pauses the stage, and closing after that plays it. The two flags of a row give all four
// combinations.
TEST_F(HelpViewTest, ClosingReplaysTheStageOnlyAfterTheGuide) {
  ASSERT_NO_FATAL_FAILURE(openNewSongWithHelp());
  struct Case {
    bool pausedBefore;
    bool guide;
    bool pausedWithGuide;
    bool pausedAfter;
  } cases[] = {
      {false, false, false, false},
      {true, false, true, true},
      {false, true, true, false},
      {true, true, true, false},  // closing after the guide plays even a paused stage
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.pausedBefore << c.guide);
    // Set outright for each row, because the row before leaves the stage as its own closing made
    // it.
    if (c.pausedBefore)
      stage().pause();
    else
      stage().play();
    openHelp();
    if (c.guide) openGuide();
    EXPECT_EQ(stage().paused, c.pausedWithGuide);
    tap({20, 20});
    advance(0.3);
    EXPECT_EQ(stage().paused, c.pausedAfter);
  }
}

TEST_F(HelpViewTest, StartingTheTutorialFromEachPage) {
  ASSERT_NO_FATAL_FAILURE(launchWithHelp());
  // Broken into lines by the same breaktext, since it is compared whole with the text sent in the
  // last note.
  const std::string quit = UIController::breaktext(tarvo::Strings::localized("Tutorial - Quit"));
  for (int page : {0, 1}) {
    SCOPED_TRACE(page);
    if (page == 1) {
      NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
      advance(1.0);
      ASSERT_EQ(UIController::instance().currentpage, 1);
      // A take is running when the tutorial starts from the stage page, so that ending it is part
      // of what is tested.
      press(*command().recbutton());
      ASSERT_TRUE(LiveRecController::instance().isRecording.load());
      renderPeak();
    }
    openHelp();
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_HELP);
    // The export popup's note is listened for though no row expects it: if it were posted, the
    // comparison with expected would fail.
    NoteRecorder rec({AppNotifications::kStageToolsRecCancel, AppNotifications::kHomeShowui,
                      AppNotifications::kStageTutorial, AppNotifications::kHomeTutorial,
                      AppNotifications::kTutorialSkipUpdate, AppNotifications::kStagetoolsexportShow});
    press(*help->tutorialbutton());
    // The recording is ended and kept, not dropped: its file is finished at
    // once, for the recordings to keep in Documents (the takes' tests follow it there).
    EXPECT_FALSE(LiveRecController::instance().isRecording.load());
    EXPECT_FALSE(LiveRecController::instance().isCancelling.load());
    EXPECT_FALSE(command().recording().recording());
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
    // The stage page ends the take first and then posts kStageTutorial where home posts
    // kHomeTutorial. The order counts as well as the names.
    const std::vector<std::string> expected =
        page == 1 ? std::vector<std::string>{AppNotifications::kStageToolsRecCancel,
                                             AppNotifications::kHomeShowui, AppNotifications::kStageTutorial,
                                             AppNotifications::kTutorialSkipUpdate}
                  : std::vector<std::string>{AppNotifications::kHomeShowui, AppNotifications::kHomeTutorial,
                                             AppNotifications::kTutorialSkipUpdate};
    EXPECT_EQ(rec.names(), expected);
    ASSERT_FALSE(rec.notes.empty());
    EXPECT_EQ(rec.notes.back().object, Value(quit));
    advance(1.0);
    // A second look after a second, for notes that would come late.
    EXPECT_EQ(rec.names(), expected) << "no export popup";
    // The tutorial is left with its QUIT.
    NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupTutorialSkip);
    // The tutorial has to be over before the next pass opens a new song and records.
    advance(1.0);
  }
}

// While the guide shows, a close button beside its top right corner closes
// the popup; before it, the button neither shows nor takes a click.
TEST_F(HelpViewTest, TheGuideHasACloseButton) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    // The app of the test or scale before is let go before a new one is built.
    app.reset();
    ASSERT_NO_FATAL_FAILURE(openNewSongWithHelp(scale));
    openHelp();
    MButton& close = *help->closebutton();
    const tarvo::Rect at = close.convertRectTo(close.bounds(), nullptr);
    const tarvo::Point middle{at.midX(), at.midY()};
    EXPECT_LT(close.alpha(), 0.01) << "no guide yet";
    // The button's own middle is hit, so an invisible button that still took clicks would be
    // caught here.
    EXPECT_NE(app->window()->rootView().hitTest(middle).get(), &close);
    // Long enough for the cover to have waited 1.0 s and faded over 0.6 s before the button is
    // looked at.
    openGuide(2.5);
    EXPECT_DOUBLE_EQ(close.layer().presentation().opacity, 1);
    const tarvo::Rect guide = help->webview()->convertRectTo(help->webview()->bounds(), nullptr);
    EXPECT_GE(at.minX(), guide.maxX()) << "beside the guide, not over its pages";
    EXPECT_NEAR(at.minY(), guide.minY(), 20);
    EXPECT_LE(at.maxX(), app->window()->rootView().bounds().maxX());
    snapshot(std::string("help_guide_close") + (scale == 1 ? "" : "@2x") + ".png");
    press(close);
    advance(0.5);
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
    EXPECT_DOUBLE_EQ(help->alpha(), 0);
    EXPECT_FALSE(stage().paused) << "closing plays the stage again";
  }
}

TEST_F(HelpViewTest, Pictures) {
  for (double scale : {1.0, 2.0}) {
    SCOPED_TRACE(scale);
    app.reset();
    ASSERT_NO_FATAL_FAILURE(launchWithHelp(scale));
    const std::string at = scale == 1 ? "" : "@2x";
    openHelp();
    // Both titles keep a margin inside their buttons, at one size.
    for (MButton* b : {help->morehelpbutton(), help->tutorialbutton()}) {
      const tarvo::Label& title = *b->getlabel();
      EXPECT_GE(title.frame().minX(), 16) << title.text();
      EXPECT_LE(title.frame().maxX(), b->bounds().size.width - 16) << title.text();
      // Text wider than its frame by more than the half point of rounding would have to be shrunk
      // to fit, and the font size check below would not show that.
      EXPECT_LE(title.textSize().width, title.frame().size.width + 0.5) << "drawn at its size, not shrunk";
      EXPECT_EQ(title.font().pointSize(), help->tutorialbutton()->getlabel()->font().pointSize());
    }
    snapshot("help_home" + at + ".png");
    openGuide(2.5);
    ASSERT_TRUE(help->webview()->isPageDrawn(0));
    // Checked before the picture is taken, so that it shows the page and not the cover.
    EXPECT_DOUBLE_EQ(help->webviewcacheview()->layer().presentation().opacity, 0);
    snapshot("help_guide" + at + ".png");
    tap({20, 20});
    advance(0.3);
    NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
    advance(1.0);
    openHelp();
    snapshot("help_stage" + at + ".png");
    tap({20, 20});
    advance(0.3);
  }
}

// The tutorial started from HELP on the stage page and left with its QUIT
// gives the stage page back as it was: every strip shows again, the sampler
// bar too, without a restart.
TEST_F(HelpViewTest, QuittingATutorialStartedFromHelpBringsEveryStripBack) {
  ASSERT_NO_FATAL_FAILURE(openNewSongWithHelp());
  const StageToolsView::Strips& strips = bar->strips();
  const std::vector<std::pair<std::string, tarvo::View*>> named = {{"command bar", strips.command.get()},
                                                                   {"palette", strips.shapes.get()},
                                                                   {"timeline", strips.timeline.get()},
                                                                   {"sampler bar", strips.sampler.get()}};
  // Walks from the view up to the root: a strip counts as showing only if neither it nor a view
  // above it is hidden or faded out.
  auto onscreen = [&](tarvo::View& v) {
    for (tarvo::View* p = &v; p; p = p->superview())
      if (p->isHidden() || p->alpha() < 0.01) return false;
    return true;
  };
  std::map<std::string, bool> before;
  for (const auto& [name, view] : named) before[name] = onscreen(*view);
  // Two strips must show at the start, or the comparison at the end could pass with nothing on
  // screen.
  EXPECT_TRUE(before["command bar"]);
  EXPECT_TRUE(before["sampler bar"]);

  openHelp();
  press(*help->tutorialbutton());
  advance(1.0);
  ASSERT_TRUE(TutorialManager::instance().active());
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupTutorialSkip);
  advance(1.0);
  EXPECT_FALSE(TutorialManager::instance().active());
  ASSERT_EQ(UIController::instance().currentpage, 1);
  // Each strip is compared with its own state before, so one that was hidden at the start must be
  // hidden again.
  for (const auto& [name, view] : named) EXPECT_EQ(onscreen(*view), before[name]) << name;
  snapshot("help_tutorial_quit.png");
}
