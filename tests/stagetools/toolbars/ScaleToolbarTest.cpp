// The scale-object toolbar on a real stage: the list's widths, the arrows
// (which rebuild the list from inside the tapped element's own action), the
// inverted current element, and the scale editor's show notification.
#include <chipmunk/chipmunk.h>

#include <memory>

#include "app/AppNotifications.h"
#include "app/controls/ControlsLook.h"
#include "audioengine/kits/MScaleManager.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectScale.h"
#include "stage/world/MGridLine.h"
#include "stage/world/MStage.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/strips/StripFixture.h"
#include "stagetools/SamePicture.h"
#include "stagetools/toolbars/StageToolsShapeScaleView.h"

namespace striptest {
namespace {

using Element = StageToolsShapeScaleElementView;

// Reports 10 as the current shape toolbar. The test that drags the scale object installs it in
// place of the fixture's shell.
struct ScaleShell : stagetest::FakeShell {
  int currentshapetoolbar() const override { return 10; }
};

// The scales live in the MScaleManager singleton, not in the panel. A test fills the manager first
// and then calls show(), which builds one element for each scale; later changes reach the list
// through the scales update notification.
class ScaleToolbarTest : public StripTest {
 protected:
  std::shared_ptr<StageToolsShapeScaleView> panel;

  void SetUp() override {
    StripTest::SetUp();
    stage->paused = true;  // the scale object alone picks the current scale here
    // The manager is shared by the whole process, so it is reset before and after each test to
    // keep scales from leaking into the next one.
    MScaleManager::resetForTests();
  }
  void TearDown() override {
    panel.reset();
    MScaleManager::resetForTests();
    StripTest::TearDown();
  }
  // A panel of the given width at the top of the window (its list is 50 points narrower).
  void makepanel(double width = 600) {
    panel = std::make_shared<StageToolsShapeScaleView>(width);
    panel->setFrame({0, 100, width, 50});
    // The panel joins the window hidden. Tests that make several panels take each one off the
    // window before making the next.
    window().rootView().addSubview(panel);
  }
  // Scales given as (scale, root note) pairs; the first is current.
  static void setscales(std::initializer_list<std::pair<int, int>> scales) {
    MScaleManager& sm = MScaleManager::instance();
    // A new list drops the scales of an earlier call. The index is set last, when the list it
    // points into is filled.
    sm.setcustomscales(std::make_shared<MScaleManager::ScaleList>());
    for (auto [scale, root] : scales) sm.addcustomscale(scale, root);
    sm.setCustomscaleindex(0);
  }
  // Returns the scale numbers in the manager's order and leaves out the root notes, so a swap
  // shows only between entries with different scales.
  static std::vector<int> order() {
    std::vector<int> out;
    for (const auto& s : *MScaleManager::instance().customscales()) out.push_back(s->scale());
    return out;
  }
  // The reference belongs to the list as it is now. A rebuild replaces the elements, so fetch it
  // again after a tap on an arrow. An index outside the list throws.
  Element& element(int i) const { return *panel->elements().at(static_cast<size_t>(i)); }
  // Takes the positions of the lines with axis 0, which change with the notes of the current
  // scale.
  std::vector<double> gridxs() const {
    std::vector<double> xs;
    for (const auto& l : stage->gridlines())
      if (l->axis() == 0) xs.push_back(l->getpos().x);
    return xs;
  }
};

// An element gets the list's width divided by the number of scales, but no less than 150 points;
// beyond that the content grows wider than the list and scrolls. Three scales in 400 points would
// get 133 each, so they take 150 and the content is 450 wide; in 550 points they get 183.3 and fit
// exactly. With no scales the content has no width.
TEST_F(ScaleToolbarTest, ElementsShareTheListWidthUpTo150PointsEach) {
  struct Case {
    int scales;
    double listwidth, elementwidth, contentwidth, fontsize;
  };
  for (const Case c : {Case{1, 550, 550, 550, 18}, Case{1, 400, 400, 400, 18}, Case{2, 400, 200, 400, 16},
                       Case{3, 400, 150, 450, 13}, Case{3, 550, 550.0 / 3, 550, 16},
                       Case{4, 400, 150, 600, 13}, Case{6, 400, 150, 900, 13}, Case{0, 400, 0, 0, 0}}) {
    SCOPED_TRACE(c.scales);
    MScaleManager::instance().setcustomscales(std::make_shared<MScaleManager::ScaleList>());
    // Scales 4 and 5 alternate, so that the font size depends on the element's width and not on a
    // long name.
    for (int i = 0; i < c.scales; ++i) MScaleManager::instance().addcustomscale(4 + i % 2, i);  // short names
    makepanel(c.listwidth + 50);
    ASSERT_DOUBLE_EQ(panel->scalesscrollview()->bounds().size.width, c.listwidth);
    panel->show();
    // A wrong count has to stop the test here, before the loop asks for elements that do not
    // exist.
    ASSERT_EQ(panel->elements().size(), size_t(c.scales));
    for (int i = 0; i < c.scales; ++i) {
      EXPECT_DOUBLE_EQ(element(i).frame().origin.x, c.elementwidth * i);
      EXPECT_DOUBLE_EQ(element(i).frame().size.width, c.elementwidth);
      EXPECT_DOUBLE_EQ(element(i).frame().size.height, 50);
      EXPECT_EQ(element(i).tag(), i);
      EXPECT_DOUBLE_EQ(element(i).title()->font().pointSize(), c.fontsize);
    }
    EXPECT_DOUBLE_EQ(panel->scalesview()->frame().size.width, c.contentwidth);
    EXPECT_DOUBLE_EQ(panel->scalesscrollview()->contentSize().width, c.contentwidth);
    // The next case builds another panel in the same place.
    panel->removeFromSuperview();
  }
}

TEST_F(ScaleToolbarTest, LongNamesTakeASmallerSizeToFitTheElement) {
  // Shared by two scales, these lists give elements 275, 200 and 150 points wide, the last being
  // the smallest width an element can have.
  for (double listwidth : {550.0, 400.0, 300.0}) {
    SCOPED_TRACE(listwidth);
    setscales({{2, 1}, {3, 3}});  // PENTATONIC BALINESE, PENTATONIC ARABIC
    makepanel(listwidth + 50);
    panel->show();
    for (const auto& e : panel->elements()) {
      // Three lines of the smallest size take 51 points with their leading: the ink stays inside.
      EXPECT_LE(e->title()->textSize(e->title()->bounds().size.width).height, 52);
      EXPECT_GE(e->title()->font().pointSize(), 13);
    }
    panel->removeFromSuperview();
  }
}

TEST_F(ScaleToolbarTest, ElementShowsRootNoteAndScaleNameBetweenItsArrows) {
  setscales({{0, 0}, {4, 9}});
  // The default panel of 600 points leaves 550 for the list, so two elements are 275 wide each.
  // Arrows of 30 points at both ends leave 215 for the title, and the plus takes the last 50
  // points of the panel.
  makepanel();
  panel->show();
  EXPECT_EQ(element(0).title()->text(), "C\nPENTATONIC MINOR");
  EXPECT_EQ(element(1).title()->text(), "A\nMINOR");
  const Element& e = element(1);
  EXPECT_EQ(e.title()->frame(), (tarvo::Rect{30, 0, 215, 50}));
  // The edit button covers exactly the title, so a tap on the text opens the editor and a tap
  // beside it reaches an arrow.
  EXPECT_EQ(e.editbutton()->frame(), e.title()->frame());
  EXPECT_EQ(e.leftbutton()->frame(), (tarvo::Rect{0, 0, 30, 50}));
  EXPECT_EQ(e.rightbutton()->frame(), (tarvo::Rect{245, 0, 30, 50}));
  EXPECT_EQ(panel->addscalebutton()->frame(), (tarvo::Rect{550, 0, 50, 50}));
}

TEST_F(ScaleToolbarTest, CurrentElementIsInverted) {
  setscales({{0, 0}, {4, 2}, {5, 5}});
  // The index is set before show(), so the elements are already built with the right one inverted.
  MScaleManager::instance().setCustomscaleindex(1);
  makepanel();
  panel->show();
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const bool current = i == 1;
    EXPECT_EQ(element(i).iscurrent(), current);
    EXPECT_EQ(element(i).backgroundColor(), current ? ControlsLook::cream : ControlsLook::nearblack);
    EXPECT_EQ(element(i).title()->textColor(), current ? ControlsLook::nearblack : ControlsLook::cream);
    // The arrows change their picture along with the colours, since the light ones would be lost
    // on the cream background.
    EXPECT_TRUE(samepicture(element(i).leftbutton()->image(),
                            current ? "arrow_left_small_black" : "arrow_left_small"));
    EXPECT_TRUE(samepicture(element(i).rightbutton()->image(),
                            current ? "arrow_right_small_black" : "arrow_right_small"));
  }
}

TEST_F(ScaleToolbarTest, MovingTheCurrentScaleLeftMakesItsNeighbourCurrentAndRedrawsTheGrid) {
  setscales({{0, 0}, {4, 2}, {5, 5}});  // 5, 7 and 7 notes
  MScaleManager::instance().setCustomscaleindex(1);
  stage->objectsadd(MObjectScale::make(stage.get(), 28, 1, cpv(450, 650), 1.0f));
  stage->updategrid();
  // These lines belong to scale 4, the current one with seven notes, and are kept to be compared
  // with the grid after the move.
  const std::vector<double> before = gridxs();
  ASSERT_FALSE(before.empty());
  makepanel();
  panel->show();
  NoteRecorder recorder({StageToolsNotifications::kStagetoolsShapeScalesUpdate});
  const int saves = rig.songs.saves;
  // A weak pointer lets the test watch the element's lifetime without prolonging it.
  std::weak_ptr<Element> tapped = panel->elements()[1];

  tap(*element(1).leftbutton());

  EXPECT_EQ(order(), (std::vector<int>{4, 0, 5}));
  // The index stays with the position, not with the scale. The order 0, 4, 5 becomes 4, 0, 5, so
  // index 1 now means scale 0, and the current scale has changed without a new index.
  EXPECT_EQ(MScaleManager::instance().customscaleindex(), 1);
  EXPECT_EQ(recorder.names().size(), 1u);
  EXPECT_EQ(rig.songs.saves, saves + 1);
  EXPECT_NE(gridxs(), before);  // five notes to the octave now
  ASSERT_EQ(panel->elements().size(), 3u);
  EXPECT_NE(panel->elements()[1], tapped.lock());  // rebuilt
  EXPECT_EQ(element(0).title()->text(), "D\nMINOR");
  EXPECT_EQ(element(1).title()->text(), "C\nPENTATONIC MINOR");
  EXPECT_TRUE(element(1).iscurrent());
  EXPECT_EQ(element(1).backgroundColor(), ControlsLook::cream);
  EXPECT_EQ(element(0).backgroundColor(), ControlsLook::nearblack);
  // The tapped element outlived its own action and goes on the next turn of the loop.
  EXPECT_FALSE(tapped.expired());
  // The element whose button was tapped must survive until its action returns, because the rebuild
  // runs inside that action. One turn of the loop is then enough to release it.
  advance(0.05);
  EXPECT_TRUE(tapped.expired());
}

TEST_F(ScaleToolbarTest, ArrowsAtTheEndsKeepTheOrderButStillRebuildAndSave) {
  struct Case {
    int scales, element;
    bool left;
  };
  // The cases are a single scale with either arrow, the first of three moved left and the last of
  // three moved right: the moves that have no neighbour to swap with.
  for (const Case c : {Case{1, 0, true}, Case{1, 0, false}, Case{3, 0, true}, Case{3, 2, false}}) {
    SCOPED_TRACE(testing::Message() << c.scales << " " << c.element << " " << c.left);
    MScaleManager::instance().setcustomscales(std::make_shared<MScaleManager::ScaleList>());
    // Different scale numbers make any swap visible in order().
    for (int i = 0; i < c.scales; ++i) MScaleManager::instance().addcustomscale(i, 0);
    const std::vector<int> before = order();
    makepanel();
    panel->show();
    NoteRecorder recorder({StageToolsNotifications::kStagetoolsShapeScalesUpdate});
    const int saves = rig.songs.saves;
    tap(c.left ? *element(c.element).leftbutton() : *element(c.element).rightbutton());
    EXPECT_EQ(order(), before);
    EXPECT_EQ(recorder.notes.size(), 1u);
    EXPECT_EQ(rig.songs.saves, saves + 1);
    EXPECT_EQ(panel->elements().size(), size_t(c.scales));
    panel->removeFromSuperview();
    // Lets the loop turn, so that the replaced elements are gone before the next case.
    advance(0.05);
  }
}

TEST_F(ScaleToolbarTest, MovingRightSwapsWithTheNextScale) {
  setscales({{0, 0}, {4, 2}, {5, 5}});
  makepanel();
  panel->show();
  tap(*element(0).rightbutton());
  EXPECT_EQ(order(), (std::vector<int>{4, 0, 5}));
  EXPECT_EQ(element(0).title()->text(), "D\nMINOR");
  // Index 0 was current and stays so, which makes the neighbour that moved in, scale 4, the
  // current scale.
  EXPECT_TRUE(element(0).iscurrent());
}

TEST_F(ScaleToolbarTest, PlusOpensTheEditorForANewScaleAndATitleOnItsScale) {
  setscales({{0, 0}, {4, 2}, {5, 5}});
  makepanel();
  // The recorder starts before show(), so that a press on the hidden panel would be caught.
  NoteRecorder recorder({AppNotifications::kStagetoolsscaleShow});
  tap(*panel->addscalebutton());
  EXPECT_TRUE(recorder.notes.empty());  // not while hidden
  panel->show();
  tap(*panel->addscalebutton());
  ASSERT_EQ(recorder.notes.size(), 1u);
  EXPECT_TRUE(recorder.notes[0].object.isNull());
  tap(*element(2).editbutton());
  ASSERT_EQ(recorder.notes.size(), 2u);
  // A title sends its element's index, whereas the plus sends no object. The fallback of -1 keeps
  // a notification without a number from passing as index 2.
  EXPECT_EQ(recorder.notes[1].object.asInt(-1), 2);
  EXPECT_EQ(order(), (std::vector<int>{0, 4, 5}));
}

TEST_F(ScaleToolbarTest, DraggingTheScaleObjectMovesTheInvertedElement) {
  ScaleShell shell10;
  MStage::setShellServices(&shell10);
  setscales({{0, 0}, {4, 2}, {5, 5}});
  auto scaleobject = MObjectScale::make(stage.get(), 28, 1, cpv(450, 650), 1.0f);
  stage->objectsadd(scaleobject);
  makepanel();
  panel->show();
  // A world x maps to the scale index (x + 1024 mod 3072) x 3 / 3072.
  for (auto [x, index] :
       {std::pair{-1000.0, 0}, std::pair{0.0, 1}, std::pair{1500.0, 2}, std::pair{-900.0, 0}}) {
    SCOPED_TRACE(x);
    // At 1500 the index is 2524 x 3 / 3072 = 2.46, cut to 2, and 0 falls exactly on the start of
    // index 1. The last position returns to index 0, so the inversion is also seen moving back.
    cpBodySetPosition(scaleobject->body, cpv(x, 300));
    // The stage is paused and moving the body does not pick a scale by itself, so the update is
    // called by hand.
    stage->scale_update();
    ASSERT_EQ(MScaleManager::instance().customscaleindex(), index);
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(element(i).backgroundColor(), i == index ? ControlsLook::cream : ControlsLook::nearblack);
  }
  // shell10 is local to this test, so the stage must not keep its address once the test returns.
  MStage::setShellServices(&this->shell);
}

TEST_F(ScaleToolbarTest, HideEmptiesTheListAndARebuildFollowsTheManager) {
  setscales({{0, 0}, {4, 2}});
  makepanel();
  panel->show();
  EXPECT_TRUE(panel->visible());
  MScaleManager::instance().addcustomscale(5, 7);
  // The scale was added to the manager directly; this notification makes the shown panel build its
  // list again from there.
  tarvo::NotificationCenter::defaultCenter().post(StageToolsNotifications::kStagetoolsShapeScalesUpdate);
  ASSERT_EQ(panel->elements().size(), 3u);
  EXPECT_EQ(element(2).title()->text(), "G\nMAJOR");
  panel->hide();
  EXPECT_FALSE(panel->visible());
  // Hiding clears both the panel's own list and the views in the scroll area, so the next show()
  // starts from nothing.
  EXPECT_TRUE(panel->elements().empty());
  EXPECT_TRUE(panel->scalesview()->subviews().empty());
}

}  // namespace
}  // namespace striptest
