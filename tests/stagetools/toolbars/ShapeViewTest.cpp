// The selected-object toolbar container: which panels it stacks for the kind
// of the selected object, its height on the bottom edge, the advanced panel
// of a source (which outlives the selection), fading, full screen, and
// closing when the selection ends or the selected object is removed.
#include <gtest/gtest.h>

#include "stage/StageNotifications.h"
#include "stage/touch/MTouches.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/strips/StripFixture.h"
#include "stagetools/toolbars/StageToolsShapeView.h"

using tarvo::NotificationCenter;

namespace {

// Drives one container view with stub panels in place of the real toolbars. The stubs have
// different fixed heights, so the height of the container tells which panels were stacked, and the
// tests compare it with the visibility of each stub. A test places objects on the fixture's stage,
// makes one the selection and calls show(), or posts the notifications the view listens to, and
// then reads frame, alpha and the callback log. The selection is held by the stage, not the view,
// so it must be set before show().
struct StubPanel : StageToolsStrip {
  explicit StubPanel(double h) : StageToolsStrip(tarvo::Rect{0, 0, 600, h}) {}
};

class ShapeViewTest : public striptest::StripTest {
 protected:
  std::shared_ptr<StubPanel> basic = std::make_shared<StubPanel>(50), grid = std::make_shared<StubPanel>(60),
                             advanced = std::make_shared<StubPanel>(70), scale = std::make_shared<StubPanel>(80),
                             lfo = std::make_shared<StubPanel>(90);
  // Log of the values passed to the callback given in SetUp, oldest first; back() is the latest
  // state reported for the advanced button.
  std::vector<bool> advancedbutton;
  int placed = 0;
  std::shared_ptr<StageToolsShapeView> view;

  void SetUp() override {
    StripTest::SetUp();
    view = std::make_shared<StageToolsShapeView>(StageToolsShapeView::Panels{
        basic, grid, advanced, scale, lfo, [this](bool open) { advancedbutton.push_back(open); }});
    window().rootView().addSubview(view);
  }
  // The callback captures this fixture, so the view is detached and released here, while the log
  // it writes to still exists and before the base class tears down the stage.
  void TearDown() override {
    view->removeFromSuperview();
    view.reset();
    StripTest::TearDown();
  }
  // Each call moves 40 units to the right (x 200, 240, 280 and so on), so objects placed in one
  // test do not share a position.
  MStage::ObjectPtr place(ObjectKind kind) {
    return stage->touchhandler()->object_create(0, kindcode(kind), cpv(200 + 40 * placed++, 400));
  }
  void select(const MStage::ObjectPtr& o) {
    stage->setselectionobject(o);
    view->show();
  }
  double height() const { return view->frame().size.height; }
  double bottom() const { return view->frame().maxY(); }
  // The order is that of the Panels initializer in SetUp; the expected vectors rely on it, for
  // instance index 3 is the scale panel.
  std::vector<bool> shown() const {
    return {basic->visible(), grid->visible(), advanced->visible(), scale->visible(), lfo->visible()};
  }
};

TEST_F(ShapeViewTest, StacksThePanelsOfTheSelectedKind) {
  struct Case {
    ObjectKind kind;
    std::vector<bool> panels;
    double height;
  };
  const Case cases[] = {
      {ObjectKind::Circle, {true, false, false, false, false}, 50},
      {ObjectKind::Source, {true, true, false, false, false}, 110},
      {ObjectKind::Scale, {true, false, false, true, false}, 130},
      {ObjectKind::Lfo, {true, false, false, false, true}, 140},
      {ObjectKind::Planet, {true, false, false, false, false}, 50},
  };
  // The view is not hidden between cases, so each one also checks that the panels of the previous
  // kind go away: after Scale (50 + 80 = 130), Lfo must give 50 + 90 = 140, not 220.
  for (const Case& c : cases) {
    SCOPED_TRACE(kindcode(c.kind));
    select(place(c.kind));
    EXPECT_EQ(shown(), c.panels);
    EXPECT_DOUBLE_EQ(height(), c.height);
    EXPECT_DOUBLE_EQ(bottom(), 768);  // grows upwards from the bottom edge
    EXPECT_DOUBLE_EQ(view->center().x, 512);
    EXPECT_DOUBLE_EQ(scale->alpha(), c.panels[3] ? 1 : 0);
  }
}

TEST_F(ShapeViewTest, AdvancedPanelOpensClosesAndOutlivesTheSelection) {
  NoteRecorder notes{StageToolsNotifications::kStagetoolsRepeaterUpdateadvancedbutton};
  auto source = place(ObjectKind::Source);
  select(source);
  EXPECT_DOUBLE_EQ(height(), 110);
  EXPECT_EQ(advancedbutton, std::vector<bool>{false});

  // The same notification opens and closes the panel: this first post opens it, giving 50 + 60 +
  // 70 = 180, and the second one below returns to 110.
  NotificationCenter::defaultCenter().post(StageToolsNotifications::kStagetoolsShapeRepeateradvancedshow);
  advance(0.3);
  EXPECT_TRUE(advanced->visible());
  EXPECT_DOUBLE_EQ(height(), 180);
  EXPECT_DOUBLE_EQ(bottom(), 768);
  // The panel starts below the basic and grid rows, at 110, and half its height of 70 puts its
  // centre at 145.
  EXPECT_DOUBLE_EQ(advanced->center().y, 50 + 60 + 35);
  EXPECT_EQ(UIController::instance().currentshapetoolbar, 4);
  EXPECT_EQ(advancedbutton.back(), true);

  // Another source keeps it open; a ball shrinks back to the basic row.
  auto other = place(ObjectKind::Source);
  select(other);
  EXPECT_TRUE(advanced->visible());
  EXPECT_DOUBLE_EQ(height(), 180);
  EXPECT_EQ(UIController::instance().currentshapetoolbar, 4);
  select(place(ObjectKind::Circle));
  EXPECT_EQ(shown(), (std::vector<bool>{true, false, false, false, false}));
  EXPECT_DOUBLE_EQ(height(), 50);
  // No notification is posted here: the open state was kept while the ball was selected, and
  // reselecting a source is enough to bring the panel back.
  select(source);
  EXPECT_TRUE(advanced->visible());

  NotificationCenter::defaultCenter().post(StageToolsNotifications::kStagetoolsShapeRepeateradvancedshow);
  advance(0.3);
  EXPECT_FALSE(advanced->visible());
  EXPECT_DOUBLE_EQ(height(), 110);
  EXPECT_EQ(UIController::instance().currentshapetoolbar, 3);
  EXPECT_EQ(advancedbutton.back(), false);
  EXPECT_FALSE(view->repeateradvanced());
  // The recorder was created before the first selection, so every callback must have had one
  // matching notification.
  EXPECT_EQ(notes.notes.size(), advancedbutton.size());
}

TEST_F(ShapeViewTest, FadesInOnceAndStaysTransparentInFullScreen) {
  select(place(ObjectKind::Circle));
  EXPECT_TRUE(view->visible());
  EXPECT_DOUBLE_EQ(view->alpha(), 1);
  // 0.5 is a value that a new fade would overwrite with 1, so finding it unchanged proves that
  // none was started.
  view->setAlpha(0.5);  // a second selection while open does not fade in again
  select(place(ObjectKind::Square));
  EXPECT_DOUBLE_EQ(view->alpha(), 0.5);

  view->hide();
  EXPECT_DOUBLE_EQ(view->alpha(), 0);
  // Set after hide() and before the next show(), so that the view opens afresh in full screen: it
  // counts as visible but keeps alpha 0.
  UIController::instance().stagefullscreen = true;
  select(place(ObjectKind::Circle));
  EXPECT_TRUE(view->visible());
  EXPECT_DOUBLE_EQ(view->alpha(), 0);
}

TEST_F(ShapeViewTest, ClosingEndsTheSelection) {
  auto ball = place(ObjectKind::Circle);
  select(ball);
  NotificationCenter::defaultCenter().post(StageNotifications::kStagetoolsShapeHide);
  EXPECT_FALSE(view->visible());
  EXPECT_EQ(stage->getselectionobject(), nullptr);
  EXPECT_FALSE(basic->visible());
}

TEST_F(ShapeViewTest, RemovingTheSelectedObjectClosesIt) {
  auto ball = place(ObjectKind::Circle), other = place(ObjectKind::Square);
  select(ball);
  // The unselected object goes first, while the view is still open; after the ball is removed
  // there would be nothing left to tell the two cases apart.
  stage->removeobject(other);
  EXPECT_TRUE(view->visible());
  stage->removeobject(ball);
  EXPECT_FALSE(view->visible());
  EXPECT_EQ(stage->getselectionobject(), nullptr);
}

TEST_F(ShapeViewTest, NothingHappensWithoutASelection) {
  view->show();
  // Without a selection the toggle must not flip the remembered state either, or the next source
  // would open with its advanced panel showing.
  view->repeateradvanceddisplay();
  EXPECT_FALSE(view->visible());
  EXPECT_FALSE(view->repeateradvanced());
  EXPECT_DOUBLE_EQ(view->alpha(), 0);
}

}  // namespace
