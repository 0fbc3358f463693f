// The kits popup on the real kit manager, engine (offline back end), settings
// and a new song's stage, with synthetic touches and the manual clock: its
// strips, choosing by a settled flick, mute, the hand-over to the import
// popup, deleting a user kit and saving the four kits as a user set.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/home/HomeFakes.h"
#include "platform/audio/TestAudioFiles.h"
#include "stage/objects/MObjectBasic.h"
#include "stagetools/PagedStripDrags.h"
#include "stagetools/kits/KitImport.h"
#include "stagetools/kits/KitSetChoice.h"
#include "stagetools/popups/KitsFixture.h"

using namespace tarvo;
namespace names = StageToolsNotifications;

namespace {

// Each test opens the popup through the chooser with opennewset(), drives it by touches, posted
// notifications or direct calls, and moves the clock on with advance() so that animations and
// scrolling can finish. The results are then read from several sides: the popup's own views, the
// kit manager's indexes, the stored user defaults, and the notifications a NoteRecorder caught. A
// recorder catches only the names it was given, so a name listed there but absent from the
// expected list is a check that it was not posted. User kits have to be added before the popup
// opens for the strips to include them.
struct KitsViewTest : KitsFixture {
  // The kit indexes a strip shows, in order.
  std::vector<int> stripkits(int family) const {
    // These are indexes into the kit table, not row positions: the strips leave out kits that
    // belong to other families, so position and index differ.
    std::vector<int> out;
    for (auto* row : kitspopup->rows(family)) out.push_back(row->index());
    return out;
  }
  // The row the strip of `family` shows now.
  StageToolsKitsRowView* shownrow(int family) const {
    const ScrollView& s = *kitspopup->scrollview(family);
    // The page is the offset in strip widths, rounded to the nearest whole row: an offset of 2.4
    // widths gives row 2, and 2.6 gives row 3.
    const long page = std::lround(s.contentOffset().x / s.bounds().size.width);
    for (auto* row : kitspopup->rows(family))
      if (row->tag() == page) return row;
    // No row carries that page as its tag, for instance when the strip is empty, so callers check
    // for null before using the result.
    return nullptr;
  }
  // The kit import handed to the import popup with its opening, if any.
  static std::shared_ptr<KitImport> handedover(const NoteRecorder& rec) {
    // The first display note decides; a second hand-over in the same recording would not be seen.
    for (const auto& note : rec.notes)
      if (note.name == AppNotifications::kPopupImportDisplay) return note.object.asObjectOf<KitImport>();
    return nullptr;
  }
};

TEST_F(KitsViewTest, TheChoosersNewOpensItOnTheCurrentKitsWithoutASecondDim) {
  NoteRecorder rec(
      {AppNotifications::kPopupBgShow, AppNotifications::kImportBgShow, AppNotifications::kImportBgHide});
  opennewset();
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITS);
  // -1 means that no existing set is being edited, so saving will create a new one.
  EXPECT_EQ(kitspopup->editmodesetindex(), -1);
  EXPECT_DOUBLE_EQ(kitspopup->alpha(), 0.9);
  EXPECT_DOUBLE_EQ(sets->alpha(), 0);
  // One background note and one import background note, with no hide between them, show that the
  // page is dimmed once for the chooser and the kits popup together.
  EXPECT_EQ(rec.names(),
            (std::vector<std::string>{AppNotifications::kPopupBgShow, AppNotifications::kImportBgShow}));
  for (int f = 0; f < 4; ++f) {
    ASSERT_NE(shownrow(f), nullptr);
    // The strips open scrolled to the kit that each family plays at the moment.
    EXPECT_EQ(shownrow(f)->index(), KitSetChoice::kitindex(f)) << f;
  }
  // Shown again while open: nothing changes.
  kitspopup->rows(0).front()->setTag(99);
  post(AppNotifications::kStagetoolskitsShow);
  // The 99 is a marker: rebuilt rows would carry their page numbers as tags again, so its survival
  // proves that the second show left the rows alone.
  EXPECT_EQ(kitspopup->rows(0).front()->tag(), 99);
}

TEST_F(KitsViewTest, NavPlayPressesThePlayButtonsNotification) {
  NoteRecorder rec({StageToolsNotifications::kMbuttonTouchupPlaypause});
  opennewset();
  // navplay() is called directly, so this covers the notification it posts and not the way a touch
  // reaches it.
  kitspopup->navplay();
  EXPECT_EQ(rec.names(), std::vector<std::string>{StageToolsNotifications::kMbuttonTouchupPlaypause});
}

TEST_F(KitsViewTest, The22FactorySetsGive22RowsPerStripInSetOrderAndUserKitsAfterThem) {
  const int user = adduserkit("20260102030405", "my square", 1);
  opennewset();
  for (int f = 0; f < 4; ++f) {
    SCOPED_TRACE(f);
    const std::vector<int> rows = stripkits(f);
    // 22 rows from the factory sets and one for the user kit added above.
    ASSERT_EQ(rows.size(), 23u);
    EXPECT_EQ(rows.back(), user) << "every strip ends with the user kit";
    // The built-in rows: each set's kit for the family, once, in set order.
    std::vector<std::string> want;
    for (const Value& set : kits().kitssets()) {
      const std::string ref = set.stringFor(KitSetChoice::refkey(f));
      // A ref already listed is skipped, so a kit named by two sets for the same family would give
      // one row, at the place of the first set.
      if (std::find(want.begin(), want.end(), ref) == want.end()) want.push_back(ref);
    }
    std::vector<std::string> got;
    // The last row is the user kit and is left out of the comparison. Writing p + 1 < size rather
    // than p < size - 1 keeps the unsigned arithmetic from wrapping when the strip is empty.
    for (size_t p = 0; p + 1 < rows.size(); ++p) got.push_back(kits().getkitsrefatindex(rows[p]));
    EXPECT_EQ(got, want);
    // Rows sit one strip width apart; only the user kit has edit and delete.
    const auto r = kitspopup->rows(f);
    const double W = kitspopup->scrollview(f)->bounds().size.width;
    EXPECT_DOUBLE_EQ(r[5]->frame().minX(), 5 * W);
    EXPECT_EQ(r[0]->editbutton(), nullptr);
    ASSERT_NE(r.back()->editbutton(), nullptr);
    // The button's role carries the family and the kit's table index, so the same user kit has a
    // different role in each strip.
    EXPECT_EQ(r.back()->editbutton()->role(), "KITS_EDIT_" + std::to_string(f) + "_" + std::to_string(user));
    EXPECT_EQ(r.back()->label()->text(), "MY SQUARE");
    // The content is exactly as wide as its rows, 22 built-in and one user kit, so scrolling ends
    // on the user kit.
    EXPECT_DOUBLE_EQ(kitspopup->contentview(f)->frame().size.width, 23 * W);
  }
  // Set 2 names "kit3_square" twice (square and triangle) and set 9 "xylo" twice:
  // the triangle strip has 22 rows only because every set gives a new kit there.
  EXPECT_EQ(stripkits(2).size(), 23u);
}

TEST_F(KitsViewTest, SettlingOnTheCurrentKitLoadsNothingAndOnAnotherLoadsThatFamilyOnly) {
  opennewset();
  const int circle = kits().circlekitindex(), square = kits().squarekitindex();
  // A slow drag released at rest chooses nothing.
  ScrollView& strip = *kitspopup->scrollview(1);
  // Touches are given in window points, so the strip's bounds are converted before a start point
  // is taken from them.
  const Rect r = strip.convertRectTo(strip.bounds(), nullptr);
  window->touchBegan(1, {r.midX(), r.midY()});
  for (int i = 1; i <= 20; ++i) {
    advance(0.1);
    // Twenty steps of 3 points, 0.1 seconds apart, make 60 points at 30 points a second.
    window->touchMoved(1, {r.midX() - 3 * i, r.midY()});
  }
  advance(0.5);
  // The finger lifts where the last move left it, 60 points from the start and after half a second
  // of rest, so the release adds no speed.
  window->touchEnded(1, {r.midX() - 60, r.midY()});
  advance(2.0);
  EXPECT_EQ(kits().squarekitindex(), square);
  EXPECT_FALSE(MSongManager::instance().issaveneeded());

  // The settle on the current kit: nothing loaded, the song untouched.
  SampleLoads loads;
  // The end of the scroll is reported by hand for strip 1, which reaches the choosing code without
  // any movement of the strip.
  kitspopup->scrollViewDidEndDecelerating(1);
  EXPECT_TRUE(loads.sent.empty());
  EXPECT_FALSE(MSongManager::instance().issaveneeded());

  // Another kit: its six samples go to the square family's slots, and no other slot is loaded.
  flick(1, 1);
  // The assertion stops the test here if the strip rests on no row, because the lines below use
  // the row's index.
  ASSERT_NE(shownrow(1), nullptr);
  EXPECT_NE(shownrow(1)->index(), square);
  EXPECT_EQ(kits().squarekitindex(), shownrow(1)->index());
  EXPECT_EQ(kits().circlekitindex(), circle);
  const std::string ref = kits().getkitsrefatindex(shownrow(1)->index());
  std::vector<std::pair<int, std::string>> expected;
  // The square family's samples fill slots 6 to 11: for n = 1 the slot is 6 + 1 - 1 = 6 with the
  // sample ref_1, and for n = 6 it is 11 with ref_6. The comparison also fixes the order of
  // loading.
  for (int n = 1; n <= 6; ++n) expected.push_back({6 + n - 1, ref + "_" + std::to_string(n)});
  EXPECT_EQ(loads.sent, expected);
  // Comparing the length in slot 6 with the bundle's file shows that the audio really arrived in
  // the engine, beyond the request that was recorded.
  EXPECT_EQ(AudioEngine::instance().audioData(6)->lengthInFrames(),
            uint32_t(testaudio::read(AppPaths::bundlePath(ref + "_1", "caf")).frames));
  // Choosing a single kit leaves the current set's index as it was, although the four kits no
  // longer match that set.
  EXPECT_EQ(kits().setkitindex(), 0);
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
}

TEST_F(KitsViewTest, ASlowDragEndingStillSettlesEachStripOnTheNearestKitAndChoosesIt) {
  opennewset();
  for (int f = 0; f < 4; ++f) {
    const std::vector<int> kitsofstrip = stripkits(f);
    for (const auto& drag : pageddrags::kSlowDrags) {
      SCOPED_TRACE(testing::Message() << "family " << f << ", " << drag.rows << " rows");
      // The drag before this one has chosen another kit, so the family is put back on the start
      // row and the strips are scrolled to match. Without this the expected rows, which count from
      // kStartRow, would be wrong from the second drag on.
      KitSetChoice::setkitindex(f, kitsofstrip[pageddrags::kStartRow]);
      kitspopup->updatekitsoffsets();
      ScrollView& strip = *kitspopup->scrollview(f);
      pageddrags::slowdrag(
          *window, [this](double s) { advance(s); }, strip, drag.rows);
      // The offset has to be a whole number of strip widths, so the strip may not stop between two
      // rows.
      EXPECT_DOUBLE_EQ(strip.contentOffset().x, drag.settles * strip.bounds().size.width);
      EXPECT_EQ(KitSetChoice::kitindex(f), kitsofstrip[size_t(drag.settles)]);
    }
  }
}

TEST_F(KitsViewTest, MuteTogglesTheFamilysStatusAndItsOverlay) {
  // An object of family 3 stands on the stage so that the effect of muting on the objects can be
  // read from its opacity.
  auto ball = MObjectBasic::make(stage.get(), 3, 0, cpv(300, 300), stage->physic_transform_ratio);
  stage->objectsadd(ball);
  opennewset();
  ASSERT_FALSE(MSongManager::instance().issaveneeded());
  struct Step {
    int before, after;
    double overlay;
  } steps[] = {{0, 3, 1}, {3, 0, 0}, {2, 0, 0}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.before);
    stage->mixersettings_setstatus(3, 4, s.before);
    tap(*kitspopup->mutebutton(3));
    // The overlay's alpha is animated, so the clock moves on before it is compared with its final
    // value.
    advance(0.3);
    EXPECT_EQ(status(*stage, 3), s.after);
    EXPECT_DOUBLE_EQ(kitspopup->muteview(3)->alpha(), s.overlay);
    // Another family's overlay stays hidden, so the tap reached family 3 alone.
    EXPECT_DOUBLE_EQ(kitspopup->muteview(0)->alpha(), 0);
    EXPECT_FLOAT_EQ(ball->imgalpha, s.after == 3 ? 0.3f : 1.0f) << "the family's objects follow";
    EXPECT_TRUE(MSongManager::instance().issaveneeded());
  }
}

TEST_F(KitsViewTest, NewHandsOverToTheImportPopupOnTheFamilysKit) {
  opennewset();
  // The stage has to be playing here, since the hand-over pauses it and records in resume()
  // whether it should start again.
  stage->play();
  NoteRecorder rec({AppNotifications::kPopupImportDisplay, AppNotifications::kPopupImportTrackReset,
                    AppNotifications::kPopupImportFilesInit, AppNotifications::kImportBgHide});
  tap(*kitspopup->newbutton(2));
  advance(0.5);
  const UIController& ui = UIController::instance();
  // The display note comes first, then the track reset, then the files. The import dim is not
  // hidden, because the import popup takes over while it is up.
  EXPECT_EQ(rec.names(), (std::vector<std::string>{AppNotifications::kPopupImportDisplay,
                                                   AppNotifications::kPopupImportTrackReset,
                                                   AppNotifications::kPopupImportFilesInit}));
  // The third note carries the kit that the triangle family plays now, as the starting point for
  // the new kit.
  EXPECT_EQ(rec.notes[2].object.asInt(-1), kits().trianglekitindex());
  const auto kitimport = handedover(rec);
  ASSERT_NE(kitimport, nullptr);
  // -1 marks a new kit, while an edit carries the index of the kit being edited.
  EXPECT_EQ(kitimport->kitindex(), -1);
  EXPECT_EQ(kitimport->shapetype(), 2);
  EXPECT_TRUE(kitimport->resume());
  EXPECT_TRUE(stage->paused);
  EXPECT_DOUBLE_EQ(kitspopup->alpha(), 0);
  // The import popup opens (6) and, when it closes, brings the kits popup back.
  UIController::instance().currentpopup = POPUP_IMPORT;
  // The same notification that opens the popup also brings it back from the import popup. It takes
  // effect here because the current popup is no longer the kits popup.
  post(AppNotifications::kStagetoolskitsShow);
  advance(0.5);
  EXPECT_EQ(ui.currentpopup, POPUP_KITS);
  EXPECT_DOUBLE_EQ(kitspopup->alpha(), 0.9);
}

TEST_F(KitsViewTest, EditOfAUserKitHandsItOverAndAPausedStageStaysPaused) {
  const int user = adduserkit("20260102030405", "mine", 1);
  opennewset();
  // A new song's stage starts paused, which is the precondition for the resume() check at the end.
  ASSERT_TRUE(stage->paused);
  NoteRecorder rec({AppNotifications::kPopupImportFilesInit, AppNotifications::kImportBgHide});
  NoteRecorder display({AppNotifications::kPopupImportDisplay});
  ScrollView& strip = *kitspopup->scrollview(0);
  // The user kit is the last row, outside the visible part of the strip after opening, so the
  // strip is scrolled there for the tap to hit its edit button.
  strip.setContentOffset({kitspopup->rows(0).back()->frame().minX(), 0});
  tap(*kitspopup->rows(0).back()->editbutton());
  advance(0.5);
  ASSERT_EQ(rec.names(), std::vector<std::string>{AppNotifications::kPopupImportFilesInit});
  EXPECT_EQ(rec.notes[0].object.asInt(-1), user);
  const auto kitimport = handedover(display);
  ASSERT_NE(kitimport, nullptr);
  EXPECT_EQ(kitimport->kitindex(), user);
  EXPECT_EQ(kitimport->shapetype(), 0);
  // The stage was not playing before the hand-over, so nothing is to be started again after the
  // import.
  EXPECT_FALSE(kitimport->resume());
  EXPECT_TRUE(stage->paused);
}

TEST_F(KitsViewTest, WithoutSpaceNewAndEditOnlySayHowMuchIsNeeded) {
  const int user = adduserkit("20260102030405", "mine", 1);
  opennewset();
  // The override replaces the free space the popup sees, so the result does not depend on the disk
  // of the machine that runs the test.
  UIController::setFreeSpaceOverrideForTests(400);
  NoteRecorder rec({AppNotifications::kPopupImportDisplay});
  kitspopup->createnewkit(0);
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_EQ(AlertView::current()->message(), Strings::localized("Userkit - Space needed"));
  // The first alert is dismissed so that the one checked after editkit() can only come from that
  // call.
  AlertView::current()->dismiss(0);
  kitspopup->editkit(0, user);
  ASSERT_NE(AlertView::current(), nullptr);
  AlertView::current()->dismiss(0);
  EXPECT_TRUE(rec.notes.empty());
  EXPECT_EQ(handedover(rec), nullptr);
  // The popup stays open, as no hand-over took place.
  EXPECT_DOUBLE_EQ(kitspopup->alpha(), 0.9);
}

// Kits: 86 built-in, then A (the one deleted), B, C. The circle family plays
// C, after the deleted kit; the square family (the strip asked from) plays B;
// the triangle family plays A; the rectangle family an index past the table.
TEST_F(KitsViewTest, DeletingAUserKitKeepsTheOtherFamiliesKitsByRef) {
  // With 86 built-in kits at 0 to 85, A gets index 86, B 87 and C 88.
  const int a = adduserkit("20260101000001", "a", 0);
  adduserkit("20260101000002", "b", 0);
  const int c = adduserkit("20260101000003", "c", 0);
  kits().setCirclekitindex(c);
  kits().setSquarekitindex(a + 1);
  kits().setTrianglekitindex(a);
  kits().setRectanglekitindex(500);
  kits().loadcurrentkits();
  // Set once more after the load, so that the index is certain to lie outside the table when the
  // deletion runs, whatever the load did with it.
  kits().setRectanglekitindex(500);
  // The set stores the kits by ref, so it now names A for the triangle and has to be repaired when
  // A goes.
  UserKitSetRecord::create("uses a");
  ASSERT_EQ(UserKitSetRecord::read()[0].stringFor("triangleref"), "20260101000001");
  opennewset();
  NoteRecorder rec({AppNotifications::kStagetoolskitsUpdate});
  ASSERT_FALSE(MSongManager::instance().issaveneeded());

  kitspopup->deletekit(1, a);
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_EQ(AlertView::current()->title(), Strings::localized("Common - Delete confirm"));
  answer(0);  // "No"
  // The first answer declines, and A must still be at its index before the second request is made.
  EXPECT_EQ(kits().getkitsrefindex("20260101000001"), a);
  kitspopup->deletekit(1, a);
  answer(1);  // "Yes"

  // Read after the deletion: the first factory set supplies the replacement kit for each family
  // that cannot keep its own.
  const Value first = kits().kitssets()[0];
  EXPECT_EQ(kits().getkitsrefindex("20260101000001"), -1);
  // Removing A moves C from index 88 to 87. An index kept as a number would now point past the
  // last kit, so the family's kit has to be found again by its ref.
  EXPECT_EQ(KitSetChoice::kitref(0), "20260101000003") << "the circle keeps its kit";
  // The square family played B, which still exists, but it falls back to the first set because the
  // deletion was asked for on its strip.
  EXPECT_EQ(KitSetChoice::kitref(1), first.stringFor("squareref")) << "the strip's family";
  EXPECT_EQ(KitSetChoice::kitref(2), first.stringFor("triangleref")) << "it played the deleted kit";
  EXPECT_EQ(KitSetChoice::kitref(3), first.stringFor("rectangleref")) << "it lay outside the table";
  EXPECT_FALSE(std::filesystem::exists(MKitManager::userkitfolder("20260101000001")));
  EXPECT_TRUE(std::filesystem::exists(MKitManager::userkitfolder("20260101000002")));
  const Value userkits = UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserKits);
  ASSERT_EQ(userkits.size(), 2u);
  EXPECT_EQ(userkits[0].stringFor("ref"), "20260101000002");
  EXPECT_EQ(UserKitSetRecord::read()[0].stringFor("triangleref"), first.stringFor("triangleref"));
  // The 22 factory sets take indexes 0 to 21, so 22 is the first user set. The table in memory
  // must agree with the stored record checked just above.
  EXPECT_EQ(kits().kitssets()[22].stringFor("triangleref"), first.stringFor("triangleref"));
  EXPECT_EQ(rec.notes.size(), 1u);
  // 22 built-in rows plus B and C.
  EXPECT_EQ(kitspopup->rows(0).size(), 24u) << "the strips were rebuilt";
  EXPECT_TRUE(MSongManager::instance().issaveneeded());
}

TEST_F(KitsViewTest, AnAnswerForAKitThatIsGoneDoesNothing) {
  const int a = adduserkit("20260101000001", "a", 0);
  opennewset();
  // The alert is now open and waits for an answer about a kit that still exists.
  kitspopup->deletekit(0, a);
  // Meanwhile the kit left the table.
  UserDefaults::standard().setObject(EngineSettingsKeys::kUserKits, Value::array());
  kits().refreshkits();
  NoteRecorder rec({AppNotifications::kStagetoolskitsUpdate});
  // "Yes" arrives after the kit has left the table. No update is posted and the folder stays on
  // disk.
  answer(1);
  EXPECT_TRUE(rec.notes.empty());
  EXPECT_TRUE(std::filesystem::exists(MKitManager::userkitfolder("20260101000001")));
}

TEST_F(KitsViewTest, SaveAsksForANameAndCancelWritesNothing) {
  opennewset();
  tap(*kitspopup->savebutton());
  ASSERT_NE(AlertView::current(), nullptr);
  EXPECT_EQ(AlertView::current()->title(), Strings::localized("Userkit - Set name"));
  ASSERT_NE(AlertView::current()->textField(), nullptr);
  // A name is typed but the answer is cancel, so the text must be dropped.
  answer(0, "never");
  advance(0.5);
  // The key itself is absent, so cancelling does not even store an empty list.
  EXPECT_TRUE(UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserSets).isNull());
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITS);
  EXPECT_DOUBLE_EQ(kitspopup->alpha(), 0.9);
}

TEST_F(KitsViewTest, SubmitMakesTheNewSetCurrentAndGoesBackToTheChooser) {
  opennewset();
  // Index 30 is the kit with the ref "wurli", which the saved record must name below.
  kits().setCirclekitindex(30);
  NoteRecorder rec({AppNotifications::kStagetoolsetsUpdateset, names::kStagetoolsCommandSetsUpdate,
                    names::kStagetoolsCommandSetsselect, AppNotifications::kImportBgHide,
                    AppNotifications::kStagetoolsetsShow, AppNotifications::kPopupBgShow});
  tap(*kitspopup->savebutton());
  answer(1, "my-new-set-with-a-long-name");
  advance(0.5);
  ASSERT_EQ(UserKitSetRecord::read().size(), 1u);
  // The hyphens are dropped and the rest is cut to 13 characters: "mynewsetwithalongname" becomes
  // "mynewsetwitha".
  EXPECT_EQ(UserKitSetRecord::read()[0].stringFor("name"), "mynewsetwitha");
  EXPECT_EQ(UserKitSetRecord::read()[0].stringFor("circleref"), "wurli");
  // The new set follows the 22 factory sets, so it gets index 22.
  EXPECT_EQ(kits().setkitindex(), 22);
  // The sets are updated before one is selected, and the chooser is shown last. The page dim is
  // recorded as well and must not be posted again on the way back.
  EXPECT_EQ(rec.names(), (std::vector<std::string>{
                             AppNotifications::kStagetoolsetsUpdateset, names::kStagetoolsCommandSetsUpdate,
                             names::kStagetoolsCommandSetsselect, AppNotifications::kImportBgHide,
                             AppNotifications::kStagetoolsetsShow}));
  EXPECT_TRUE(rec.notes[0].object.asBool(false));
  // The fifth note shows the chooser with true, where the test of editing a set opens it with
  // false.
  EXPECT_TRUE(rec.notes[4].object.asBool(false));
  // The chooser is back on the user list with the new set marked.
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITSETS);
  EXPECT_DOUBLE_EQ(sets->alpha(), 0.9);
  EXPECT_DOUBLE_EQ(kitspopup->alpha(), 0);
  EXPECT_EQ(sets->setstype(), 1);
  ASSERT_EQ(sets->rows().size(), 1u);
  // The brackets mark the current set, and the name is shown in capitals although it is stored as
  // typed.
  EXPECT_EQ(sets->rows()[0]->label()->text(), "[ MYNEWSETWITHA ]");
  EXPECT_TRUE(kitspopup->rows(0).empty()) << "closed, the strips are emptied";
}

TEST_F(KitsViewTest, SaveWhileEditingWritesTheKitsIntoThatSet) {
  UserKitSetRecord::create("edited");
  // A second record is there to show that saving writes into the edited set and leaves its
  // neighbour alone.
  UserKitSetRecord::create("other");
  post(AppNotifications::kStagetoolsetsShow, Value(false));
  post(AppNotifications::kStagetoolsetsUpdateset);
  advance(0.5);
  // Type 1 is the list of user sets, where the rows have an edit button.
  post(names::kMbuttonTouchupSetsType, Value(1));
  tap(*sets->rows()[0]->editbutton());
  advance(0.5);
  // Set indexes count the factory sets first, so record 0 of the user sets is set 22 here.
  ASSERT_EQ(kitspopup->editmodesetindex(), 22);
  ASSERT_EQ(UIController::instance().currentpopup, POPUP_KITS);
  EXPECT_EQ(kits().setkitindex(), 22) << "edit chose the set first";
  kits().setSquarekitindex(31);
  tap(*kitspopup->savebutton());
  advance(0.5);
  // The edited set already has a name, so saving does not ask for one.
  EXPECT_EQ(AlertView::current(), nullptr);
  EXPECT_EQ(UserKitSetRecord::read()[0].stringFor("squareref"), "rhodes");
  EXPECT_EQ(UserKitSetRecord::read()[0].stringFor("name"), "edited");
  EXPECT_NE(UserKitSetRecord::read()[1].stringFor("squareref"), "rhodes");
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_KITSETS);
}

TEST_F(KitsViewTest, AnotherPopupTakingItsPlaceHidesTheImportDim) {
  opennewset();
  NoteRecorder rec({AppNotifications::kImportBgHide, AppNotifications::kStagetoolsetsShow});
  post(AppNotifications::kStagetoolsmixerShow);
  // The mixer has been asked for, and this call makes the popup that is open give way.
  UIController::instance().popuphideifneeded();
  advance(0.5);
  // Only the dim is hidden. The chooser is not shown again, unlike after a save, since another
  // popup is taking the place.
  EXPECT_EQ(rec.names(), std::vector<std::string>{AppNotifications::kImportBgHide});
  EXPECT_DOUBLE_EQ(kitspopup->alpha(), 0);
}

}  // namespace

// A record whose ref is not 7 or 14 digits names no folder: its delete
// removes the record and nothing on disk.
TEST_F(KitsViewTest, DeletingAKitWithAnotherRefRemovesNoFolder) {
  const int good = adduserkit("20260101000001", "a", 0);
  for (const std::string ref : {"..", "", "12345678901234567890"}) {
    SCOPED_TRACE(ref);
    auto& defaults = UserDefaults::standard();
    // The record is written straight into the stored list, because adduserkit() builds a proper
    // kit with a ref of its own.
    Value list = defaults.objectForKey(EngineSettingsKeys::kUserKits);
    Value entry = Value::dictionary();
    entry.set("ref", ref);
    entry.set("name", "bad");
    entry.set("type", "melodic");
    list.append(entry);
    defaults.setObject(EngineSettingsKeys::kUserKits, list);
    kits().refreshkits();
    const int bad = kits().getkitsrefindex(ref);
    // The appended record comes directly after the good kit. This holds in every round only
    // because the round before removed its own record.
    ASSERT_EQ(bad, good + 1);
    opennewset();
    kitspopup->deletekit(0, bad);
    answer(1);
    EXPECT_TRUE(std::filesystem::exists(MKitManager::userkitfolder("20260101000001")));
    // The ref ".." would lead to a parent folder if it were joined to a path, so the user kit
    // folder itself is checked as well as the good kit's.
    EXPECT_TRUE(std::filesystem::exists(tarvo::AppPaths::documents() + "/.data/userkit"));
    EXPECT_EQ(kits().getkitsrefindex("20260101000001"), good);
    // One record is left, the good kit's, which is also the state the next round starts from.
    EXPECT_EQ(UserDefaults::standard().objectForKey(EngineSettingsKeys::kUserKits).size(), 1u);
  }
}
