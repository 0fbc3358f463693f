// The whole app answering the keyboard through its window's key events:
// Return and Escape on the name dialog, Return pressing any alert's default
// button (never one that throws something away: a table of every alert the
// app shows), Escape closing what is on top (an alert, a popup, the
// selection, then the song) and Ctrl+Z undoing as the stage's undo button
// does.
#include <cerrno>
#include <fstream>
#include <functional>

#include "app/midi/MidiLearnView.h"
#include "app/shell/AppAlert.h"
#include "audioengine/kits/MKitManager.h"
#include "audioengine/recording/RecController.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/ui/Strings.h"
#include "stage/song/MUndoManager.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/kits/UserKitSetRecord.h"
#include "stagetools/popups/StageToolsKitsView.h"
#include "stagetools/popups/StageToolsSetsRowView.h"
#include "stagetools/strips/SnapshotSupport.h"

namespace {

struct KeysAppTest : StageToolsAppFixture {
  void key(const std::string& name, unsigned modifiers = 0) {
    app->window()->pressKey(name, modifiers);
    advance(0.5);
  }
  // The kit-set chooser's NEW: the kits popup, whose SAVE asks for the set's name.
  std::shared_ptr<StageToolsKitsView> openNewSet() {
    NotificationCenter& nc = NotificationCenter::defaultCenter();
    nc.post(AppNotifications::kStagetoolsetsUpdateset);
    nc.post(AppNotifications::kStagetoolsetsShow, tarvo::Value(false));
    advance(0.5);
    nc.post(StageToolsNotifications::kMbuttonTouchupSetsNew);
    advance(0.5);
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITS);
    return mountedpopup<StageToolsKitsView>();
  }
  static size_t userSets() { return UserKitSetRecord::read().size(); }
};

TEST_F(KeysAppTest, ReturnAndEscapeOnTheNameDialog) {
  ASSERT_NO_FATAL_FAILURE(openNewSong(1));
  auto kits = openNewSet();
  ASSERT_NE(kits, nullptr);
  const size_t before = userSets();

  press(*kits->savebutton());
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  EXPECT_EQ(tarvo::AlertView::current()->title(), tarvo::Strings::localized("Userkit - Set name"));
  app->window()->sendText("Nope");
  key("Escape");
  EXPECT_EQ(tarvo::AlertView::current(), nullptr);
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITS) << "only the dialog closed";
  EXPECT_EQ(userSets(), before);

  press(*kits->savebutton());
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  app->window()->sendText("Night");
  key("Return");
  EXPECT_EQ(tarvo::AlertView::current(), nullptr);
  ASSERT_EQ(userSets(), before + 1);
  EXPECT_EQ(UserKitSetRecord::read()[before].stringFor("name"), "Night");
  // Saved, back to the kit-set chooser, which Escape closes.
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITSETS);
  key("Escape");
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
  EXPECT_EQ(UIController::instance().currentpage, 1);
}

// An empty SET NAME is refused, by Return as by SUBMIT, under a title that
// says the name is empty; its OK asks for the name again, and nothing is saved.
TEST_F(KeysAppTest, AnEmptySetNameIsRefusedWithATitleThatSaysSo) {
  using tarvo::AlertView;
  using tarvo::Strings;
  ASSERT_NO_FATAL_FAILURE(openNewSong(1));
  auto kits = openNewSet();
  ASSERT_NE(kits, nullptr);
  const size_t before = userSets();
  press(*kits->savebutton());
  for (const char* how : {"Return", "SUBMIT", "---"}) {
    SCOPED_TRACE(how);
    ASSERT_NE(AlertView::current(), nullptr);
    ASSERT_EQ(AlertView::current()->title(), Strings::localized("Userkit - Set name"));
    if (std::string(how) == "---") app->window()->sendText("---");  // nothing left of it once cleaned
    if (std::string(how) == "SUBMIT")
      press(*AlertView::current()->buttonAt(1));
    else
      key("Return");
    ASSERT_NE(AlertView::current(), nullptr) << "refused";
    EXPECT_EQ(AlertView::current()->title(), Strings::localized("Userkit - Name missing"));
    EXPECT_EQ(AlertView::current()->message(), Strings::localized("Userkit - Set name need"));
    EXPECT_EQ(AlertView::current()->buttonTitleAt(0), "OK") << "as the kit name's alert says it";
    EXPECT_EQ(AlertView::current()->textField(), nullptr);
    EXPECT_EQ(userSets(), before) << "nothing saved";
    key("Return");  // its OK: the name is asked again
  }
  ASSERT_NE(AlertView::current(), nullptr);
  ASSERT_NE(AlertView::current()->textField(), nullptr);
  app->window()->sendText("Night");
  key("Return");
  EXPECT_EQ(AlertView::current(), nullptr);
  ASSERT_EQ(userSets(), before + 1);
  EXPECT_EQ(UserKitSetRecord::read()[before].stringFor("name"), "Night");
}

// Return presses an alert's default button: its only one, or the one after
// Cancel; an alert of several buttons and no Cancel has none and stays up.
TEST_F(KeysAppTest, ReturnPressesTheAlertsDefaultButton) {
  ASSERT_NO_FATAL_FAILURE(openNewSong(1));
  struct Case {
    std::string cancel;
    std::vector<std::string> others;
    int pressed;  // -1: none, the alert stays
  } cases[] = {
      {"", {"OK"}, 0}, {"Cancel", {"Submit"}, 1}, {"Cancel", {"Yes", "No"}, 1}, {"No", {}, 0}, {"", {"A", "B"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cancel + " " + std::to_string(c.others.size()));
    int pressed = -1;
    auto alert = std::make_shared<tarvo::AlertView>("", "Something happened", c.cancel, c.others,
                                                    [&](tarvo::AlertView&, int i) { pressed = i; });
    alert->show(*app->viewController()->mount(RootMount::Alerts));
    advance(0.3);
    ASSERT_EQ(tarvo::AlertView::current(), alert.get());
    key("Return");
    EXPECT_EQ(pressed, c.pressed);
    EXPECT_EQ(tarvo::AlertView::current() != nullptr, c.pressed < 0);
    tarvo::AlertView::resetForTests();
  }
  // The app's own one-button alerts, over a popup: Return closes the alert only.
  press(*command().mixerbutton());
  ASSERT_EQ(UIController::instance().currentpopup, POPUP_MIXER);
  AppAlert::show("", "Something happened");
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  key("Return");
  EXPECT_EQ(tarvo::AlertView::current(), nullptr);
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_MIXER);
  EXPECT_EQ(UIController::instance().currentpage, 1);
}

TEST_F(KeysAppTest, EscapeClosesWhatIsOnTopThenLeavesTheSong) {
  ASSERT_NO_FATAL_FAILURE(openNewSong(1));
  MStage& stage = *UIController::instance().stage;

  // An alert over a popup: the alert first, then the popup; the song stays.
  press(*command().mixerbutton());
  ASSERT_EQ(UIController::instance().currentpopup, POPUP_MIXER);
  AppAlert::show("", "Something happened");
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  key("Escape");
  EXPECT_EQ(tarvo::AlertView::current(), nullptr);
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_MIXER);
  key("Escape");
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
  EXPECT_EQ(UIController::instance().currentpage, 1);

  // A ball held where it is put is selected, its tools shown: Escape clears the selection.
  stage.physic_shape_type = 0;
  app->window()->touchBegan(1, {300, 300});
  advance(0.6);
  app->window()->touchEnded(1, {300, 300});
  advance(0.5);
  ASSERT_NE(stage.getselectionobject(), nullptr);
  EXPECT_TRUE(bar->strips().shape->visible());
  key("Escape");
  EXPECT_EQ(stage.getselectionobject(), nullptr);
  EXPECT_FALSE(bar->strips().shape->visible());
  EXPECT_EQ(UIController::instance().currentpage, 1);

  // Nothing on top: home.
  key("Escape");
  EXPECT_EQ(UIController::instance().currentpage, 0);

  // The home page's options popup closes too; then Escape does nothing.
  NotificationCenter::defaultCenter().post(AppNotifications::kHomeoptionsShow);
  advance(0.5);
  ASSERT_EQ(UIController::instance().currentpopup, POPUP_HOME_OPTIONS);
  key("Escape");
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
  key("Escape");
  EXPECT_EQ(UIController::instance().currentpage, 0);
}

// Each popup that is not closed by the dim layer closes by its own close control.
TEST_F(KeysAppTest, EscapeClosesEachPopup) {
  ASSERT_NO_FATAL_FAILURE(openNewSong(1));
  const std::pair<int, const char*> popups[] = {
      {POPUP_KITSETS, AppNotifications::kStagetoolsetsShow},
      {POPUP_SETTINGS, AppNotifications::kStagetoolssettingsShow},
      {POPUP_HELP, AppNotifications::kHelpShow},
  };
  for (const auto& [popup, show] : popups) {
    NotificationCenter::defaultCenter().post(show);
    advance(0.5);
    ASSERT_EQ(UIController::instance().currentpopup, popup);
    key("Escape");
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE) << popup;
    EXPECT_EQ(UIController::instance().currentpage, 1) << popup;
  }
  // The kits popup's CANCEL goes back to the kit-set chooser.
  openNewSet();
  key("Escape");
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITSETS);
  key("Escape");
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
}

TEST_F(KeysAppTest, CtrlZUndoesAsTheUndoButtonDoes) {
  ASSERT_NO_FATAL_FAILURE(openNewSong(1));
  MStage& stage = *UIController::instance().stage;
  stage.physic_shape_type = 0;
  const size_t before = stage.objects().size();
  tap({300, 300});
  advance(0.5);
  ASSERT_EQ(stage.objects().size(), before + 1);
  ASSERT_TRUE(stage.undomanager().candoundo());
  EXPECT_FALSE(command().undobutton()->isdisabled());

  key("Z");  // without Ctrl: nothing
  EXPECT_EQ(stage.objects().size(), before + 1);
  press(*command().mixerbutton());
  key("Z", tarvo::Window::kCtrl);  // a popup over the stage: nothing
  EXPECT_EQ(stage.objects().size(), before + 1);
  key("Escape");

  key("Z", tarvo::Window::kCtrl);
  EXPECT_EQ(stage.objects().size(), before);
  EXPECT_EQ(UIController::instance().currentpage, 1);
}

}  // namespace

namespace {

// One of the app's alerts: how it comes up, the button Return answers with
// ("" for none: the alert stays), and what the answer left.
struct AlertRow {
  const char* what;
  std::function<void()> show;
  std::string returnpresses;
  std::function<void()> after;
};

struct ReturnOnEveryAlert : KeysAppTest, ::testing::WithParamInterface<double> {
  // Every song write fails, as on a full disk.
  static void fillDisk(bool full) {
    if (!full) return tarvo::AtomicFile::setBeforeRenameHookForTests(nullptr);
    tarvo::AtomicFile::setBeforeRenameHookForTests([](const std::string& temp) {
      if (temp.find("/.data/tarvo/") == std::string::npos) return true;
      errno = ENOSPC;
      return false;
    });
  }
  void TearDown() override {
    fillDisk(false);
    KeysAppTest::TearDown();
  }
  // Shows the row's alert, checks what Return does on it through the window.
  void check(const AlertRow& row) {
    SCOPED_TRACE(row.what);
    row.show();
    advance(0.3);
    ASSERT_NE(tarvo::AlertView::current(), nullptr);
    const auto alert =
        std::static_pointer_cast<tarvo::AlertView>(tarvo::AlertView::current()->shared_from_this());
    EXPECT_EQ(alert->buttonTitleAt(alert->defaultButtonIndex()), row.returnpresses);
    key("Return");
    EXPECT_EQ(alert->isVisible(), row.returnpresses.empty());
    if (row.after) row.after();
    tarvo::AlertView::resetForTests();
  }
};

}  // namespace

// Every alert the app shows, and what Return does on it: the only button, or
// the one after Cancel, except where that answer throws something away (a
// song, a kit, a kit set, the MIDI mappings, a song's unsaved changes): there
// Return means the cancel button. A menu of actions (a song's, on its tile or
// the padlock) answers Return with nothing; Escape closes it. On the low-disk
// question, whose No drops the take, Return keeps it and Escape does nothing; on the export popup's
// question before it drops a take sent nowhere, Return keeps it. The one-button alerts
// (AppAlert's, the free-space, recording, import and tile errors) all close.
TEST_P(ReturnOnEveryAlert, AnswersNothingThatThrowsTheUsersWorkAway) {
  using tarvo::Strings;
  ASSERT_NO_FATAL_FAILURE(openNewSong(GetParam()));
  MStage& stage = *UIController::instance().stage;
  stage.physic_shape_type = 0;
  tap({300, 300});
  const std::string song = MSongManager::instance().currentsongfilename();
  goHome();
  advance(1.0);
  ASSERT_EQ(UIController::instance().currentpage, 0);
  MSongManager& songs = MSongManager::instance();
  songs.waitforwrites();
  ASSERT_TRUE(fs::exists(songs.getFilePath(song)));
  auto longtap = [&] {
    if (HomeSongView* tile = vc().homeview()->showtile(song))
      tile->longtap();
    else
      ADD_FAILURE() << "no tile for " << song;
  };
  MKitManager& kits = MKitManager::instance();
  const std::string firstkit = kits.getkitsrefatindex(0);
  int kept = -1;

  const AlertRow home[] = {
      {"a song's delete, confirmed",
       [&] {
         longtap();
         if (tarvo::AlertView::current()) tarvo::AlertView::current()->dismiss(3);
       },
       Strings::localized("Common - No"),
       [&] { EXPECT_TRUE(fs::exists(songs.getFilePath(song))) << "the song is still there"; }},
      {"a song's menu", [&] { longtap(); }, "",
       [&] {
         EXPECT_FALSE(songs.songsislocked(song)) << "Return chooses no action of a menu";
         key("Escape");
         EXPECT_EQ(tarvo::AlertView::current(), nullptr) << "Escape closes it";
       }},
      {"the rate prompt, on the fifth song opened",
       [&] {
         tarvo::UserDefaults::standard().setInteger(AppSettingsKeys::kRateItCount, 4);
         NotificationCenter::defaultCenter().post(AppNotifications::kHomeNew);
       },
       Strings::localized("Rate it - No thanks"),
       [&] { EXPECT_EQ(tarvo::UserDefaults::standard().integerForKey(AppSettingsKeys::kRateItCount), 6); }},
  };
  for (const AlertRow& row : home) ASSERT_NO_FATAL_FAILURE(check(row));
  advance(1.0);
  ASSERT_EQ(UIController::instance().currentpage, 1);
  MStage& now = *UIController::instance().stage;
  int userset = -1;

  const AlertRow stagepage[] = {
      {"a one-button alert",
       [] { AppAlert::show("", "Something happened"); },
       Strings::localized("Common - Ok"),
       {}},
      {"the free-space alert",
       [] {
         UIController::setFreeSpaceOverrideForTests(0);
         UIController::instance().diskspaceneeded(50);
         UIController::setFreeSpaceOverrideForTests(100000);
       },
       "OK",
       {}},
      {"a recording that could not start",
       [] { RecController::alerts().recordingCouldNotStart(); },
       "OK",
       {}},
      {"the set name dialog",
       [&] {
         auto sets = openNewSet();
         press(*sets->savebutton());
         app->window()->sendText("Night");
       },
       Strings::localized("Common - Submit"),
       [&] {
         const tarvo::Value sets = UserKitSetRecord::read();
         ASSERT_GT(sets.size(), 0u);
         EXPECT_EQ(sets[sets.size() - 1].stringFor("name"), "Night");
         userset = int(kits.kitssets().size()) - 1;
         key("Escape");
         ASSERT_EQ(UIController::instance().currentpopup, POPUP_NONE);
       }},
      {"a kit set's delete",
       [&] {
         auto row = std::make_shared<StageToolsSetsRowView>(userset, tarvo::Rect{0, 0, 100, 50});
         row->setdelete();
       },
       Strings::localized("Common - No"),
       [&] {
         const tarvo::Value sets = UserKitSetRecord::read();
         ASSERT_GT(sets.size(), 0u);
         EXPECT_EQ(sets[sets.size() - 1].stringFor("name"), "Night") << "the set is still there";
       }},
      {"a kit's delete", [&] { mountedpopup<StageToolsKitsView>()->deletekit(0, 0); },
       Strings::localized("Common - No"), [&] { EXPECT_EQ(kits.getkitsrefatindex(0), firstkit); }},
      {"the MIDI mappings' reset",
       [] { std::make_shared<MidiLearnView>()->resetButtonSimpleTap(); },
       "Cancel",
       {}},
      {"the low-disk question during a take",
       [&] { RecController::alerts().askKeepOnLowDiskSpace([&](bool keep) { kept = keep; }); }, "Yes",
       [&] { EXPECT_EQ(kept, 1) << "the take is kept"; }},
      {"the question before closing the export popup drops a take sent nowhere",
       [&] {
         std::ofstream(LiveRecController::instance().temporaryFilePath()) << "a take";
         NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsexportShow);
         advance(0.5);
         key("Escape");
       },
       Strings::localized("Export - Keep"),
       [&] {
         EXPECT_EQ(UIController::instance().currentpopup, POPUP_EXPORT) << "the popup stays on the take";
         key("Escape");
         ASSERT_NE(tarvo::AlertView::current(), nullptr);
         tarvo::AlertView::current()->dismiss(1);  // Drop
         advance(0.5);
         EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
       }},
      {"a take the stage's leaving ended, kept in Documents",
       [&] {
         command().rec();
         renderPeak();
         NotificationCenter::defaultCenter().post(AppNotifications::kStageToolsRecCancel);
       },
       Strings::localized("Common - Ok"), [] { EXPECT_FALSE(LiveRecController::instance().isRecording); }},
      {"quitting with the song unsaved",
       [&] {
         fillDisk(true);
         now.physic_shape_type = 0;
         tap({400, 300});
         app->window()->requestClose();
       },
       Strings::localized("Stage - Stay"),
       [&] {
         EXPECT_FALSE(app->window()->closing()) << "the app stays, with the song's changes";
         fillDisk(false);
       }},
      {"the song's file menu", [&] { press(*command().filebutton()); }, "",
       [&] {
         EXPECT_FALSE(now.locked) << "Return chooses no action of a menu";
         key("Escape");
         EXPECT_EQ(tarvo::AlertView::current(), nullptr) << "Escape closes it";
       }},
  };
  for (const AlertRow& row : stagepage) ASSERT_NO_FATAL_FAILURE(check(row));

  // Escape never drops the take either: the question stays up.
  kept = -1;
  RecController::alerts().askKeepOnLowDiskSpace([&](bool keep) { kept = keep; });
  advance(0.3);
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  key("Escape");
  ASSERT_NE(tarvo::AlertView::current(), nullptr);
  EXPECT_EQ(kept, -1);
  advance(0.3);
  snapshottest::shoot(*app->window(), "alert_low_disk", GetParam());
  key("Return");
  EXPECT_EQ(kept, 1);
}

INSTANTIATE_TEST_SUITE_P(Scales, ReturnOnEveryAlert, ::testing::Values(1.0, 2.0));
