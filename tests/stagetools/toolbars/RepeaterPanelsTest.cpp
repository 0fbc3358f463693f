// The repeater panels on the real stage: the step-grid panel's layout and its
// ADVANCED button, and the advanced panel's bars following the selected
// source when its impulse changes elsewhere, and only then.
#include "StepGridFixture.h"
#include "platform/foundation/NotificationCenter.h"
#include "stage/StageNotifications.h"
#include "stage/objects/MObjectLfo.h"
#include "stage/objects/MObjectSource.h"
#include "stagetools/StageToolsNotifications.h"
#include "stagetools/toolbars/ShapeToolbarLayout.h"
#include "stagetools/toolbars/StageToolsShapeRepeaterAdvancedView.h"
#include "stagetools/toolbars/StageToolsShapeRepeaterView.h"

namespace steptest {
namespace {

class RepeaterPanelTest : public StepGridRig {};

TEST_F(RepeaterPanelTest, TheGridIsFiftyNarrowerThanThePanelWithTheButtonAtTheRightEnd) {
  struct Case {
    int plateform;
    // r scales the 50-point measures: with 0.74 the panel's height and the button's sides are 37
    // points.
    double width, r;
  } cases[] = {{0, 1024, 1.0}, {1, 568, 0.74}};
  for (const auto& c : cases) {
    DeviceSettings device = tabletDevice();
    device.plateform = c.plateform;
    device.screenBounds = {c.width, 320};
    // The device has to be in place before the panel is built and the layout width is read,
    // because both are compared for this device.
    UIController::resetForTests(device);
    StageToolsShapeRepeaterView panel;
    const double W = ShapeToolbarLayout::width();
    EXPECT_NEAR(panel.frame().size.width, W, 1e-5) << c.plateform;
    EXPECT_NEAR(panel.frame().size.height, 50 * c.r, 1e-5);
    EXPECT_NEAR(panel.stepsmatrixview()->frame().size.width, W - 50 * c.r, 1e-5);
    EXPECT_NEAR(panel.stepsmatrixview()->frame().size.height, 50 * c.r, 1e-5);
    // The narrower device still gets its steps in a single line; they are not wrapped.
    EXPECT_EQ(panel.stepsmatrixview()->stepslinecount(), 1);
    const tarvo::Rect b = panel.advancedbutton()->frame();
    EXPECT_NEAR(b.origin.x, W - 50 * c.r, 1e-5);
    EXPECT_NEAR(b.size.width, 50 * c.r, 1e-5);
    EXPECT_NEAR(b.size.height, 50 * c.r, 1e-5);
    // The cells fit left of the button.
    EXPECT_LE(panel.stepsmatrixview()->steps().back()->frame().maxX(), b.minX());
    // Above the grid, whose frame widens under it.
    const auto& subs = panel.subviews();
    EXPECT_GT(std::find(subs.begin(), subs.end(), panel.advancedbutton()->shared_from_this()),
              std::find(subs.begin(), subs.end(), panel.stepsmatrixview()->shared_from_this()));
  }
}

// The panel posts a request and leaves its own picture alone; the plus or minus changes when
// updateadvancedbutton is called. The observer here plays the toolbar's part, and without it the
// second press would still find a plus.
TEST_F(RepeaterPanelTest, AdvancedPostsAtEveryPressAndTheButtonShowsWhetherThePanelIsOpen) {
  auto panel = std::make_shared<StageToolsShapeRepeaterView>();
  panel->setFrame({212, 600, panel->frame().size.width, panel->frame().size.height});
  window().rootView().addSubview(panel);
  panel->show();
  // The toolbar answers each press by toggling its advanced panel and telling the button.
  bool open = false;
  NoteRecorder notes({StageToolsNotifications::kStagetoolsShapeRepeateradvancedshow});
  // The handler captures open and panel by reference. The token is declared after both, so it is
  // destroyed before them.
  auto token = tarvo::NotificationCenter::defaultCenter().addObserver(
      StageToolsNotifications::kStagetoolsShapeRepeateradvancedshow, [&](const tarvo::Notification&) {
        open = !open;
        panel->updateadvancedbutton(open);
      });
  EXPECT_EQ(panel->advancedimage(), "plus");
  tap(*panel->advancedbutton());
  EXPECT_EQ(notes.notes.size(), 1u);
  // The notification carries no object: it says that the button was pressed, not whether the panel
  // should open or close.
  EXPECT_TRUE(notes.notes[0].object.isNull());
  EXPECT_EQ(panel->advancedimage(), "minus");
  tap(*panel->advancedbutton());
  EXPECT_EQ(notes.notes.size(), 2u);
  EXPECT_EQ(panel->advancedimage(), "plus");
  // The name checked above is a string, so this makes sure that the button holds a picture as
  // well.
  EXPECT_NE(panel->advancedbutton()->getimgview()->image(), nullptr);
}

TEST_F(RepeaterPanelTest, ATapOnTheGridReachesTheGridAndNotTheButton) {
  auto panel = std::make_shared<StageToolsShapeRepeaterView>();
  window().rootView().addSubview(panel);
  panel->setFrame({212, 600, panel->frame().size.width, panel->frame().size.height});
  // The pattern update is posted before the tap, and show() is not called in this test: the cell
  // and the button answer without it.
  tarvo::NotificationCenter::defaultCenter().post(EngineNotifications::kUpdateCurrentPattern);
  NoteRecorder notes({StageToolsNotifications::kStagetoolsShapeRepeateradvancedshow});
  // Step 15 is the last of the sixteen and so the nearest to the button, where a wrong overlap
  // would show first.
  tapcell(*panel->stepsmatrixview(), 15);
  EXPECT_TRUE(seq().getStepEvent(15, seq().currentTrackIndex()));
  EXPECT_TRUE(notes.notes.empty());
  tap(*panel->advancedbutton());  // the widened grid lies under it
  EXPECT_EQ(notes.notes.size(), 1u);
}

// Two sources with the same impulse ratio stand on the stage and the first is selected. The tests
// then change one of them and look at which one the impulse bar follows. The panel is in the
// window but hidden until a test calls show().
class RepeaterAdvancedTest : public StepGridRig {
 protected:
  std::shared_ptr<StageToolsShapeRepeaterAdvancedView> panel;
  std::shared_ptr<MObjectSource> selected, other;

  void SetUp() override {
    StepGridRig::SetUp();
    selected = addsource(300, 0.2f);
    other = addsource(600, 0.2f);
    stage->setselectionobject(selected);
    panel = std::make_shared<StageToolsShapeRepeaterAdvancedView>();
    window().rootView().addSubview(panel);
  }
  // The panel and both sources are let go before the base fixture's own teardown.
  void TearDown() override {
    panel.reset();
    selected.reset();
    other.reset();
    StepGridRig::TearDown();
  }
  std::shared_ptr<MObjectSource> addsource(double x, float impulse) {
    auto s = MObjectSource::make(stage.get(), 1, 0, cpv(x, 300), 1.5f, 5);
    s->setImpulseratio(impulse);
    s->updateimpulse();
    stage->objectsadd(s);
    return s;
  }
  double impulsefill() const { return panel->impulsesliderbar()->valueview()->frame().size.width; }
  // The fill is the ratio's share of the bar's width: a bar of 448 points would be filled to 89.6
  // at 0.2. The width is read from the bar, so the tests do not depend on the panel's layout, and
  // they allow half a point of difference.
  double fillfor(float impulse) const { return impulse * panel->impulsesliderbar()->bounds().size.width; }
  // An LFO on the source's impulse runs a few steps, as the stage loop runs it.
  void modulateimpulse(const std::shared_ptr<MObjectSource>& target) {
    auto lfo =
        MObjectLfo::make(stage.get(), 1, cpv(450, 500), 4.0f, MObjectLfo::kRamp, MObjectLfo::kImpulseRatio);
    stage->objectsadd(lfo);
    lfo->lfoattachobject(target, false);
    lfo->lfofrequency = 1.0f;
    // The LFO is stepped by hand, so the source changes without any time passing in the window.
    for (int i = 0; i < 10; ++i) lfo->step();
  }
  // The notification names the source that changed, so a receiver can tell an update of the
  // selected source from one of another source.
  void postupdate(const std::shared_ptr<MObjectSource>& o) {
    tarvo::NotificationCenter::defaultCenter().post(
        StageNotifications::kStagetoolsShaperepeateradvancedUpdate, tarvo::Value(tarvo::Value::ObjectRef(o)));
  }
};

TEST_F(RepeaterAdvancedTest, ShowReadsTheSelectedSource) {
  panel->show();
  EXPECT_TRUE(panel->visible());
  EXPECT_NEAR(impulsefill(), fillfor(0.2f), 0.5);
  EXPECT_EQ(panel->lifetimesliderbar()->role(), SliderBar::Lifetime);
  EXPECT_EQ(panel->impulsesliderbar()->role(), SliderBar::Impulse);
  // Both bars use the custom font size of 24, whatever their role.
  EXPECT_EQ(panel->lifetimesliderbar()->customfontsize(), 24);
  EXPECT_EQ(panel->impulsesliderbar()->customfontsize(), 24);
}

TEST_F(RepeaterAdvancedTest, AnLfoOnTheSelectedSourceMovesTheImpulseBar) {
  panel->show();
  const double before = impulsefill();
  modulateimpulse(selected);
  // First make sure that the LFO changed the ratio at all. The bar must then match the ratio after
  // the last step, not one from an earlier step.
  EXPECT_NE(selected->impulseratio(), 0.2f);
  EXPECT_NE(impulsefill(), before);
  EXPECT_NEAR(impulsefill(), fillfor(selected->impulseratio()), 0.5);
}

TEST_F(RepeaterAdvancedTest, AnLfoOnAnotherSourceMovesNothing) {
  panel->show();
  const double before = impulsefill();
  // The selected source changes silently; only its own update may show it.
  selected->setImpulseratio(0.9f);
  // The selected source now holds 0.9 while the bar still shows 0.2. If the panel refreshed on any
  // source's update, the LFO on the other source would bring the 0.9 into view.
  modulateimpulse(other);
  EXPECT_NE(other->impulseratio(), 0.2f);
  // An exact comparison fits here, because the fill must not have been written with another value.
  EXPECT_EQ(impulsefill(), before);
  postupdate(selected);
  EXPECT_NEAR(impulsefill(), fillfor(0.9f), 0.5);
}

TEST_F(RepeaterAdvancedTest, AHiddenPanelIgnoresUpdates) {
  panel->show();
  panel->hide();
  const double before = impulsefill();
  selected->setImpulseratio(0.9f);
  // The update names the selected source, so being hidden is the one reason left to ignore it.
  postupdate(selected);
  EXPECT_EQ(impulsefill(), before);
  // A change missed while hidden is not lost, since show() reads the source afresh.
  panel->show();
  EXPECT_NEAR(impulsefill(), fillfor(0.9f), 0.5);
}

}  // namespace
}  // namespace steptest
