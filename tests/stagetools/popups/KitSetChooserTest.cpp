// The kit-set chooser on the real kit manager, engine (offline back end),
// settings and a new song's stage: opening over another popup, the two lists
// and where they scroll, choosing a set by a tap, and deleting user sets.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/home/HomeFakes.h"
#include "platform/audio/TestAudioFiles.h"
#include "stagetools/StageToolsActions.h"
#include "stagetools/kits/KitSetChoice.h"
#include "stagetools/popups/KitsFixture.h"
#include "stagetools/popups/StageToolsMixerView.h"

using namespace tarvo;
namespace names = StageToolsNotifications;

namespace {

// Every index here is a position in the kit manager's set table: the 22 factory sets take 0 to 21
// and user sets follow from 22 in the order of their record. rows(), by contrast, counts from the
// top of the shown list, so rows()[1] on the user list is set 23.
struct KitSetChooserTest : KitsFixture {
  // As the stage page does when it opens, the list follows the current set;
  // then the command bar's strip opens the chooser.
  void openchooser() {
    post(AppNotifications::kStagetoolsetsUpdateset);
    post(AppNotifications::kStagetoolsetsShow, Value(false));
    advance(0.5);
  }
  // The current set made `index` as the command bar's strip makes it.
  void choose(int index) {
    KitSetChoice::choose(index);
    post(AppNotifications::kStagetoolsetsUpdateset);
  }
  // With no user sets stored before the call, "set i" lands at table index 22 + i, so "set 2" is
  // set 24.
  void makeusersets(int n) {
    for (int i = 0; i < n; ++i) UserKitSetRecord::create("set " + std::to_string(i));
  }
  double offset() const { return sets->setscrollview()->contentOffset().y; }
  // Looks a row up by table index, which still finds the right row after a deletion has shifted
  // positions. Null when the shown list has no row for that index, as for a user set while the
  // factory list is up.
  StageToolsSetsRowView* rowof(int index) const {
    for (auto* row : sets->rows())
      if (row->index() == index) return row;
    return nullptr;
  }
};

TEST_F(KitSetChooserTest, OpeningOverTheMixerClosesItAndReturningDimsOnce) {
  // The fixture mounts and unmounts only the chooser and the kits popup, so the test adds the
  // mixer itself and takes it off the window at the end.
  auto mixer = std::make_shared<StageToolsMixerView>();
  window->rootView().addSubview(mixer);
  post(AppNotifications::kStagetoolsmixerShow);
  advance(0.5);
  ASSERT_EQ(UIController::instance().currentpopup, POPUP_MIXER);
  // Recording starts once the mixer is up, so its own opening leaves no notes. The comparison
  // below is exact in order: the mixer hides before the chooser asks for the dimmed background.
  NoteRecorder rec({AppNotifications::kPopupBgShow, AppNotifications::kStagetoolsmixerHide});
  openchooser();
  EXPECT_EQ(rec.names(), (std::vector<std::string>{AppNotifications::kStagetoolsmixerHide,
                                                   AppNotifications::kPopupBgShow}));
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITSETS);
  EXPECT_DOUBLE_EQ(mixer->alpha(), 0);
  EXPECT_DOUBLE_EQ(sets->alpha(), 0.9);
  // NEW, then CANCEL in the kits popup: back without a second dim.
  rec.notes.clear();
  post(names::kMbuttonTouchupSetsNew);
  advance(0.5);
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITS);
  tap(*kitspopup->cancelbutton());
  advance(0.5);
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITSETS);
  EXPECT_DOUBLE_EQ(sets->alpha(), 0.9);
  EXPECT_TRUE(rec.notes.empty());
  mixer->removeFromSuperview();
}

TEST_F(KitSetChooserTest, TheFactoryListScrollsToTheCurrentSet) {
  post(AppNotifications::kStagetoolsetsUpdateset);
  ASSERT_EQ(sets->setstype(), 0);
  // 22 rows of 50 points give the content height of 1100. In a window of 375 the furthest offset
  // is 1100 - 375 = 725.
  ASSERT_EQ(sets->rows().size(), 22u);
  EXPECT_DOUBLE_EQ(sets->setscontentview()->frame().size.height, 1100);
  EXPECT_DOUBLE_EQ(sets->setscrollview()->frame().size.height, 375);
  EXPECT_TRUE(sets->newuserkitbutton()->isHidden());
  struct Case {
    int current;
    double y;
  } cases[] = {{0, 0}, {3, 150}, {14, 700}, {15, 725}, {18, 725}, {21, 725}};
  // The current row goes to the top until the list runs out: set 14 gives 14 * 50 = 700, while set
  // 15 would need 750 and stops at 725.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.current);
    choose(c.current);
    EXPECT_DOUBLE_EQ(offset(), c.y);
  }
}

TEST_F(KitSetChooserTest, TheUserListScrollsByTheUserSetsCount) {
  struct Case {
    int usersets, k;
    double y;
  } cases[] = {{10, 8, 200}, {10, 2, 100}, {10, 3, 150}, {10, 4, 200}, {6, 5, 0}, {7, 1, 50}, {7, 0, 0}};
  // The expected offsets follow min(k, usersets - 6) * 50, never below 0. Ten sets with k = 8 stop
  // at 4 * 50 = 200, with k = 3 they reach 150, and six sets do not scroll at all.
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.usersets << " sets, k = " << c.k);
    // The kit manager holds its own set table, so the stored record is removed first and the table
    // rebuilt from it. Each case then starts from the factory sets alone, and 22 + k is the k-th
    // user set of that case.
    UserDefaults::standard().removeObjectForKey(EngineSettingsKeys::kUserSets);
    kits().refreshsets();
    makeusersets(c.usersets);
    choose(22 + c.k);
    ASSERT_EQ(sets->setstype(), 1);
    EXPECT_DOUBLE_EQ(offset(), c.y);
  }
  // The factory list with a user set current stays at the top.
  post(names::kMbuttonTouchupSetsType, Value(0));
  // The current set has no row in this list, so there is nothing to scroll to.
  EXPECT_DOUBLE_EQ(offset(), 0);
}

TEST_F(KitSetChooserTest, RowsShowTheSetsColourAndNameAndMarkTheCurrentOne) {
  makeusersets(2);
  choose(5);
  openchooser();
  const auto rows = sets->rows();
  ASSERT_EQ(rows.size(), 22u);
  const Value set5 = kits().kitssets()[5];
  // A set stores its colour as bare hex digits; the "#" is added for the parser.
  EXPECT_EQ(rows[5]->bgview()->backgroundColor(),
            UIController::colorFromHexString("#" + set5.stringFor("bgcolor"), 1));
  // The current row is marked twice, by brackets and by full opacity. Other rows have two spaces
  // on each side in place of the brackets, and half opacity.
  EXPECT_EQ(rows[5]->label()->text(), "[ ART NOUVEAU ]");
  EXPECT_DOUBLE_EQ(rows[5]->label()->alpha(), 1);
  EXPECT_EQ(rows[4]->label()->text(), "  ARCADES  ");
  EXPECT_DOUBLE_EQ(rows[4]->label()->alpha(), 0.5);
  EXPECT_EQ(rows[4]->editbutton(), nullptr);
  // The user list: edit and delete on each row, the current set on neither list.
  tap(*sets->usersetsbutton());
  ASSERT_EQ(sets->rows().size(), 2u);
  EXPECT_FALSE(sets->newuserkitbutton()->isHidden());
  EXPECT_DOUBLE_EQ(sets->setscrollview()->frame().size.height, 325);
  EXPECT_DOUBLE_EQ(offset(), 0);
  const StageToolsSetsRowView& user = *sets->rows()[1];
  // The second user row is 22 + 1 = 23. The roles of its buttons carry this table index, not the
  // row's place in the list.
  EXPECT_EQ(user.index(), 23);
  ASSERT_NE(user.editbutton(), nullptr);
  EXPECT_EQ(user.editbutton()->role(), "SETS_EDIT_23");
  EXPECT_EQ(user.deletebutton()->role(), "SETS_DELETE_23");
  EXPECT_EQ(user.bgview()->backgroundColor(),
            UIController::colorFromHexString("#" + UIController::instance().getbgcolor(23), 1));
  for (auto* row : sets->rows()) EXPECT_DOUBLE_EQ(row->label()->alpha(), 0.5);
  EXPECT_EQ(kits().setkitindex(), 5) << "switching lists chooses nothing";
}

TEST_F(KitSetChooserTest, TappingARowLoadsItsSetAndTappingTheCurrentOneReloads) {
  openchooser();
  // Made after the chooser has opened, so only the tap's own notes are compared.
  NoteRecorder rec({names::kStagetoolsetsRowselect, names::kStagetoolsCommandSetsselect});
  tap(*sets->rows()[6]);
  advance(0.5);
  EXPECT_EQ(kits().setkitindex(), 6);
  EXPECT_EQ(KitSetChoice::kitref(0), "long2");
  EXPECT_EQ(rec.names(),
            (std::vector<std::string>{names::kStagetoolsetsRowselect, names::kStagetoolsCommandSetsselect}));
  EXPECT_EQ(sets->rows()[6]->label()->text(), "[ ARBORETUM ]");
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITSETS) << "the chooser stays open";

  // The current row again: the same kits are loaded anew, the song marked.
  MSongManager::instance().song_new(*stage);  // a fresh song: nothing to save
  choose(6);
  // Moves the circle family off the set's kit while set 6 stays current. Only a real reload can
  // then bring "long2" back, and the save mark must still be clear so that the tap alone can set
  // it.
  kits().setCirclekitindex(0);
  ASSERT_FALSE(MSongManager::instance().issaveneeded());
  // Hooks into the kit manager from here to the end of the test and passes each sample on to the
  // engine. Made after choose(6), it records the tap's loads only.
  SampleLoads loads;
  tap(*sets->rows()[6]);
  EXPECT_EQ(KitSetChoice::kitref(0), "long2");
  // Each family's six samples went to the engine again, from the set's four kits.
  std::vector<std::pair<int, std::string>> expected;
  const char* refs[4] = {"long2", "bound", "nova", "happychimesdrums"};
  for (int family = 0; family < 4; ++family)
    for (int n = 1; n <= 6; ++n)
      expected.push_back({6 * family + n - 1, refs[family] + ("_" + std::to_string(n))});
  // The order of loading is not part of the check. Pairs sort by slot first, the order in which
  // the expected list was built.
  std::sort(loads.sent.begin(), loads.sent.end());
  EXPECT_EQ(loads.sent, expected);
  // Shows that the sample reached the engine: slot 0 is as long as the kit's first file.
  EXPECT_EQ(AudioEngine::instance().audioData(0)->lengthInFrames(),
            uint32_t(testaudio::read(AppPaths::bundlePath("long2_1", "caf")).frames));
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
}

TEST_F(KitSetChooserTest, DeletingTheOnlyCurrentUserSetFallsBackToTheLastFactorySet) {
  makeusersets(1);
  choose(22);
  openchooser();
  ASSERT_EQ(sets->setstype(), 1);
  // The recorder spans both answers, so the exact list at the end also shows that "No" posts none
  // of these.
  NoteRecorder rec({AppNotifications::kStagetoolsetsUpdateset, names::kStagetoolsCommandSetsUpdate,
                    names::kStagetoolsCommandSetsselect});
  tap(*sets->rows()[0]->deletebutton());
  ASSERT_NE(AlertView::current(), nullptr);
  answer(0);  // "No"
  EXPECT_EQ(kits().getsetscount(), 23);
  tap(*sets->rows()[0]->deletebutton());
  answer(1);
  EXPECT_EQ(kits().getsetscount(), 22);
  EXPECT_TRUE(UserKitSetRecord::read().size() == 0);
  // Index 22 no longer exists once the set is gone, so the choice drops to 21, the last factory
  // set, and the chooser goes back to the factory list.
  EXPECT_EQ(kits().setkitindex(), 21);
  EXPECT_EQ(KitSetChoice::kitref(0), "new3_cir");
  EXPECT_EQ(sets->setstype(), 0);
  EXPECT_EQ(sets->rows().size(), 22u);
  EXPECT_EQ(sets->rows()[21]->label()->text(), "[ FUNNY HALL ]");
  EXPECT_EQ(rec.names(), (std::vector<std::string>{AppNotifications::kStagetoolsetsUpdateset,
                                                   names::kStagetoolsCommandSetsUpdate,
                                                   names::kStagetoolsCommandSetsselect}));
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
}

TEST_F(KitSetChooserTest, DeletingAnotherUserSetKeepsTheCurrentSet) {
  makeusersets(3);
  choose(24);  // "set 2"
  const std::string circle = KitSetChoice::kitref(0);
  openchooser();
  // Deleting a set after the current one: nothing moves.
  UserKitSetRecord::create("after");
  // The set was written straight to the record, so the chooser needs this post to get a row for
  // index 25.
  post(AppNotifications::kStagetoolsetsUpdateset, Value(true));
  tap(*rowof(25)->deletebutton());
  answer(1);
  EXPECT_EQ(kits().setkitindex(), 24);
  // Set 24 kept both its index and its kits, so the song has nothing new to save.
  EXPECT_FALSE(MSongManager::instance().issaveneeded());
  // Deleting one before it: the same set, one index up.
  tap(*rowof(22)->deletebutton());
  answer(1);
  // "set 2" slides from 24 to 23 when 22 goes. Its kits are the same, but the current index
  // changed, and the song is marked for saving.
  EXPECT_EQ(kits().setkitindex(), 23);
  EXPECT_EQ(kits().getsetsnameatindex(23), "set 2");
  EXPECT_EQ(KitSetChoice::kitref(0), circle);
  EXPECT_EQ(rowof(23)->label()->text(), "[ SET 2 ]");
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
}

TEST_F(KitSetChooserTest, AnAnswerForASetThatMovedDoesNothing) {
  makeusersets(2);
  openchooser();
  tap(*sets->usersetsbutton());
  tap(*sets->rows()[1]->deletebutton());
  // Meanwhile the first user set went: the row's set now sits at 22.
  UserKitSetRecord::remove(22);
  answer(1);
  ASSERT_EQ(UserKitSetRecord::read().size(), 1u);
  EXPECT_EQ(UserKitSetRecord::read()[0].stringFor("name"), "set 1");
}

TEST_F(KitSetChooserTest, EditingAUserSetMakesItCurrentBeforeTheKitsPopupOpens) {
  makeusersets(2);
  openchooser();
  tap(*sets->usersetsbutton());
  NoteRecorder rec({AppNotifications::kImportBgShow, AppNotifications::kStagetoolskitsShow});
  // Edit works on the current set's kits, so the tapped row's set becomes current as well as being
  // the one the kits popup holds in edit mode.
  tap(*sets->rows()[1]->editbutton());
  advance(0.5);
  EXPECT_EQ(kits().setkitindex(), 23);
  EXPECT_EQ(kitspopup->editmodesetindex(), 23);
  EXPECT_EQ(rec.names(), (std::vector<std::string>{AppNotifications::kImportBgShow,
                                                   AppNotifications::kStagetoolskitsShow}));
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITS);
  EXPECT_DOUBLE_EQ(sets->alpha(), 0);
}

TEST_F(KitSetChooserTest, ClosingReportsToTheTutorialOnPhonesOnly) {
  for (int plateform : {0, 1}) {
    SCOPED_TRACE(plateform);
    // The popups come down before the controller is replaced and are built again afterwards, so
    // that they take the new device's settings. The new controller also has to be given the stage
    // again.
    unmountpopups();
    DeviceSettings device = tabletDevice();
    device.plateform = plateform;
    UIController::resetForTests(device);
    UIController::instance().stage = stage;
    mountpopups();
    // Reports pile up in the fixture's tutorial, so each round starts from an empty list.
    bartutorial.reported.clear();
    openchooser();
    post(AppNotifications::kStagetoolsetsHide);
    advance(0.5);
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE);
    EXPECT_DOUBLE_EQ(sets->alpha(), 0);
    EXPECT_EQ(bartutorial.reported,
              plateform == 1 ? std::vector<int>{StageToolsActions::kKitSetsClosed} : std::vector<int>{});
  }
}

TEST_F(KitSetChooserTest, TheCommandBarFollowsANewSet) {
  makebar();
  ASSERT_EQ(bar->kitsstrip()->kitscontentview()->subviews().size(), 22u);
  opennewset();
  tap(*kitspopup->savebutton());
  // Saving a new set asks for a name in an alert; this types it and presses button 1. The set
  // lands at index 22, which is also the strip's page for it, counted from 0.
  answer(1, "strip");
  EXPECT_EQ(bar->kitsstrip()->kitscontentview()->subviews().size(), 23u);
  EXPECT_EQ(bar->kitsstrip()->currentpage(), 22);
}

}  // namespace

namespace {

TEST_F(KitSetChooserTest, PhonesScaleTheListAndTakeSixteenPointsOffItsWindow) {
  struct Case {
    int plateform;
    double u, newy, factoryh, userh;
  } cases[] = {{0, 1, 375, 375, 325}, {1, 0.74, 375 * 0.74 - 16, 375 * 0.74 - 16, 325 * 0.74 - 16}};
  // One user set is enough to make choose(22) valid. It lives in the settings, so it outlasts the
  // controller resets in the loop.
  makeusersets(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.plateform);
    unmountpopups();
    DeviceSettings device = tabletDevice();
    device.plateform = c.plateform;
    UIController::resetForTests(device);
    UIController::instance().stage = stage;
    mountpopups();
    const double u = UIController::instance().uiratio;
    ASSERT_NEAR(u, c.u, 1e-6);
    EXPECT_NEAR(sets->newuserkitbutton()->frame().minY(), c.newy, 1e-3);
    EXPECT_NEAR(sets->tarvosetsbutton()->frame().size.width, 225 * u, 1e-3);
    // The window's height depends on the list shown, so a factory set is chosen to measure one
    // height and the user set, further down, to measure the other.
    choose(0);
    EXPECT_NEAR(sets->setscrollview()->frame().size.height, c.factoryh, 1e-3);
    EXPECT_NEAR(sets->rows()[1]->frame().minY(), 50 * u, 1e-3);
    choose(22);
    EXPECT_NEAR(sets->setscrollview()->frame().size.height, c.userh, 1e-3);
    EXPECT_NEAR(kitspopup->kitsview()->frame().size.width, 450 * u, 1e-3);
    EXPECT_NEAR(kitspopup->scrollview(2)->frame().minY(), 100 * u, 1e-3);
  }
}

}  // namespace
