// The custom-scale editor on a real stage and scale manager, driven as a
// person drives it: notifications open it, swipes turn its pagers, taps on
// SUBMIT and REMOVE change the list; the grid, the toolbar's list, the dim
// layer and the song's save mark follow.
#include <chipmunk/chipmunk.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "audioengine/kits/MScaleManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Label.h"
#include "stage/objects/MObjectScale.h"
#include "stage/world/MGridLine.h"
#include "stage/world/MStage.h"
#include "stagetools/PagedStripDrags.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/popups/StageToolsScaleView.h"
#include "stagetools/popups/StageToolsScaleViewEntries.h"
#include "stagetools/strips/StripFixture.h"

namespace striptest {
namespace {

using scaleeditortest::Entries;
using scaleeditortest::entries;
using scaleeditortest::setscales;

// Puts one editor in the window's root view, so notifications open and hide it while touches reach
// its pagers and buttons by position. The entries live in the MScaleManager singleton, outside the
// fixture, so tests build a list with setscales() before show() and read it back with entries()
// afterwards.
class StageToolsScaleViewTest : public StripTest {
 protected:
  std::shared_ptr<StageToolsScaleView> popup;

  void SetUp() override {
    StripTest::SetUp();
    stage->paused = true;
    // The manager outlives a test, so it is reset before the popup is built and again in TearDown;
    // otherwise one test's entries and current index would reach the next.
    MScaleManager::resetForTests();
    popup = std::make_shared<StageToolsScaleView>();
    window().rootView().addSubview(popup);
  }
  void TearDown() override {
    popup.reset();
    MScaleManager::resetForTests();
    StripTest::TearDown();
  }

  // An empty object asks for a new entry; an integer is the index of the entry to edit.
  static void show(tarvo::Value object = {}) {
    tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsscaleShow,
                                                    std::move(object));
  }
  // Positions of the axis 0 lines in the stage's order. Comparing two such lists tells whether the
  // grid was redrawn for another scale.
  std::vector<double> gridxs() const {
    std::vector<double> xs;
    for (const auto& l : stage->gridlines())
      if (l->axis() == 0) xs.push_back(l->getpos().x);
    return xs;
  }
  // One swipe a page on (pages > 0) or back, repeated: a slow drag of two
  // thirds of the pager, then the release and the snap.
  void swipe(tarvo::ScrollView& pager, int pages) {
    // Going on a page means moving the finger left, hence the minus sign. For a pager 300 wide the
    // travel is 200 points, past the half page, so the snap goes on to the next page and not back.
    const double travel = pager.bounds().size.width * 2 / 3 * (pages > 0 ? -1 : 1);
    for (int i = 0; i < std::abs(pages); ++i) {
      const tarvo::Point c = centreOf(pager);
      window().touchBegan(1, c);
      for (int k = 1; k <= 10; ++k) {
        advance(0.02);
        window().touchMoved(1, {c.x + travel * k / 10, c.y});
      }
      // The finger rests before lifting, so the distance covered decides the page and not the
      // speed of a flick.
      advance(0.2);
      window().touchEnded(1, {c.x + travel, c.y});
      // The snap has to finish before the next swipe starts or the caller reads the page.
      advance(1.0);
    }
  }
  // Checks all three buttons, as does removeandsubmit(). A wrong mixture, such as all three
  // visible, makes both return false.
  bool onlylargesubmit() const {
    return popup->removebutton()->isHidden() && popup->submitbutton()->isHidden() &&
           !popup->largesubmitbutton()->isHidden();
  }
  bool removeandsubmit() const {
    return !popup->removebutton()->isHidden() && !popup->submitbutton()->isHidden() &&
           popup->largesubmitbutton()->isHidden();
  }
  // The popup fades out, so callers advance the clock before asking; straight after a close the
  // alpha can still be above 0.
  bool isclosed() const { return UIController::instance().currentpopup == POPUP_NONE && popup->alpha() == 0; }
};

TEST_F(StageToolsScaleViewTest, PagersListTheScaleTypesAndRootNotes) {
  const double w = 300;
  EXPECT_EQ(popup->frame().size, (tarvo::Size{300, 150}));
  EXPECT_EQ(popup->center(), (tarvo::Point{512, 384 - UIController::instance().popup_vgap}));
  // The order of the titles matters: a page's position is the number stored in the entry, so MAJOR
  // is scale 5 and F# is root note 6.
  const std::pair<tarvo::View*, std::vector<std::string>> pagers[] = {
      {popup->scalescontentview(),
       {"PENTATONIC MINOR", "PENTATONIC MAJOR", "PENTATONIC BALINESE", "PENTATONIC ARABIC", "MINOR",
        "MAJOR"}},
      {popup->notescontentview(), {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"}}};
  for (const auto& [content, titles] : pagers) {
    ASSERT_EQ(content->subviews().size(), titles.size());
    EXPECT_DOUBLE_EQ(content->frame().size.width, w * titles.size());
    for (size_t i = 0; i < titles.size(); ++i) {
      auto* label = dynamic_cast<tarvo::Label*>(content->subviews()[i].get());
      ASSERT_NE(label, nullptr);
      EXPECT_EQ(label->text(), titles[i]);
      EXPECT_EQ(label->tag(), int(i));
      EXPECT_DOUBLE_EQ(label->frame().origin.x, w * i);
      EXPECT_DOUBLE_EQ(label->font().pointSize(), 22);
      EXPECT_EQ(label->textColor(), ControlsLook::cream);
    }
  }
  EXPECT_DOUBLE_EQ(popup->scalesscrollview()->contentSize().width, 6 * w);
  EXPECT_DOUBLE_EQ(popup->notesscrollview()->contentSize().width, 12 * w);
  // REMOVE and SUBMIT side by side, 100 + 200 wide, fill the same 300 by 50 strip as the large
  // SUBMIT, so the two layouts must not be visible together.
  EXPECT_EQ(popup->removebutton()->frame(), (tarvo::Rect{0, 100, 100, 50}));
  EXPECT_EQ(popup->submitbutton()->frame(), (tarvo::Rect{100, 100, 200, 50}));
  EXPECT_EQ(popup->largesubmitbutton()->frame(), (tarvo::Rect{0, 100, 300, 50}));
  EXPECT_EQ(popup->removebutton()->getlabel()->text(), "REMOVE");
  EXPECT_EQ(popup->largesubmitbutton()->getlabel()->text(), "SUBMIT");
}

TEST_F(StageToolsScaleViewTest, ASlowDragEndingStillSettlesEachPickerOnTheNearestPage) {
  show();
  advance(0.5);
  const std::pair<tarvo::ScrollView*, std::function<int()>> pickers[] = {
      {popup->scalesscrollview(), [this] { return popup->selectedscale(); }},
      {popup->notesscrollview(), [this] { return popup->selectedrootnote(); }}};
  for (const auto& [pager, selected] : pickers) {
    const double w = pager->bounds().size.width;
    // Both pickers run through the same table of drags. The offset is put back to the start row
    // before each drag, so no case depends on where the previous one settled.
    for (const auto& drag : pageddrags::kSlowDrags) {
      SCOPED_TRACE(testing::Message() << drag.rows << " pages");
      pager->setContentOffset({pageddrags::kStartRow * w, 0});
      pageddrags::slowdrag(
          window(), [this](double s) { advance(s); }, *pager, drag.rows);
      EXPECT_DOUBLE_EQ(pager->contentOffset().x, drag.settles * w);
      EXPECT_EQ(selected(), drag.settles);
    }
  }
}

// Covers the whole path of a new entry: open, choose, submit, redraw, save, close. The appended
// entry does not become the current one, so the grid could not show a redraw by itself; the test
// therefore makes the grid out of date first.
TEST_F(StageToolsScaleViewTest, NewEntrySwipedToMajorAndFSharpIsAppended) {
  setscales({{0, 0}, {4, 9}});
  stage->objectsadd(MObjectScale::make(stage.get(), 28, 1, cpv(450, 650), 1.0f));
  stage->updategrid();
  const std::vector<double> fivenotes = gridxs();
  // The current entry changes behind the stage's back: only a redraw shows it.
  MScaleManager::instance().updatecustomscale(0, 4, 0);
  // Proves that the manager's change alone leaves the lines as they were, so the difference found
  // after SUBMIT comes from the editor's update.
  ASSERT_EQ(gridxs(), fivenotes);
  NoteRecorder notes{AppNotifications::kPopupBgShow, AppNotifications::kPopupBgHide,
                     StageToolsNotifications::kStagetoolsShapeScalesUpdate};
  // Counted as a difference, since the setup may already have marked the song.
  const int saves = rig.songs.saves;

  show();
  advance(0.5);
  EXPECT_EQ(UIController::instance().currentpopup, POPUP_SCALE_EDITOR);
  EXPECT_EQ(popup->tag(), StageToolsScaleView::kNewEntry);
  EXPECT_TRUE(onlylargesubmit());
  ASSERT_TRUE(popup->shadowimgview()->image());  // "uishadow_rectangle"
  // Ten points more than the 300 by 150 popup on every side.
  EXPECT_EQ(popup->shadowimgview()->image()->size(), (tarvo::Size{320, 170}));
  EXPECT_DOUBLE_EQ(popup->alpha(), 0.9);
  // The pagers of a new entry start at page 0, so five and six swipes end on pages 5 and 6.
  swipe(*popup->scalesscrollview(), 5);
  swipe(*popup->notesscrollview(), 6);
  EXPECT_EQ(popup->selectedscale(), 5);
  EXPECT_EQ(popup->selectedrootnote(), 6);
  EXPECT_EQ(entries(), (Entries{{4, 0}, {4, 9}}));  // nothing written before SUBMIT
  EXPECT_EQ(rig.songs.saves, saves);

  tap(*popup->largesubmitbutton());

  EXPECT_EQ(entries(), (Entries{{4, 0}, {4, 9}, {5, 6}}));
  EXPECT_NE(gridxs(), fivenotes);  // redrawn for the current entry's seven notes
  // The order counts: the scales update goes out before the dim layer is told to hide.
  EXPECT_EQ(notes.names(), (std::vector<std::string>{AppNotifications::kPopupBgShow,
                                                     StageToolsNotifications::kStagetoolsShapeScalesUpdate,
                                                     AppNotifications::kPopupBgHide}));
  EXPECT_EQ(rig.songs.saves, saves + 1);
  advance(0.5);
  EXPECT_TRUE(isclosed());
  // The shadow picture is held only while the editor is open.
  EXPECT_EQ(popup->shadowimgview()->image(), nullptr);
}

TEST_F(StageToolsScaleViewTest, EditingTheMiddleOfThreeEntriesReplacesItInPlace) {
  setscales({{0, 0}, {4, 9}, {2, 6}});
  const int saves = rig.songs.saves;
  show(1);
  advance(0.5);
  EXPECT_EQ(popup->tag(), 1);
  EXPECT_TRUE(removeandsubmit());
  // Opening on entry 1, {4, 9}, scrolls the pagers to its pages: offsets 1200 and 2700. One swipe
  // on and one back then give {5, 8}.
  EXPECT_DOUBLE_EQ(popup->scalesscrollview()->contentOffset().x, 4 * 300);
  EXPECT_DOUBLE_EQ(popup->notesscrollview()->contentOffset().x, 9 * 300);
  swipe(*popup->scalesscrollview(), 1);
  swipe(*popup->notesscrollview(), -1);

  tap(*popup->submitbutton());

  // The neighbours on both sides are unchanged, which rules out a wrong index as well as an
  // append.
  EXPECT_EQ(entries(), (Entries{{0, 0}, {5, 8}, {2, 6}}));
  EXPECT_EQ(rig.songs.saves, saves + 1);
  advance(0.5);
  EXPECT_TRUE(isclosed());
}

// "Last" means the only one left, not the one at the end: with two entries, index 1 can be
// removed. A new entry has nothing to remove, however long the list is.
TEST_F(StageToolsScaleViewTest, RemoveIsOfferedOnlyForAnEntryThatIsNotTheLast) {
  struct Case {
    Entries list;
    tarvo::Value object;
    bool remove;
  };
  const Case cases[] = {{{{3, 3}}, tarvo::Value(0), false},
                        {{{3, 3}}, tarvo::Value(), false},
                        {{{3, 3}, {1, 1}}, tarvo::Value(), false},
                        {{{3, 3}, {1, 1}}, tarvo::Value(1), true}};
  for (const Case& c : cases) {
    // An empty object is traced as -1.
    SCOPED_TRACE(testing::Message() << c.list.size() << " entries, " << c.object.asInt(-1));
    setscales(c.list);
    show(c.object);
    ASSERT_EQ(UIController::instance().currentpopup, POPUP_SCALE_EDITOR);
    EXPECT_EQ(removeandsubmit(), c.remove);
    EXPECT_EQ(onlylargesubmit(), !c.remove);
    // Closes the editor so that the next case opens it afresh with its own list.
    tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsscaleHide);
    advance(0.5);
  }
}

TEST_F(StageToolsScaleViewTest, APagerLeftBetweenPagesSubmitsTheNearerPage) {
  setscales({{0, 0}});
  show();
  // Setting the offset directly leaves the pager unsnapped, so SUBMIT itself has to round: 2.6
  // pages gives 3, where cutting off the fraction would give 2, and 7.4 gives 7.
  popup->scalesscrollview()->setContentOffset({2.6 * 300, 0});
  popup->notesscrollview()->setContentOffset({7.4 * 300, 0});
  tap(*popup->largesubmitbutton());
  EXPECT_EQ(entries(), (Entries{{0, 0}, {3, 7}}));
}

TEST_F(StageToolsScaleViewTest, AnIndexOutsideTheListOpensNothing) {
  setscales({{0, 0}, {4, 9}, {2, 6}});
  NoteRecorder notes{AppNotifications::kPopupBgShow};
  // Valid indices here are 0 to 2; 3 is the first one past the end.
  for (int index : {3, -2}) {
    show(index);
    EXPECT_EQ(UIController::instance().currentpopup, POPUP_NONE) << index;
  }
  EXPECT_TRUE(notes.notes.empty());
}

// Runs once for SUBMIT and once for REMOVE. The open editor still holds index 2 after the list has
// shrunk to two entries, so both buttons must check the index again when tapped.
TEST_F(StageToolsScaleViewTest, AnEntryGoneWhileOpenClosesWithoutChange) {
  for (bool remove : {false, true}) {
    SCOPED_TRACE(remove);
    // Rebuilt in each round, because the round before left the list one entry short.
    setscales({{0, 0}, {4, 9}, {2, 6}});
    show(2);
    swipe(*popup->scalesscrollview(), -1);
    // The list shortens under the open editor (another song's list, say).
    MScaleManager::instance().removecustomscale(2);
    // Created after the list was shortened, so it records just what the tap causes: the dim
    // layer's hide, with no scales update.
    NoteRecorder notes{AppNotifications::kPopupBgHide, StageToolsNotifications::kStagetoolsShapeScalesUpdate};
    const int saves = rig.songs.saves;

    tap(remove ? *popup->removebutton() : *popup->submitbutton());

    // The pending swipe to scale 1 is dropped, neither appended nor written over another entry.
    EXPECT_EQ(entries(), (Entries{{0, 0}, {4, 9}}));
    EXPECT_EQ(notes.names(), (std::vector<std::string>{AppNotifications::kPopupBgHide}));
    EXPECT_EQ(rig.songs.saves, saves);
    advance(0.5);
    EXPECT_TRUE(isclosed());
  }
}

TEST_F(StageToolsScaleViewTest, RemoveTakesTheEntryOutAndCloses) {
  setscales({{0, 0}, {4, 9}, {2, 6}});
  MScaleManager::instance().setCustomscaleindex(2);
  NoteRecorder notes{AppNotifications::kPopupBgHide, StageToolsNotifications::kStagetoolsShapeScalesUpdate};
  const int saves = rig.songs.saves;
  show(2);

  tap(*popup->removebutton());

  EXPECT_EQ(entries(), (Entries{{0, 0}, {4, 9}}));
  // The current entry was the removed one at index 2, so the index moves back to 1, the end of the
  // shortened list.
  EXPECT_EQ(MScaleManager::instance().customscaleindex(), 1);
  EXPECT_EQ(notes.names(), (std::vector<std::string>{StageToolsNotifications::kStagetoolsShapeScalesUpdate,
                                                     AppNotifications::kPopupBgHide}));
  EXPECT_EQ(rig.songs.saves, saves + 1);
  advance(0.5);
  EXPECT_TRUE(isclosed());
}

TEST_F(StageToolsScaleViewTest, HideNotificationClosesWithoutChange) {
  setscales({{0, 0}, {4, 9}});
  const int saves = rig.songs.saves;
  show(1);
  // Leaves a pending choice, scale 5 in place of 4, that closing has to discard.
  swipe(*popup->scalesscrollview(), 1);
  tarvo::NotificationCenter::defaultCenter().post(AppNotifications::kStagetoolsscaleHide);
  advance(0.5);
  EXPECT_TRUE(isclosed());
  EXPECT_EQ(entries(), (Entries{{0, 0}, {4, 9}}));
  EXPECT_EQ(rig.songs.saves, saves);
  // A stray SUBMIT after closing writes nothing.
  tarvo::NotificationCenter::defaultCenter().post(StageToolsNotifications::kMbuttonTouchupScaleSubmit);
  // Had the closed editor still handled SUBMIT, entry 1 would now read {5, 9}.
  EXPECT_EQ(entries(), (Entries{{0, 0}, {4, 9}}));
}

}  // namespace
}  // namespace striptest
