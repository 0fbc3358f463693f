// The whole app answering the keyboard through its window's key events:
// Return and Escape on the name dialog, Return pressing any alert's default
// button, Escape closing what is on top (an alert, a popup, the selection,
// then the song) and Ctrl+Z undoing as the stage's undo button does.
#include "app/shell/AppAlert.h"
#include "platform/ui/Strings.h"
#include "stage/song/MUndoManager.h"
#include "stagetools/StageToolsAppFixture.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/kits/UserKitSetRecord.h"
#include "stagetools/popups/StageToolsKitsView.h"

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
